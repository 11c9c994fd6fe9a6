#pragma once
// Logging with three levels. Every line goes to standard error with its level, and to the
// listeners that subscribed to the log-message notification.
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace Engine {

enum class LogType { Log, Warning, Error };

class Debug {
public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    template <typename... Args>
    static void LogFormat(fmt::format_string<Args...> format, Args&&... args) {
        Log(fmt::format(format, std::forward<Args>(args)...));
    }

    // Returns a token for RemoveLogListener. Listeners run on the thread that logged.
    static int AddLogListener(Listener listener);
    static void RemoveLogListener(int token);

    // Standard error output on or off (tests that check log lines capture them by listener).
    static void SetConsoleOutput(bool enabled);
    // Text put before every console line (the runner's frame numbers); empty function: none.
    // Called on the thread that logs.
    static void SetConsolePrefix(std::function<std::string()> prefix);
    // Which lines reach standard error (listeners get every line); empty function: all.
    // Called on the thread that logs.
    static void SetConsoleFilter(std::function<bool(LogType type, std::string_view message)> filter);
    // Level tags in colour (a terminal): warnings yellow, errors red.
    static void SetConsoleColour(bool enabled);
    static const char* TypeName(LogType type);

    // Outside text (what a server or a file says) for a log line: control characters become
    // escapes (\n, \r, \t, \xNN), so such text can neither break a line nor forge one.
    // Applying it twice changes nothing more.
    static std::string Escape(std::string_view outside);
};

}  // namespace Engine
