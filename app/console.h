#pragma once
// The runner's --console: a Lua prompt on standard input while the game runs. Lines are read on
// a thread of their own; complete chunks run on the main thread between frames, their results
// printed with a readable table dump. Lines starting with ":" are inspection commands.
#include <cstdio>
#include <memory>
#include <string>

namespace Velmora {

class Console {
public:
    // lockstep (--fixed-step) and input from a pipe or file: each gap between frames waits for the
    // next line until the input ends, so a session piped in runs the same at every run.
    explicit Console(bool lockstep, std::FILE* out = stdout);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Runs the next chunk or command typed (main thread, between frames).
    void BetweenFrames();
    // One line as if typed (the reader thread's lines come through here).
    void Feed(const std::string& line);

    struct Shared;

private:
    void Run(const std::string& line);
    void RunChunk();
    // Tells the reader which prompt the next line gets.
    void Prompt() const;

    std::FILE* m_out;
    std::shared_ptr<Shared> m_shared;
    std::string m_chunk;  // lines of an unfinished chunk
    bool m_interactive;
    bool m_lockstep;
};

}  // namespace Velmora
