#pragma once
// How the runner's log reaches the terminal: the least level shown (--log-level), colours on a
// terminal (--color), the lines every healthy start prints left out (--quiet), and counts of
// every line by level for the exit report. Listeners get every line whatever is shown.
#include <array>
#include <atomic>
#include <string>

namespace Velmora {

struct LogOptions {
    std::string level = "log";    // log, warning or error
    std::string colour = "auto";  // auto (a terminal, NO_COLOR unset), always, never
    bool quiet = false;
};

class LogSetup {
public:
    explicit LogSetup(const LogOptions& options);
    ~LogSetup();
    LogSetup(const LogSetup&) = delete;
    LogSetup& operator=(const LogSetup&) = delete;

    // Lines logged while it lives: log, warning, error.
    std::array<long long, 3> Counts() const;

    // Whether a line is one a healthy start always prints (what --quiet leaves out).
    static bool IsStartupChatter(const std::string& message);

private:
    int m_listener = 0;
    std::array<std::atomic<long long>, 3> m_counts{};
};

}  // namespace Velmora
