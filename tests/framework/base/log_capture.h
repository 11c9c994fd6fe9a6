/*
 * Gathers the text of error-type log messages while an object lives: construction silences the
 * console and registers a listener, destruction undoes both.
 */
#pragma once
// Collects error log lines for the duration of a test.
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace GameFramework::Testing {

class ErrorLogCapture {
public:
    ErrorLogCapture() {
        Engine::Debug::SetConsoleOutput(false);
        // The callback holds this object's address, so the listener must be removed before the
        // object goes.
        mToken = Engine::Debug::AddLogListener([this](const std::string& message, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Error) lines.push_back(message);
        });
    }
    ~ErrorLogCapture() {
        Engine::Debug::RemoveLogListener(mToken);
        Engine::Debug::SetConsoleOutput(true);
    }
    std::vector<std::string> lines;

private:
    int mToken;
};

}  // namespace GameFramework::Testing
