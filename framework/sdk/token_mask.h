#pragma once
// The log-in answer carries the player's session token. Answers are logged whole, so every log
// line that shows one goes through MaskSecrets first; the token is kept in memory only.
#include <string>
#include <string_view>

namespace Game::SDK {

// The text with the value of every "token" member replaced by "***" (wherever else that value
// appears too), then escaped for a log line (Engine::Debug::Escape).
std::string MaskSecrets(std::string_view text);

}  // namespace Game::SDK
