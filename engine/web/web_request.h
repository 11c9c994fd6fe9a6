#pragma once
// HTTP GET of text and bytes. Requests run on the engine's web thread (libcurl's multi interface,
// which keeps connections to a host alive between requests); the main thread polls them. A
// "jar:file://<package>!/<entry>" URL reads an entry of the application package in place.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

struct WebSettings {
    // A PEM file of extra trusted certificates, added to the system's roots. Verification of the
    // peer and its host name is always on.
    std::string extraCaBundle;
    // A stalled request ends with a connection error: no connection within connectTimeout, or
    // less than lowSpeedBytesPerSecond for lowSpeedTime.
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::seconds lowSpeedTime{60};
    long lowSpeedBytesPerSecond = 1;
    long maxRedirects = 5;
    // Requests beyond this many to one host wait for a kept-alive connection to come free.
    long maxConnectionsPerHost = 1;
};

class WebSettingsStore {
public:
    // Applies to requests started afterwards; kept-alive connections made under other settings
    // are dropped.
    static void Configure(const WebSettings& settings);
    static WebSettings Current();
};

struct WebRequestOptions {
    // Hash the body while it arrives, so a large download is verified when its last byte is in.
    bool computeMd5 = false;
};

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

const char* WebRequestResultName(WebRequestResult result);

class WebRequest {
public:
    struct State;

    static WebRequest Get(std::string url, WebRequestOptions options = {});

    WebRequest(WebRequest&&) noexcept;
    WebRequest& operator=(WebRequest&&) noexcept;
    ~WebRequest();  // aborts a request still running

    const std::string& Url() const;
    bool IsDone() const;
    // Bytes received / bytes expected, 0 until the size is known, 1 when done.
    float Progress() const;
    WebRequestResult Result() const;
    // Empty on success; the system's reason or the HTTP status line otherwise.
    std::string Error() const;
    long ResponseCode() const;
    // The URL that answered, after redirects.
    std::string FinalUrl() const;
    // Valid once done (empty before).
    std::string_view Text() const;
    std::span<const std::uint8_t> Data() const;
    // The body's MD5 (lowercase hexadecimal) when asked for with computeMd5, once done.
    std::string Md5Hex() const;

    // Blocks the caller until the request is done or the time-out passes; true when done.
    bool Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::max()) const;
    void Abort();

private:
    explicit WebRequest(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}  // namespace Engine
