#pragma once
// Runs a command line through the shell with its output sent to a log file, and gives back its
// exit status and that output (tool and runner tests; the command bounds its own time).
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace VelmoraTest {

struct RunResult {
    int status = -1;     // the exit status; -1 when the process did not exit by itself
    std::string output;  // standard error and standard output, in order
};

// `command` must not redirect its own output: it goes to `log`.
inline RunResult RunToLog(const std::string& command, const std::filesystem::path& log) {
    RunResult run;
    const int raw = std::system((command + " > " + log.string() + " 2>&1").c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

}  // namespace VelmoraTest
