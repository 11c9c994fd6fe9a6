#pragma once
// The tools' progress display: on a terminal one line redrawn in place (a bar, counts, bytes and
// time); otherwise one plain line per step, so logs and CI keep every step.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VelmoraTools {

class Progress {
public:
    // `out` a terminal: the bar; else plain lines. quiet: nothing at all.
    Progress(std::FILE* out, bool quiet);
    // Step `index` of `count` (from 1) is done: `name` with `bytes`, and what it was (`what`).
    void Step(std::size_t index, std::size_t count, const std::string& name, std::uint64_t bytes, const std::string& what);
    // Ends the bar's line.
    void Done();

    static std::string Bytes(std::uint64_t bytes);

private:
    std::FILE* m_out;
    bool m_quiet, m_terminal, m_drawn = false;
    std::uint64_t m_bytes = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace VelmoraTools
