/*
 * Runs save writes so that each path has one writer at a time. m_files, guarded by m_mutex, holds
 * for a path whether a write is running and at most one job waiting behind it. The disk work is
 * done outside the lock, and m_idle wakes those waiting for a path.
 */
#include "framework/storage/save_write_queue.h"

#include "engine/core/threads.h"
#include "engine/files/atomic_file.h"

namespace GameFramework::StoreableSystem::detail {

SaveWriteQueue& SaveWriteQueue::Instance() {
    static SaveWriteQueue queue;
    return queue;
}

void SaveWriteQueue::Answer(std::vector<Done> done, std::exception_ptr failure) {
    // A null failure means success. Empty callbacks are skipped.
    for (auto& callback : done)
        if (callback) Engine::MainThread::Post([callback = std::move(callback), failure] { callback(failure); });
}

void SaveWriteQueue::WriteNow(const std::filesystem::path& path, const std::string& text) {
    Engine::BackgroundWork::Settle();  // a write of this file still held for the next frame goes first
    const std::string key = path.string();
    std::vector<Done> superseded;
    {
        std::unique_lock lock(m_mutex);
        FileState& state = m_files[key];
        // Taking the waiting job away before the wait lets Drain finish after its current write
        // instead of writing the older data first.
        if (state.next) {
            superseded = std::move(state.next->done);
            state.next.reset();
        }
        // The entry is looked up again on each wake-up because Drain erases it, which would leave
        // the earlier reference dangling.
        m_idle.wait(lock, [&] { return !m_files[key].busy; });
        m_files[key].busy = true;
    }
    std::exception_ptr failure;
    try {
        Engine::Files::WriteAllTextAtomic(path, text);
    } catch (...) {
        // Kept until the path is released and the superseded callers are answered, then rethrown.
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        FileState& state = m_files[key];
        state.busy = false;
        if (!state.next) m_files.erase(key);
    }
    // Waiters for different paths share this one condition variable, so waking a single one could
    // pick the wrong path.
    m_idle.notify_all();
    Answer(std::move(superseded), failure);
    if (failure) std::rethrow_exception(failure);
}

void SaveWriteQueue::WriteLater(const std::filesystem::path& path, std::string text, Done done) {
    const std::string key = path.string();
    {
        std::lock_guard lock(m_mutex);
        FileState& state = m_files[key];
        if (state.busy) {
            if (!state.next) state.next.emplace();
            state.next->text = std::move(text);
            state.next->done.push_back(std::move(done));
            return;
        }
        // Set before the worker starts, so a second call in the meantime queues its data rather
        // than starting another Drain.
        state.busy = true;
    }
    Job job{std::move(text), {}};
    job.done.push_back(std::move(done));
    Engine::WorkerPool::Run([this, key, path, job = std::move(job)]() mutable { Drain(key, path, std::move(job)); });
}

void SaveWriteQueue::Drain(std::string key, std::filesystem::path path, Job job) {
    for (;;) {
        std::exception_ptr failure;
        try {
            Engine::Files::WriteAllTextAtomic(path, job.text);
        } catch (...) {
            failure = std::current_exception();
        }
        Answer(std::move(job.done), failure);
        // The lock lasts to the end of this pass, so continue releases it before the next write.
        // busy stays true in between, which keeps WriteNow waiting.
        std::lock_guard lock(m_mutex);
        FileState& state = m_files[key];
        if (state.next) {
            job = std::move(*state.next);
            state.next.reset();
            continue;
        }
        m_files.erase(key);
        m_idle.notify_all();
        return;
    }
}

void SaveWriteQueue::Flush(const std::filesystem::path& path) {
    Engine::BackgroundWork::Settle();
    const std::string key = path.string();
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_files.find(key) == m_files.end(); });
}

}  // namespace GameFramework::StoreableSystem::detail
