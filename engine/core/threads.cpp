#include "engine/core/threads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace Engine {
namespace {

class Pool {
public:
    Pool() {
#ifdef __GLIBC__
        // Workers allocate the asset buffers the main thread later frees. Keep freed memory for
        // the next loads instead of handing it back to the system each time: otherwise fresh
        // page faults, not reading or decompressing, set the pace of asynchronous loads.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
#endif
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
        for (unsigned i = 0; i < count; ++i) m_threads.emplace_back([this] { Work(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (auto& thread : m_threads) thread.join();
    }
    void Run(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            ++m_pending;
        }
        m_wake.notify_one();
    }
    void WaitIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }
    std::size_t Size() const { return m_threads.size(); }

private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty()) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            try {
                job();
            } catch (const std::exception& e) {
                // Jobs report their own failures; one that escapes is a bug, not a reason to die.
                Debug::LogError(std::string("worker job failed: ") + ErrorTypeName(e) + ": " + e.what());
            }
            {
                std::lock_guard lock(m_mutex);
                if (--m_pending == 0) m_idle.notify_all();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_pending = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

struct Mailbox {
    std::mutex mutex;
    std::vector<std::function<void()>> messages;
    std::thread::id mainThread;
    bool bound = false;
};

// Never destroyed: a worker finishing its job at exit still posts into it (the pool joins its
// workers only after later-made statics such as this one would be gone).
Mailbox& TheMailbox() {
    static Mailbox* mailbox = new Mailbox();
    return *mailbox;
}

}  // namespace

void WorkerPool::Run(std::function<void()> job) { ThePool().Run(std::move(job)); }
void WorkerPool::WaitIdle() { ThePool().WaitIdle(); }
std::size_t WorkerPool::ThreadCount() { return ThePool().Size(); }

void MainThread::Post(std::function<void()> message) {
    auto& box = TheMailbox();
    std::lock_guard lock(box.mutex);
    box.messages.push_back(std::move(message));
}

std::size_t MainThread::Deliver() {
    auto& box = TheMailbox();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(box.mutex);
        if (!box.bound) {
            box.mainThread = std::this_thread::get_id();
            box.bound = true;
        }
        batch.swap(box.messages);
    }
    for (auto& message : batch) message();
    return batch.size();
}

bool MainThread::IsMainThread() {
    auto& box = TheMailbox();
    std::lock_guard lock(box.mutex);
    return !box.bound || box.mainThread == std::this_thread::get_id();
}

void MainThread::BindToCurrentThread() {
    auto& box = TheMailbox();
    std::lock_guard lock(box.mutex);
    box.mainThread = std::this_thread::get_id();
    box.bound = true;
}

}  // namespace Engine
