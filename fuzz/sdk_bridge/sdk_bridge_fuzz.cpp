// Any bytes as what the publisher's side sends: a bridge message is split or refused with
// FormatError, a log-in answer reads or is refused with FormatError, and the masked log line of
// it never holds the token it carries. Input starting with "S" is an SDK emulator settings file
// instead: it reads or is refused with FormatError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/android/sdk_emulator.h"
#include "engine/core/errors.h"
#include "framework/sdk/korvan_sdk.h"
#include "framework/sdk/token_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text.front() == 'S') {
        try {
            (void)Engine::Android::SdkEmulatorSettings::Parse(text.substr(1));
        } catch (const Engine::FormatError&) {
        }
        return 0;
    }
    std::optional<Game::SDK::BridgeMessage> message;
    try {
        message = Game::SDK::ParseBridgeMessage(text);
    } catch (const Engine::FormatError& e) {
        return 0;
    }
    if (!message) return 0;
    const std::string masked = Game::SDK::MaskSecrets(text);
    try {
        const auto user = Game::SDK::UserData::FromAnswer(message->data);
        // A token short enough to be part of ordinary words may show; a real one never does.
        if (user.token.size() >= 4 && user.token.find_first_of("\\\"") == std::string::npos &&
            masked.find(user.token) != std::string::npos)
            std::abort();
    } catch (const Engine::FormatError&) {
    }
    return 0;
}
