// The web thread: one libcurl multi handle, so connections to a host stay alive between requests.
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/threads.h"
#include "engine/web/content_range.h"
#include "engine/web/url_policy.h"
#include "engine/web/web_state.h"

namespace Engine {
namespace {

using StatePtr = WebStatePtr;

// One request on the web thread, kept through all its redirects. libcurl holds raw pointers to
// this object and to its error buffer, so it must stay at one address and outlive the easy handle.
struct Transfer {
    StatePtr state;
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string hopUrl;       // the URL of the hop being requested
    long redirects = 0;
    bool discardBody = false; // a redirect's or an error's body that is not kept
    std::int64_t rangeStart = -1;  // from a 206 answer's Content-Range
    std::string failure;      // why we stopped the transfer ourselves; reported in place of curl's
};

// Other 3xx codes, such as 304, are not followed and end as protocol errors in CollectFinished.
bool IsRedirect(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

// Decides, once an answer's headers are in, what becomes of its body. False stops the transfer.
bool OnHeadersDone(Transfer& transfer) {
    auto& state = *transfer.state;
    long code = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return true;  // an interim answer; the real one follows
    char* location = nullptr;
    // A redirect code without a Location header is not followed. Its body is then treated like
    // that of any other answer, and CollectFinished reports a protocol error.
    const bool followed = IsRedirect(code) && curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location;
    // An error page must not end up in a file that is being downloaded.
    transfer.discardBody = followed || (state.file && code >= 300);
    if (transfer.discardBody) return true;
    if (state.file && state.resumeFrom > 0) {
        if (code == 200) {
            RestartBodyFile(transfer.state);  // the server sends the whole body instead
        } else if (code == 206 && transfer.rangeStart != state.resumeFrom) {
            // Appending from any other offset would leave a gap or an overlap in the file. A 206
            // without a readable Content-Range has rangeStart -1 and is stopped here as well.
            transfer.failure = "The server resumed at byte " + std::to_string(transfer.rangeStart) + " instead of " +
                               std::to_string(state.resumeFrom);
            return false;
        }
    }
    curl_off_t length = -1;
    // Size the body once rather than growing it piece by piece, but never past what the caller
    // allows: a header is only the server's claim.
    if (!state.file && curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        length <= state.options.maxBodyBytes) {
        // The reservation only saves copying, so running out of memory here is ignored and the
        // body grows as pieces arrive.
        try {
            state.body.reserve(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
        }
    }
    return true;
}

// libcurl expects the full byte count back, so discarded bytes are reported as taken. That lets a
// redirect's body run to its end and the transfer finish normally.
size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->discardBody) return bytes;
    auto failure = AppendBody(transfer->state, {reinterpret_cast<const std::uint8_t*>(data), bytes});
    if (failure.empty()) return bytes;
    transfer->failure = std::move(failure);
    return 0;  // curl turns this into a write error: a data-processing failure
}

// libcurl passes header lines one by one, and the empty line marks the end of a block. Nothing may
// be thrown through libcurl's C code, so failures become a stored text and a short count, which
// stops the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    try {
        std::string_view line(data, bytes);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        // A status line opens a new answer, after an interim one or on the next hop, so what was
        // learnt from the previous headers is dropped.
        if (line.starts_with("HTTP/")) {
            transfer->state->statusLine.assign(line);
            transfer->rangeStart = -1;
            transfer->discardBody = false;
        } else if (const auto start = ContentRangeStart(line); start >= 0) {
            transfer->rangeStart = start;
        } else if (line.empty() && !OnHeadersDone(*transfer)) {
            return 0;
        }
    } catch (...) {
        transfer->failure = "Out of memory for the headers";
        return 0;
    }
    return bytes;
}

// total is 0 while the length is unknown, and progress then keeps its last value. A non-zero
// return makes libcurl end the transfer, which is how an abort takes effect in the middle of
// curl_multi_perform.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    if (total > 0)
        transfer->state->progress.store(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)),
                                        std::memory_order_relaxed);
    return transfer->state->aborted.load(std::memory_order_relaxed) ? 1 : 0;
}

// Adds the configured bundle to the roots OpenSSL already trusts, rather than replacing them.
CURLcode OnSslContext(CURL*, void* sslContext, void* user) noexcept {
    const auto* path = static_cast<const std::string*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, path->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// Separates trouble with handling the data on this side from trouble reaching or talking to the
// server; codes not listed count as connection errors.
WebRequestResult Classify(CURLcode code) {
    switch (code) {
        case CURLE_WRITE_ERROR:
        case CURLE_OUT_OF_MEMORY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_FILESIZE_EXCEEDED:
            return WebRequestResult::DataProcessingError;
        default:
            return WebRequestResult::ConnectionError;
    }
}

// Why a hop may not be requested; empty when it may.
std::string RefusalOf(const std::string& url, const WebSettings& settings, bool redirect) {
    const auto target = ParseUrlTarget(url);
    // A file URL is accepted only as the address first asked for. A redirect to one falls through
    // and is refused, so a server cannot point a request at local files.
    if (!redirect && target.scheme == "file") return {};
    if ((target.scheme == "http" || target.scheme == "https") && IsPermittedWebUrl(url, settings.plainHttpHosts)) return {};
    return std::string(redirect ? "Refused redirect to " : "Refused request to ") + url +
           " (https, or plain http to an allowed host only)";
}

// Owns the thread that drives the transfers. Other threads hand requests over through m_incoming;
// Run moves them into m_active, lets libcurl work, and collects what has finished. The lock is
// held only for the handover, never while libcurl runs.
class WebThread {
public:
    WebThread() {
        // The worker pool hashes bodies for this thread: make it first so it is destroyed last.
        WorkerPool::ThreadCount();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, WebSettings{}.maxConnectionsPerHost);
        m_thread = std::thread([this] { Run(); });
    }

    ~WebThread() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        curl_multi_wakeup(m_multi);
        // Once the thread has been joined, m_active can be used from here without a lock. The easy
        // handles must be removed and freed before the multi handle is cleaned up.
        m_thread.join();
        for (auto& [easy, transfer] : m_active) {
            curl_multi_remove_handle(m_multi, easy);
            curl_easy_cleanup(easy);
            FinishRequest(transfer->state, WebRequestResult::ConnectionError, "Request aborted");
        }
        curl_multi_cleanup(m_multi);
        curl_global_cleanup();
    }

    void Start(StatePtr state) {
        {
            std::lock_guard lock(m_mutex);
            m_incoming.push_back(std::move(state));
        }
        // Cuts short the wait in curl_multi_poll, so the request is picked up at once instead of
        // at the end of the timeout.
        curl_multi_wakeup(m_multi);
    }

    void Wake() { curl_multi_wakeup(m_multi); }

private:
    void Run() {
        for (;;) {
            std::vector<StatePtr> incoming;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) return;
                incoming.swap(m_incoming);
            }
            for (auto& state : incoming) Add(std::move(state));
            // Runs after Add, so a request aborted while still queued is dropped before libcurl
            // does any work on it.
            DropAborted();
            int running = 0;
            curl_multi_perform(m_multi, &running);
            CollectFinished();
            // Sleeps until there is network activity, a wake-up or 200 ms have passed. The limit
            // means that an abort flag set without a wake-up is still noticed on a later round.
            curl_multi_poll(m_multi, nullptr, 0, 200, nullptr);
        }
    }

    void Add(StatePtr state) {
        // New settings (another CA bundle, say) must not ride on connections verified under old ones.
        if (state->settingsGeneration != m_generation && m_active.empty()) {
            curl_multi_cleanup(m_multi);
            m_multi = curl_multi_init();
            m_generation = state->settingsGeneration;
            curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, state->settings.maxConnectionsPerHost);
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->state = std::move(state);
        transfer->hopUrl = transfer->state->url;
        // Checked before any handle exists, so a refused URL causes no network traffic.
        if (auto refusal = RefusalOf(transfer->hopUrl, transfer->state->settings, false); !refusal.empty()) {
            FinishRequest(transfer->state, WebRequestResult::ConnectionError, std::move(refusal));
            return;
        }
        CURL* easy = curl_easy_init();
        if (!easy) {
            FinishRequest(transfer->state, WebRequestResult::ConnectionError, "Cannot create a web request");
            return;
        }
        transfer->easy = easy;
        const auto& s = transfer->state->settings;
        const auto& o = transfer->state->options;
        curl_easy_setopt(easy, CURLOPT_URL, transfer->hopUrl.c_str());
        // file is allowed here for the first URL alone; RefusalOf keeps redirects away from it.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // We follow redirects ourselves (CollectFinished), checking each hop before it is asked.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Both the certificate chain and the host name are checked; an extra bundle adds roots but
        // turns off neither check.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.extraCaBundle.empty()) {
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
            // libcurl keeps this pointer and does not copy the path. The string lives in the
            // state, which the Transfer holds for as long as the handle exists.
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer->state->settings.extraCaBundle);
            // OnSslContext adds roots to the context's certificate store, so this handle is kept
            // off libcurl's cached store, which other transfers could share.
            curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        }
        // Covers the connection phase only. No limit is set on the total time, so a long download
        // may go on as long as it keeps above the low-speed limit below.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));
        // The request's own limit counts only if both its speed and its window are positive; a
        // speed of 1000 with a window of 0 falls back to both values from the settings, never a
        // mix.
        const bool ownSpeed = o.minBytesPerSecond > 0 && o.minSpeedWindow.count() > 0;
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(ownSpeed ? o.minSpeedWindow.count() : s.lowSpeedTime.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, ownSpeed ? o.minBytesPerSecond : s.lowSpeedBytesPerSecond);
        // A file with 500 bytes kept asks for "500-", everything from byte 500 on. OnHeadersDone
        // then checks that the answer really starts there.
        if (const auto from = transfer->state->resumeFrom; from > 0) {
            // A range of an encoded body is not a range of the file: ask for it as it is.
            const auto range = std::to_string(from) + "-";
            curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        } else {
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        }
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
        // Keeps libcurl from using signals for its timeouts, which does not go well with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        // Progress calls are off by default, and without them OnProgress could neither report
        // progress nor stop an aborted transfer.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_multi_add_handle(m_multi, easy);
        // Keyed by the easy handle, because that is what libcurl's completion message names.
        m_active.emplace(easy, std::move(transfer));
    }

    // Ends aborted requests between rounds, including those that are waiting and get no progress
    // call. The handle is freed before the entry is erased, since it points into the Transfer that
    // goes with it.
    void DropAborted() {
        for (auto it = m_active.begin(); it != m_active.end();) {
            if (it->second->state->aborted.load(std::memory_order_relaxed)) {
                curl_multi_remove_handle(m_multi, it->first);
                curl_easy_cleanup(it->first);
                FinishRequest(it->second->state, WebRequestResult::ConnectionError, "Request aborted");
                it = m_active.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Settles each transfer libcurl reports as done: a redirect goes round again on the same
    // handle, and anything else is finished with one result.
    void CollectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            // The message is valid only until its handle is removed from the multi handle, so the
            // handle and the code are copied out first.
            const CURLcode code = message->data.result;
            auto it = m_active.find(easy);
            if (it == m_active.end()) continue;
            auto& transfer = *it->second;
            auto& state = *transfer.state;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &state.responseCode);
            if (char* effective = nullptr; curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                state.finalUrl = effective;
            char* location = nullptr;
            const bool redirect = code == CURLE_OK && transfer.failure.empty() && IsRedirect(state.responseCode) &&
                                  curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location;
            if (redirect) {
                // The location string belongs to the easy handle, so it is copied before the
                // handle is set up for the next hop.
                std::string next = location;
                // redirects counts the hops already followed: with a maximum of 3, the third is
                // followed and the fourth ends the request.
                if (transfer.redirects >= state.settings.maxRedirects) {
                    Finish(it, WebRequestResult::ConnectionError,
                           "Too many redirects: more than " + std::to_string(state.settings.maxRedirects));
                } else if (auto refusal = RefusalOf(next, state.settings, true); !refusal.empty()) {
                    Finish(it, WebRequestResult::ConnectionError, std::move(refusal));
                } else {
                    ++transfer.redirects;
                    // A finished handle starts again only after being removed and added back. Its
                    // other options stay as set in Add, so a resumed download asks the next hop
                    // for the same range.
                    curl_multi_remove_handle(m_multi, easy);
                    transfer.hopUrl = std::move(next);
                    transfer.errorBuffer[0] = 0;
                    state.statusLine.clear();
                    curl_easy_setopt(easy, CURLOPT_URL, transfer.hopUrl.c_str());
                    curl_multi_add_handle(m_multi, easy);
                }
                continue;
            }
            // Comes before curl's own code: when a callback stops the transfer, curl reports just
            // a general write error, while this text says why.
            if (!transfer.failure.empty()) {
                Finish(it, WebRequestResult::DataProcessingError, std::move(transfer.failure));
            } else if (code != CURLE_OK) {
                // The error buffer has the more detailed text but may be empty, and then the
                // general text for the code is used.
                std::string text = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(code);
                Finish(it, Classify(code), std::move(text));
            } else if (state.responseCode >= 300) {
                std::string text = state.statusLine.empty() ? "HTTP " + std::to_string(state.responseCode) : state.statusLine;
                Finish(it, WebRequestResult::ProtocolError, std::move(text));
            } else {
                // A file URL has no HTTP status, so its response code is 0 and it ends here too.
                Finish(it, WebRequestResult::Success, {});
            }
        }
    }

    // Takes the Transfer out of the map first, so that it outlives the handle pointing into it.
    // The iterator is invalid afterwards and the Transfer is gone on return, so callers must not
    // touch either again.
    void Finish(std::map<CURL*, std::unique_ptr<Transfer>>::iterator it, WebRequestResult result, std::string text) {
        auto transfer = std::move(it->second);
        m_active.erase(it);
        curl_multi_remove_handle(m_multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
        FinishRequest(transfer->state, result, std::move(text));
    }

    CURLM* m_multi = nullptr;
    std::uint64_t m_generation = 0;
    // The requests libcurl is working on. Used by the web thread, and by the destructor once that
    // thread has ended.
    std::map<CURL*, std::unique_ptr<Transfer>> m_active;
    // Guards m_incoming and m_stopping, the two members through which other threads pass word to
    // Run.
    std::mutex m_mutex;
    std::vector<StatePtr> m_incoming;
    bool m_stopping = false;
    std::thread m_thread;
};

// The thread starts with the first request or wake-up and is stopped and joined when static
// objects are destroyed at exit.
WebThread& TheWebThread() {
    static WebThread thread;
    return thread;
}

}  // namespace

void StartOnWebThread(std::shared_ptr<WebRequest::State> state) { TheWebThread().Start(std::move(state)); }
void WakeWebThread() { TheWebThread().Wake(); }

}  // namespace Engine
