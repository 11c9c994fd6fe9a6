#pragma once
// Every log line of a test, as "L <text>", "W <text>" or "E <text>" for log, warning and error,
// from whichever thread logged it.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace VelmoraTest {

class LogLines {
public:
    LogLines() {
        m_token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType t) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back((t == Engine::LogType::Warning ? "W " : t == Engine::LogType::Error ? "E " : "L ") + m);
        });
    }
    ~LogLines() { Engine::Debug::RemoveLogListener(m_token); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool Has(const std::string& line) const {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_token = 0;
};

}  // namespace VelmoraTest
