/*
 * Decides whether a URL may be requested, working on the scheme and host that libcurl's own parser
 * finds. IsPermittedWebUrl gets both from ParseUrlTarget, accepts https with any host, and for
 * http tries the host against the configured entries with HostMatches. A URL that fails to parse
 * yields empty strings and is refused. Nothing is kept between calls.
 */
#include "engine/web/url_policy.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>

namespace Engine {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// libcurl allocates the text and the caller must release it with curl_free, so it is copied first.
// A part the URL lacks comes back empty.
std::string Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

// Dotted-quad IPv4 only: the forms libcurl normalises hosts to.
std::optional<std::uint32_t> Ipv4(std::string_view text) {
    std::uint32_t value = 0;
    int parts = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        std::uint32_t part = 0;
        // Reads up to four digits so that a four-digit group is seen and refused, while the sum
        // stays far from overflow.
        while (digits < text.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(text[digits])))
            part = part * 10 + static_cast<std::uint32_t>(text[digits++] - '0');
        if (digits == 0 || digits > 3 || part > 255) return std::nullopt;
        value = value << 8 | part;
        text.remove_prefix(digits);
        if (++parts < 4) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    return value;
}

bool HostMatches(const std::string& host, std::string_view entry) {
    std::string e = Lower(entry);
    // libcurl gives IPv6 hosts in brackets, so "::1" must become "[::1]" to compare equal.
    if (e.find(':') != std::string::npos && !e.starts_with('[')) e = "[" + e + "]";  // bare IPv6
    if (host == e) return true;
    const auto slash = e.find('/');
    if (slash == std::string::npos) return false;
    const auto network = Ipv4(std::string_view(e).substr(0, slash));
    const auto address = Ipv4(host);
    int bits = -1;
    const auto lengthText = e.substr(slash + 1);
    if (!lengthText.empty() && lengthText.size() <= 2 && std::all_of(lengthText.begin(), lengthText.end(), ::isdigit))
        bits = std::stoi(lengthText);
    if (!network || !address || bits < 0 || bits > 32) return false;
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (*network & mask) == (*address & mask);
}

}  // namespace

UrlTarget ParseUrlTarget(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return {};
    return {Lower(Part(handle.get(), CURLUPART_SCHEME)), Lower(Part(handle.get(), CURLUPART_HOST))};
}

bool IsPermittedWebUrl(std::string_view url, const std::vector<std::string>& plainHttpHosts) {
    const auto target = ParseUrlTarget(url);
    if (target.scheme == "https") return !target.host.empty();
    if (target.scheme != "http" || target.host.empty()) return false;
    return std::any_of(plainHttpHosts.begin(), plainHttpHosts.end(),
                       [&](const std::string& entry) { return HostMatches(target.host, entry); });
}

}  // namespace Engine
