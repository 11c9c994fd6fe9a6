/*
 * Creates GET requests and gives their callers a handle to poll, wait on or abort. Get builds a
 * shared state with a snapshot of the current settings, picks the package reader or the web thread
 * by URL, and hands the start to BackgroundWork. From then on handle and worker meet only in that
 * state: the accessors return empty or default values until done is set, and the results are read
 * after that.
 */
#include "engine/web/web_request.h"

#include <mutex>

#include "engine/platform/package_path.h"
#include "engine/web/web_state.h"

namespace Engine {
namespace {

struct SettingsBox {
    std::mutex mutex;
    WebSettings settings;
    std::uint64_t generation = 0;
};

SettingsBox& Box() {
    static SettingsBox box;
    return box;
}

}  // namespace

void WebSettingsStore::Configure(const WebSettings& settings) {
    auto& box = Box();
    std::lock_guard lock(box.mutex);
    box.settings = settings;
    // Counts every call, even one with equal settings.
    ++box.generation;
}

WebSettings WebSettingsStore::Current() {
    auto& box = Box();
    std::lock_guard lock(box.mutex);
    return box.settings;
}

const char* WebRequestResultName(WebRequestResult result) {
    switch (result) {
        case WebRequestResult::InProgress: return "InProgress";
        case WebRequestResult::Success: return "Success";
        case WebRequestResult::ConnectionError: return "ConnectionError";
        case WebRequestResult::ProtocolError: return "ProtocolError";
        case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    return "Unknown";
}

WebRequest WebRequest::Get(std::string url, WebRequestOptions options) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    // Must come before options is moved into the state on the next line. A body that goes to a
    // file gets no hasher here.
    if (options.computeMd5 && options.bodyFile.empty()) state->hasher = std::make_unique<BodyHasher>();
    state->options = std::move(options);
    {
        auto& box = Box();
        // Settings and generation are copied under one lock, so the number belongs to exactly
        // these settings.
        std::lock_guard lock(box.mutex);
        state->settings = box.settings;
        state->settingsGeneration = box.generation;
    }
    auto* start = IsPackagePath(state->url) ? &StartPackageEntryRead : &StartOnWebThread;
    // Held for the frame boundary in lockstep, like any background operation.
    BackgroundWork::Start([state, start] {
        // Set before either start path runs: Finish releases the ticket on another thread and
        // would miss one stored later.
        state->running.emplace();
        if (state->options.bodyFile.empty())
            start(state);
        else
            OpenBodyFileThen(state, start);
    });
    return WebRequest(std::move(state));
}

WebRequest::WebRequest(std::shared_ptr<State> state) : m_state(std::move(state)) {}
WebRequest::WebRequest(WebRequest&&) noexcept = default;
WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    // Without this test, moving a handle onto itself would abort its own request.
    if (this != &other) {
        Abort();
        m_state = std::move(other.m_state);
    }
    return *this;
}
WebRequest::~WebRequest() { Abort(); }

const std::string& WebRequest::Url() const { return m_state->url; }
// The acquire pairs with the release store in Finish, making the result, texts and body written
// before it visible here.
bool WebRequest::IsDone() const { return m_state->done.load(std::memory_order_acquire); }
float WebRequest::Progress() const { return m_state->progress.load(std::memory_order_relaxed); }
WebRequestResult WebRequest::Result() const { return IsDone() ? m_state->result : WebRequestResult::InProgress; }
std::string WebRequest::Error() const { return IsDone() ? m_state->error : std::string(); }
long WebRequest::ResponseCode() const { return IsDone() ? m_state->responseCode : 0; }
std::string WebRequest::FinalUrl() const { return IsDone() ? m_state->finalUrl : std::string(); }
std::int64_t WebRequest::ResumedFrom() const { return IsDone() ? m_state->resumeFrom : 0; }

// The view points into the state's body, so use it only while this handle still holds the request.
std::string_view WebRequest::Text() const {
    if (!IsDone()) return {};
    return {reinterpret_cast<const char*>(m_state->body.data()), m_state->body.size()};
}

std::span<const std::uint8_t> WebRequest::Data() const {
    if (!IsDone()) return {};
    return m_state->body;
}

std::string WebRequest::Md5Hex() const { return IsDone() ? m_state->md5Hex : std::string(); }

bool WebRequest::Wait(std::chrono::milliseconds timeout) const {
    BackgroundWork::Settle();  // a request still held for the next frame starts now
    // Finish sets done under this same mutex, so its notification cannot slip between the test of
    // isDone and the sleep.
    std::unique_lock lock(m_state->waitMutex);
    auto isDone = [this] { return m_state->done.load(std::memory_order_acquire); };
    // wait_for adds the time-out to the current time, which would overflow for the largest value.
    if (timeout == std::chrono::milliseconds::max()) {
        m_state->waitDone.wait(lock, isDone);
        return true;
    }
    return m_state->waitDone.wait_for(lock, timeout, isDone);
}

// Only raises a flag and returns without waiting; done stays false until a worker finishes the
// request. A moved-from handle has no state and is skipped.
void WebRequest::Abort() {
    if (!m_state || IsDone()) return;
    m_state->aborted.store(true, std::memory_order_relaxed);
    WakeWebThread();
}

}  // namespace Engine
