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
#include <vector>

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
    // Redirects are followed by us, not by libcurl, so each hop is checked before it is
    // requested: http or https only, and plain http only to the hosts below.
    long maxRedirects = 5;
    // Hosts that plain http may reach (host names, IP addresses, IPv4 ranges such as
    // "127.0.0.0/8"); https reaches any host. Default: this machine only.
    std::vector<std::string> plainHttpHosts{"localhost", "127.0.0.0/8", "::1"};
    // Requests beyond this many to one host wait for a kept-alive connection to come free.
    long maxConnectionsPerHost = 4;
};

class WebSettingsStore {
public:
    // Applies to requests started afterwards; kept-alive connections made under other settings
    // are dropped.
    static void Configure(const WebSettings& settings);
    static WebSettings Current();
};

// What a body may hold when a caller sets no limit of its own.
inline constexpr std::int64_t kDefaultMaxBodyBytes = std::int64_t{256} << 20;

struct WebRequestOptions {
    // Hash the body while it arrives, so a large download is verified when its last byte is in.
    bool computeMd5 = false;
    // The body (after any transfer decoding, a resumed file's bytes included) may not grow past
    // this: the request ends with DataProcessingError as soon as it does. Memory is never
    // reserved from a header beyond it.
    std::int64_t maxBodyBytes = kDefaultMaxBodyBytes;
    // When set, the body goes to this file as it arrives instead of memory (Data() stays empty);
    // an error answer's body is not written. The file is kept when the request fails.
    std::string bodyFile{};
    // With bodyFile: continue the file that is there with a range request ("Range: bytes=N-");
    // a server that answers with the whole body (200) starts the file anew. A file already
    // maxBodyBytes long is not requested again: the request ends at once (Success, code 0),
    // its MD5 taken from the file.
    bool resume = false;
    // Per request, in place of the settings' stall rule: less than minBytesPerSecond on average
    // over minSpeedWindow ends the request with ConnectionError (0: the settings' values).
    long minBytesPerSecond = 0;
    std::chrono::seconds minSpeedWindow{0};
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
    // With a resumed bodyFile: the bytes kept from before this request (0: fetched whole).
    std::int64_t ResumedFrom() const;
    // Valid once done (empty before).
    std::string_view Text() const;
    std::span<const std::uint8_t> Data() const;
    // The body's MD5 (lowercase hexadecimal) when asked for with computeMd5, once done; with a
    // resumed bodyFile, the MD5 of the whole file.
    std::string Md5Hex() const;

    // Blocks the caller until the request is done or the time-out passes; true when done.
    bool Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::max()) const;
    void Abort();

private:
    explicit WebRequest(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}  // namespace Engine
