#pragma once
// Shared between a WebRequest handle (main thread) and the thread that performs it. The worker
// fills body, result and texts, then sets done (release); readers check done (acquire) first.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/threads.h"
#include "engine/crypto/digest.h"
#include "engine/web/web_request.h"

namespace Engine {

// Hashes a body on a worker while it is still arriving, so the web thread keeps receiving and a
// large download is verified moments after its last byte. The worker reads the body in place,
// up to `available`; the web thread never moves the body while the worker is reading it.
struct BodyHasher {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t available = 0;
    std::size_t hashed = 0;
    bool draining = false;
    bool finishRequested = false;
    WebRequestResult finishResult = WebRequestResult::InProgress;
    std::string finishError;
    Crypto::Md5 md5;
};

struct WebRequest::State {
    std::string url;
    WebSettings settings;
    std::uint64_t settingsGeneration = 0;

    std::atomic<bool> done{false};
    std::atomic<bool> aborted{false};
    std::atomic<float> progress{0.0f};

    WebRequestResult result = WebRequestResult::InProgress;
    std::string error;
    std::string statusLine;
    std::string finalUrl;
    long responseCode = 0;
    std::vector<std::uint8_t> body;
    std::unique_ptr<BodyHasher> hasher;  // set when the body is hashed on arrival
    std::string md5Hex;

    std::mutex waitMutex;
    std::condition_variable waitDone;
    BackgroundWork::Ticket running;  // until done: lockstep frames wait for it

    // Call only through FinishRequest, which lets a running hasher drain first.
    void Finish(WebRequestResult r, std::string errorText) {
        if (hasher) md5Hex = r == WebRequestResult::Success ? hasher->md5.FinishHex() : std::string();
        if (r != WebRequestResult::Success && r != WebRequestResult::ProtocolError) body.clear();
        result = r;
        error = std::move(errorText);
        progress.store(1.0f, std::memory_order_relaxed);
        {
            std::lock_guard lock(waitMutex);
            done.store(true, std::memory_order_release);
        }
        waitDone.notify_all();
        running.Release();
    }
};

// body_hasher.cpp: append a received piece of the body (hashing it when asked); end the request
// once hashing is through.
void AppendBody(const std::shared_ptr<WebRequest::State>& state, std::span<const std::uint8_t> piece);
void FinishRequest(const std::shared_ptr<WebRequest::State>& state, WebRequestResult result, std::string error);

// The web thread (curl_worker.cpp): takes over a request and finishes it some time later.
void StartOnWebThread(std::shared_ptr<WebRequest::State> state);
void WakeWebThread();
// The package reader (package_entry_reader.cpp): package paths (engine/platform/package_path.h).
void StartPackageEntryRead(std::shared_ptr<WebRequest::State> state);

}  // namespace Engine
