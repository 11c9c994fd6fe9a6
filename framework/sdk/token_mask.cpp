#include "framework/sdk/token_mask.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace Game::SDK {
namespace {

constexpr std::string_view kKey = "\"token\"";
constexpr std::string_view kMask = "***";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The token as a JSON reader sees it, however the member is written ("\u0074oken", escapes in
// the value): the text itself or the data of a bridge message.
void AddParsedToken(std::string_view text, std::vector<std::string>& secrets) {
    for (std::string_view candidate : {text, text.substr(std::min(text.size(), text.find('|') + 1))}) {
        const auto json = nlohmann::json::parse(candidate, nullptr, false);
        if (!json.is_object()) continue;
        const auto it = json.find("token");
        if (it != json.end() && it->is_string()) secrets.push_back(it->get<std::string>());
    }
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::vector<std::string> secrets;
    std::size_t copied = 0;
    for (std::size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
        std::size_t i = at + kKey.size();
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != '"') continue;
        const std::size_t begin = ++i;
        // To the closing quote; an answer cut short masks everything after the key.
        while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
        const std::size_t end = std::min(i, text.size());
        if (end > begin) secrets.emplace_back(text.substr(begin, end - begin));
        out.append(text.substr(copied, begin - copied));
        out.append(kMask);
        copied = end;
        at = end == 0 ? at : end - 1;
    }
    out.append(text.substr(std::min(copied, text.size())));
    AddParsedToken(text, secrets);
    // The same value elsewhere (another member, a note) is the same secret.
    for (const std::string& secret : secrets) {
        if (secret.size() < 4) continue;
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + kMask.size()))
            out.replace(at, secret.size(), kMask);
    }
    return Engine::Debug::Escape(out);
}

}  // namespace Game::SDK
