#pragma once
// Checks on where patches come from. Patches carry Lua code: they are taken only over https (or
// plain http to the hosts the web settings allow, this machine by default), and, with a
// configured key, only with a valid signature. Every redirect hop is checked the same way by the
// web layer before it is requested.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Game::Hotfix {

// https to any host; http only to Engine::WebSettings::plainHttpHosts (default: localhost,
// 127.0.0.0/8, [::1]).
bool IsAllowedPatchUrl(std::string_view url);

// The detached signature of a record sits beside it, with ".sig" appended to its URL.
inline std::string SignatureUrl(const std::string& url) { return url + ".sig"; }

// Verifies text against a 64-byte Ed25519 signature with the configured public key (PEM).
bool IsValidRecordSignature(std::string_view publicKeyPem, std::string_view text,
                            std::span<const std::uint8_t> signature);

}  // namespace Game::Hotfix
