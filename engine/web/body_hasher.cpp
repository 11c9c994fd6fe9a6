/*
 * Takes in the body of a web answer piece by piece and ends the request once the bytes received
 * are dealt with. AppendBody checks the size limit, then hands each piece to the file writer or to
 * memory. If there is a hasher, a worker hashes the bytes in memory while more arrive; the
 * hasher's mutex guards its progress counters and the draining flag, which allows one worker at a
 * time. FinishRequest leaves the ending to that worker if it is still running.
 */
#include <fmt/format.h>

#include "engine/core/threads.h"
#include "engine/web/web_state.h"

namespace Engine {
namespace {

void Drain(WebStatePtr state) {
    auto& hasher = *state->hasher;
    for (;;) {
        const std::uint8_t* base = nullptr;
        std::size_t from = 0, to = 0;
        {
            std::unique_lock lock(hasher.mutex);
            if (hasher.hashed == hasher.available) {
                hasher.draining = false;
                hasher.idle.notify_all();
                if (!hasher.finishRequested) return;
                lock.unlock();
                state->Finish(hasher.finishResult, std::move(hasher.finishError));
                return;
            }
            base = state->body.data();
            from = hasher.hashed;
            to = hasher.available;
        }
        // Hashes without the lock. The bytes between from and to stay put, because AppendToMemory
        // lets the body move only while no worker is draining.
        hasher.md5.Update({base + from, to - from});
        std::lock_guard lock(hasher.mutex);
        hasher.hashed = to;
    }
}

void AppendToMemory(const WebStatePtr& state, std::span<const std::uint8_t> piece) {
    auto& body = state->body;
    if (!state->hasher) {
        body.insert(body.end(), piece.begin(), piece.end());
        return;
    }
    auto& hasher = *state->hasher;
    std::unique_lock lock(hasher.mutex);
    if (body.size() + piece.size() > body.capacity()) {
        // Growing moves the body: wait until the worker is not reading it.
        hasher.idle.wait(lock, [&] { return !hasher.draining; });
        body.insert(body.end(), piece.begin(), piece.end());
    } else {
        lock.unlock();
        body.insert(body.end(), piece.begin(), piece.end());  // within capacity: nothing moves
        lock.lock();
    }
    // Published under the lock and only after the copy, so the worker never reads bytes that are
    // not in place yet.
    hasher.available = body.size();
    if (!hasher.draining) {
        hasher.draining = true;
        WorkerPool::Run([state] { Drain(state); });
    }
}

}  // namespace

std::string AppendBody(const WebStatePtr& state, std::span<const std::uint8_t> piece) noexcept {
    const auto limit = state->options.maxBodyBytes;
    // bodyBytes includes a resumed file's kept part: with a limit of 100 and 60 kept, a piece of
    // 40 fits and one of 41 is refused whole.
    if (state->bodyBytes + static_cast<std::int64_t>(piece.size()) > limit) {
        try {
            return fmt::format("The body is larger than its limit of {} bytes", limit);
        } catch (...) {
            return "The body is larger than its limit";
        }
    }
    try {
        if (state->file) {
            auto failure = AppendToBodyFile(state, piece);
            if (!failure.empty()) return failure;
        } else {
            AppendToMemory(state, piece);
        }
    } catch (...) {
        return "Out of memory for the body";
    }
    state->bodyBytes += static_cast<std::int64_t>(piece.size());
    return {};
}

void FinishRequest(const WebStatePtr& state, WebRequestResult result, std::string error) {
    if (state->file) {
        FinishBodyFile(state, result, std::move(error));
        return;
    }
    if (state->hasher) {
        std::lock_guard lock(state->hasher->mutex);
        if (state->hasher->draining) {
            state->hasher->finishRequested = true;
            state->hasher->finishResult = result;
            state->hasher->finishError = std::move(error);
            return;
        }
    }
    state->Finish(result, std::move(error));
}

}  // namespace Engine
