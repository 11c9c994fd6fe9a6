// What a server sends that the web layer reads itself: redirect targets checked against the
// plain-http hosts, Content-Range lines of resumed bodies, and text escaped for the log. The
// first line is the URL or header, each further line a host entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/web/content_range.h"
#include "engine/web/url_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto end = text.find('\n');
    const auto first = text.substr(0, end);
    std::vector<std::string> hosts;
    for (auto rest = end == std::string_view::npos ? std::string_view() : text.substr(end + 1); !rest.empty();) {
        const auto cut = rest.find('\n');
        hosts.emplace_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    Engine::IsPermittedWebUrl(first, hosts);
    if (Engine::ContentRangeStart(first) < -1) std::abort();
    const auto escaped = Engine::Debug::Escape(text);
    for (char c : escaped)
        if (c == '\n' || c == '\r') std::abort();  // an escaped text never breaks a line
    if (Engine::Debug::Escape(escaped) != escaped) std::abort();
    return 0;
}
