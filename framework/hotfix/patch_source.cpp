/*
 * Answers whether a patch may be fetched from an address and whether a record's signature holds,
 * leaving both decisions to the engine.
 */
#include "framework/hotfix/patch_source.h"

#include "engine/crypto/signature.h"
#include "engine/web/url_policy.h"
#include "engine/web/web_request.h"

namespace Game::Hotfix {

bool IsAllowedPatchUrl(std::string_view url) {
    return Engine::IsPermittedWebUrl(url, Engine::WebSettingsStore::Current().plainHttpHosts);
}

bool IsValidRecordSignature(std::string_view publicKeyPem, std::string_view text, std::span<const std::uint8_t> signature) {
    // Checks the text byte for byte, so reformatted JSON fails.
    return Engine::Crypto::VerifyEd25519(
        publicKeyPem, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, signature);
}

}  // namespace Game::Hotfix
