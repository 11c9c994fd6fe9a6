#pragma once
// Input scripts: JSON lines of raw input events, each due at a frame or at a time (seconds of
// unscaled time), positions in pixels or screen fractions (docs/input-script.md). The headless
// runner replays one with --input; --record-input writes what a session fed in the same form.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace Engine {

class InputScript {
public:
    struct Entry {
        std::optional<int64_t> frame;
        std::optional<double> time;
        InputEvent event;
        bool fractions = false;  // event.position is a fraction of the screen
        int line = 0;
    };

    // Throws FormatError "<name> line <n>: <what is wrong>" for the first bad line.
    static InputScript Parse(std::string_view text, const std::string& name);
    // Reads and parses a file; throws FileNotFoundError / IOError / FormatError.
    static InputScript Load(const std::string& path);

    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// The script line of one event at a frame.
std::string FormatInputLine(int64_t frame, const InputEvent& event);

// Writes events as script lines to a file, one line per event, flushed every frame.
class InputRecorder {
public:
    explicit InputRecorder(const std::string& path);  // throws IOError
    void Write(int64_t frame, const InputEvent& event);
    void Flush();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::ofstream m_out;
};

}  // namespace Engine
