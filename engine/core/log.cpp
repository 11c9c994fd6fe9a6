/*
 * Turns each message into a write to standard error and a call to each listener. Settings and
 * listeners share one mutex-guarded state: the setters change it, and Write copies what it needs
 * under the lock, then works on the copies. The console switch and the filter affect standard
 * error only.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace Engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Debug::Listener>> listeners;
    int nextToken = 1;
    bool console = true;
    std::function<std::string()> prefix;
    std::function<bool(LogType, std::string_view)> filter;
    bool colour = false;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* Debug::TypeName(LogType type) {
    switch (type) {
        case LogType::Log: return "Log";
        case LogType::Warning: return "Warning";
        case LogType::Error: return "Error";
    }
    return "Log";
}

// Bytes from 0x20 up pass unchanged, so UTF-8 text survives, apart from 0x7F and the two-byte C1
// controls. Backslashes pass too, which is why a second run finds nothing left to escape.
std::string Debug::Escape(std::string_view outside) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(outside.size());
    for (std::size_t i = 0; i < outside.size(); ++i) {
        const auto c = static_cast<unsigned char>(outside[i]);
        // C1 controls (U+0080..U+009F, NEL among them) arrive in UTF-8 as C2 80..C2 9F.
        const bool c1 = c == 0xC2 && i + 1 < outside.size() && (static_cast<unsigned char>(outside[i + 1]) & 0xE0) == 0x80;
        if (c >= 0x20 && c != 0x7F && !c1) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                const auto byte = c1 ? static_cast<unsigned char>(outside[++i]) : c;
                out += c1 ? "\\u00" : "\\x";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 15]);
            }
        }
    }
    return out;
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }

void Debug::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& state = State();
    std::vector<Listener> listeners;
    bool console, colour;
    std::function<std::string()> prefix;
    std::function<bool(LogType, std::string_view)> filter;
    {
        // The mutex is not recursive, so the prefix, the filter and the listeners are called after
        // this block; under the lock, one that logs or changes a setting would deadlock. A
        // listener removed in the meantime can still get this line.
        std::lock_guard lock(state.mutex);
        console = state.console;
        colour = state.colour;
        prefix = state.prefix;
        filter = state.filter;
        listeners.reserve(state.listeners.size());
        for (auto& [token, listener] : state.listeners) listeners.push_back(listener);
    }
    if (console && (!filter || filter(type, message))) {
        // Both arrays are indexed by the LogType value and must keep the enum's order.
        static const char* const plain[] = {"[log]", "[warning]", "[error]"};
        static const char* const coloured[] = {"\x1b[2m[log]\x1b[0m", "\x1b[33m[warning]\x1b[0m", "\x1b[1;31m[error]\x1b[0m"};
        const char* const* tags = colour ? coloured : plain;
        std::string line = fmt::format("{}{} {}\n", prefix ? prefix() : std::string(), tags[static_cast<int>(type)], message);
        if (!stackTrace.empty()) line += fmt::format("{}\n", stackTrace);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (listeners.empty()) return;
    // Listeners take const std::string&, so one copy is made for all of them, and only when there
    // is a listener.
    const std::string text(message), trace(stackTrace);
    for (auto& listener : listeners) listener(text, trace, type);
}

void Debug::SetConsolePrefix(std::function<std::string()> prefix) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.prefix = std::move(prefix);
}

void Debug::SetConsoleFilter(std::function<bool(LogType, std::string_view)> filter) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.filter = std::move(filter);
}

void Debug::SetConsoleColour(bool enabled) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.colour = enabled;
}

int Debug::AddLogListener(Listener listener) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Tokens count up and are not reused, so removing an old one cannot take off a later listener.
    int token = state.nextToken++;
    state.listeners.emplace_back(token, std::move(listener));
    return token;
}

void Debug::RemoveLogListener(int token) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.listeners, [token](const auto& entry) { return entry.first == token; });
}

void Debug::SetConsoleOutput(bool enabled) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.console = enabled;
}

}  // namespace Engine
