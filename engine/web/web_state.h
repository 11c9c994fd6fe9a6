#pragma once
// Shared between a WebRequest handle (main thread) and the thread that performs it. The worker
// fills body, result and texts, then sets done (release); readers check done (acquire) first.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/web/web_request.h"

namespace Engine {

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

    std::mutex waitMutex;
    std::condition_variable waitDone;

    void Finish(WebRequestResult r, std::string errorText) {
        result = r;
        error = std::move(errorText);
        progress.store(1.0f, std::memory_order_relaxed);
        {
            std::lock_guard lock(waitMutex);
            done.store(true, std::memory_order_release);
        }
        waitDone.notify_all();
    }
};

// The web thread (curl_worker.cpp): takes over a request and finishes it some time later.
void StartOnWebThread(std::shared_ptr<WebRequest::State> state);
void WakeWebThread();
// The package reader (package_entry_reader.cpp): "jar:file://<zip>!/<entry>".
bool IsPackageEntryUrl(const std::string& url);
void StartPackageEntryRead(std::shared_ptr<WebRequest::State> state);

}  // namespace Engine
