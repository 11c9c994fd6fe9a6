// The web thread: one libcurl multi handle, so connections to a host stay alive between requests.
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/threads.h"
#include "engine/web/web_state.h"

namespace Engine {
namespace {

using StatePtr = std::shared_ptr<WebRequest::State>;

struct Transfer {
    StatePtr state;
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    try {
        AppendBody(transfer->state, {reinterpret_cast<const std::uint8_t*>(data), bytes});
    } catch (const std::bad_alloc&) {
        return 0;  // curl turns this into a write error: a data-processing failure
    }
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        transfer->state->statusLine.assign(line);
    } else if (line == "\r\n" || line == "\n") {
        // End of a header block: size the body once, rather than growing it piece by piece.
        curl_off_t length = -1;
        if (curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            length < (curl_off_t(1) << 31))
            transfer->state->body.reserve(static_cast<std::size_t>(length));
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (total > 0)
        transfer->state->progress.store(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)),
                                        std::memory_order_relaxed);
    return transfer->state->aborted.load(std::memory_order_relaxed) ? 1 : 0;
}

// Adds the configured bundle to the roots OpenSSL already trusts, rather than replacing them.
CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
    const auto* path = static_cast<const std::string*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, path->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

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
            DropAborted();
            int running = 0;
            curl_multi_perform(m_multi, &running);
            CollectFinished();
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
        CURL* easy = curl_easy_init();
        if (!easy) {
            FinishRequest(transfer->state, WebRequestResult::ConnectionError, "Cannot create a web request");
            return;
        }
        transfer->easy = easy;
        const auto& s = transfer->state->settings;
        curl_easy_setopt(easy, CURLOPT_URL, transfer->state->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, s.maxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.extraCaBundle.empty()) {
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer->state->settings.extraCaBundle);
            curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.lowSpeedTime.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, s.lowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_multi_add_handle(m_multi, easy);
        m_active.emplace(easy, std::move(transfer));
    }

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

    void CollectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            auto it = m_active.find(easy);
            if (it == m_active.end()) continue;
            auto transfer = std::move(it->second);
            m_active.erase(it);
            auto& state = *transfer->state;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &state.responseCode);
            if (char* effective = nullptr; curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                state.finalUrl = effective;
            curl_multi_remove_handle(m_multi, easy);
            curl_easy_cleanup(easy);
            if (code != CURLE_OK) {
                std::string text = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(code);
                FinishRequest(transfer->state, Classify(code), std::move(text));
            } else if (state.responseCode >= 400) {
                std::string text = state.statusLine.empty() ? "HTTP " + std::to_string(state.responseCode) : state.statusLine;
                FinishRequest(transfer->state, WebRequestResult::ProtocolError, std::move(text));
            } else {
                FinishRequest(transfer->state, WebRequestResult::Success, {});
            }
        }
    }

    CURLM* m_multi = nullptr;
    std::uint64_t m_generation = 0;
    std::map<CURL*, std::unique_ptr<Transfer>> m_active;
    std::mutex m_mutex;
    std::vector<StatePtr> m_incoming;
    bool m_stopping = false;
    std::thread m_thread;
};

WebThread& TheWebThread() {
    static WebThread thread;
    return thread;
}

}  // namespace

void StartOnWebThread(std::shared_ptr<WebRequest::State> state) { TheWebThread().Start(std::move(state)); }
void WakeWebThread() { TheWebThread().Wake(); }

}  // namespace Engine
