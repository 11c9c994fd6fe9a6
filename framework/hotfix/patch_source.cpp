#include "framework/hotfix/patch_source.h"

#include <algorithm>
#include <cctype>

#include "engine/core/errors.h"
#include "engine/crypto/signature.h"

namespace Game::Hotfix {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool IsLoopbackHost(std::string_view host) {
    const auto h = Lower(host);
    if (h == "localhost" || h == "[::1]") return true;
    if (!h.starts_with("127.")) return false;
    int dots = 0;
    for (char c : h) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots == 3;
}

}  // namespace

bool IsAllowedPatchUrl(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    const auto scheme = Lower(url.substr(0, schemeEnd));
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    auto authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return IsLoopbackHost(host);
}

bool IsValidRecordSignature(std::string_view publicKeyPem, std::string_view text, std::span<const std::uint8_t> signature) {
    return Engine::Crypto::VerifyEd25519(
        publicKeyPem, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, signature);
}

}  // namespace Game::Hotfix
