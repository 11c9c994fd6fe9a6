/*
 * Shows finished steps either as a bar redrawn in place or as plain lines, with Step keeping the
 * byte total and Done ending a bar line left open.
 */
#include "tools/progress/progress.h"

#include <unistd.h>

#include <fmt/format.h>

namespace VelmoraTools {

Progress::Progress(std::FILE* out, bool quiet) : m_out(out), m_quiet(quiet), m_terminal(::isatty(::fileno(out)) == 1) {}

std::string Progress::Bytes(std::uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} B", bytes);
    if (bytes < 1024 * 1024) return fmt::format("{:.1f} KiB", static_cast<double>(bytes) / 1024);
    return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

void Progress::Step(std::size_t index, std::size_t count, const std::string& name, std::uint64_t bytes, const std::string& what) {
    if (m_quiet) return;
    m_bytes += bytes;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    if (!m_terminal) {
        std::fprintf(m_out, "[%zu/%zu] %s (%s)\n", index, count, name.c_str(), what.c_str());
        std::fflush(m_out);
        return;
    }
    constexpr int kWidth = 24;
    // Step 5 of 10 fills 12 of the 24 places. A count of 0 gives a full bar without dividing;
    // index must not exceed count, or the number of dots turns negative.
    const int filled = count ? static_cast<int>(kWidth * index / count) : kWidth;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(kWidth - filled), '.');
    std::string line = fmt::format("[{}] {}/{}  {}  {:.1f} s  {} ({})", bar, index, count, Bytes(m_bytes), seconds, name, what);
    if (line.size() > 110) line = line.substr(0, 107) + "...";
    // Returns to the line's start and erases it, so a shorter text leaves no tail of the previous
    // one.
    std::fprintf(m_out, "\r\x1b[2K%s", line.c_str());
    std::fflush(m_out);
    m_drawn = true;
}

void Progress::Done() {
    // Plain lines already end with a newline, so only a drawn bar needs one.
    if (m_drawn) std::fputc('\n', m_out);
    m_drawn = false;
    std::fflush(m_out);
}

}  // namespace VelmoraTools
