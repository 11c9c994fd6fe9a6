/*
 * Sets the console filter, the colours and a counting listener for as long as a LogSetup lives.
 * They go through static Debug calls, and the destructor clears filter and colour rather than
 * restoring earlier ones, so two overlapping instances would disturb each other.
 */
#include "app/log_options.h"

#include <cstdlib>
#include <unistd.h>

#include "engine/core/log.h"

namespace Velmora {
namespace {

// The rank is also the index into m_counts, so LogType must stay numbered log 0, warning 1, error
// 2, as in LevelOf.
int LevelRank(Engine::LogType type) { return static_cast<int>(type); }

int LevelOf(const std::string& name) {
    if (name == "warning") return 1;
    if (name == "error") return 2;
    return 0;
}

}  // namespace

bool LogSetup::IsStartupChatter(const std::string& message) {
    // The fixed lines of the start-up sequence: the system's own texts, the same in every run.
    static const char* const kPrefixes[] = {
        "velmora: starting ", "Game start.", "AndroidAssetHelper Init", "初始化Lua环境!", "InitConstantDefine Content:",
        "context fileName : ", "Register LoadingUIContext : ", "Register Context : ", "frame : ", "context_",
        "Game load login ui.", "===>> Remove Prototype : ",
    };
    for (const char* prefix : kPrefixes)
        if (message.rfind(prefix, 0) == 0) return true;
    return false;
}

LogSetup::LogSetup(const LogOptions& options) {
    const int least = LevelOf(options.level);
    const bool quiet = options.quiet;
    // Captured by value, because the filter outlives the constructor's argument.
    Engine::Debug::SetConsoleFilter([least, quiet](Engine::LogType type, std::string_view message) {
        if (LevelRank(type) < least) return false;
        // An error is shown even when its text starts like chatter.
        if (quiet && type != Engine::LogType::Error && IsStartupChatter(std::string(message))) return false;
        return true;
    });
    // Descriptor 2 is standard error; NO_COLOR counts even when set to an empty value.
    const bool terminal = ::isatty(2) == 1 && !std::getenv("NO_COLOR");
    Engine::Debug::SetConsoleColour(options.colour == "always" || (options.colour == "auto" && terminal));
    m_listener = Engine::Debug::AddLogListener([this](const std::string&, const std::string&, Engine::LogType type) {
        m_counts[static_cast<size_t>(LevelRank(type))].fetch_add(1, std::memory_order_relaxed);
    });
}

LogSetup::~LogSetup() {
    Engine::Debug::RemoveLogListener(m_listener);
    Engine::Debug::SetConsoleFilter({});
    Engine::Debug::SetConsoleColour(false);
}

std::array<long long, 3> LogSetup::Counts() const { return {m_counts[0].load(), m_counts[1].load(), m_counts[2].load()}; }

}  // namespace Velmora
