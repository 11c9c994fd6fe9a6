#pragma once
// Where requests may go: https to any host, plain http only to the hosts a setting names
// (WebSettings::plainHttpHosts). Checked before every hop of a request is connected to.
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The URL's scheme (lower case) and host as libcurl reads them ("[::1]" for IPv6); empty
// strings when the URL does not parse.
struct UrlTarget {
    std::string scheme, host;
};
UrlTarget ParseUrlTarget(std::string_view url);

// True for https, and for http when the host matches an entry: a host name (any case), an IP
// address ("::1" or "[::1]"), or an IPv4 range such as "127.0.0.0/8".
bool IsPermittedWebUrl(std::string_view url, const std::vector<std::string>& plainHttpHosts);

}  // namespace Engine
