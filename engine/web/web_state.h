#pragma once
// Shared between a WebRequest handle (main thread) and the threads that perform it. The worker
// fills body, result and texts, then sets done (release); readers check done (acquire) first.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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

// A body that goes to a file: the web thread hands pieces over, a worker writes (and hashes)
// them, so neither disk nor digest paces the transfer.
struct BodyFile {
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<std::uint8_t> pending;
    bool draining = false;
    bool finishRequested = false;
    WebRequestResult finishResult = WebRequestResult::InProgress;
    std::string finishError;
    std::string writeError;  // the first failure to write; the request then fails with it
    int fd = -1;
    std::unique_ptr<Crypto::Md5> md5;  // set when hashing
};

struct WebRequest::State {
    std::string url;
    WebRequestOptions options;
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
    std::int64_t bodyBytes = 0;   // taken so far, a resumed file's bytes included (web thread)
    std::int64_t resumeFrom = 0;  // bytes of bodyFile kept when the request started
    std::unique_ptr<BodyHasher> hasher;  // set when a body in memory is hashed on arrival
    std::unique_ptr<BodyFile> file;      // set when the body goes to options.bodyFile
    std::string md5Hex;

    std::mutex waitMutex;
    std::condition_variable waitDone;
    // From its start until done: lockstep frames wait for it. Taken at the start, not when the
    // request is made: a request held for the frame boundary must not hold up the ones before it.
    std::optional<BackgroundWork::Ticket> running;

    // Call only through FinishRequest, which lets a running hasher or writer drain first.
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
        if (running) running->Release();
    }
};

using WebStatePtr = std::shared_ptr<WebRequest::State>;

// body_hasher.cpp: take a received piece of the body (bounded by maxBodyBytes; hashed or
// written to the body file when asked). Returns why it cannot be taken, empty when taken. Never
// throws: it runs inside C callbacks.
std::string AppendBody(const WebStatePtr& state, std::span<const std::uint8_t> piece) noexcept;
// Ends the request once hashing and writing are through.
void FinishRequest(const WebStatePtr& state, WebRequestResult result, std::string error);

// body_file.cpp: opens options.bodyFile on a worker (hashing the kept part of a resumed file),
// then calls start, or ends the request when the file cannot be opened or is already whole.
void OpenBodyFileThen(WebStatePtr state, void (*start)(WebStatePtr));
// The server sent the whole body in answer to a range request: the file starts anew.
void RestartBodyFile(const WebStatePtr& state);
// Queues a piece for the writer; returns the writer's failure, if any.
std::string AppendToBodyFile(const WebStatePtr& state, std::span<const std::uint8_t> piece);
// Closes the file and finishes the request, once the writer is idle.
void FinishBodyFile(const WebStatePtr& state, WebRequestResult result, std::string error);

// The web thread (curl_worker.cpp): takes over a request and finishes it some time later.
void StartOnWebThread(WebStatePtr state);
void WakeWebThread();
// The package reader (package_entry_reader.cpp): package paths (engine/platform/package_path.h).
void StartPackageEntryRead(WebStatePtr state);

}  // namespace Engine
