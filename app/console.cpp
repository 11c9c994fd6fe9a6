/*
 * Runs Lua text and inspection commands from standard input inside the running game. A detached
 * reader thread queues lines in Shared; on the main thread BetweenFrames takes them out and passes
 * each to Feed, which runs it, flushes the output and updates the prompt flag. Run answers colon
 * commands at once and appends other text to m_chunk, which RunChunk tries to compile after each
 * line. An empty m_chunk afterwards means the input was dealt with, by success or by error, and
 * BetweenFrames and Prompt go by that.
 */
#include "app/console.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <editline/readline.h>

#include "app/inspection.h"
#include "engine/lua/lua.h"
#include "framework/lua/lua_manager.h"

namespace Velmora {
namespace {

constexpr const char* kHelp = R"(Lua chunks run between frames; an expression's values are printed. Commands:
  :tree         the scene tree (objects, [components])
  :bundles      bundles with their reference counts
  :prototypes   asset prototypes with their reference counts
  :ui           UI contexts and their views, with their states
  :help         this text
)";

// Values as Lua would write them: tables expanded (sorted keys, cycles marked, depth limited).
constexpr const char* kDump = R"lua(
local function key(k)
  if type(k) == "string" and k:match("^[%a_][%w_]*$") then return k end
  return "[" .. (type(k) == "string" and string.format("%q", k) or tostring(k)) .. "]"
end
local function before(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then return ta < tb end
  if ta == "number" or ta == "string" then return a < b end
  return tostring(a) < tostring(b)
end
local function dump(v, indent, seen, depth)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) ~= "table" then return tostring(v) end
  if seen[v] then return "<cycle: " .. tostring(v) .. ">" end
  if depth >= 5 then return "{ ... }" end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  if #keys == 0 then return "{}" end
  table.sort(keys, before)
  seen[v] = true
  local n, lines = rawlen(v), {}
  for i, k in ipairs(keys) do
    if i > 200 then lines[#lines + 1] = indent .. "  ... (" .. (#keys - 200) .. " more)" break end
    local name = (math.type(k) == "integer" and k >= 1 and k <= n) and "" or key(k) .. " = "
    lines[#lines + 1] = indent .. "  " .. name .. dump(rawget(v, k), indent .. "  ", seen, depth + 1)
  end
  seen[v] = nil
  return "{\n" .. table.concat(lines, ",\n") .. "\n" .. indent .. "}"
end
return function(...)
  local out = {}
  for i = 1, select("#", ...) do out[i] = dump((select(i, ...)), "", {}, 0) end
  return table.concat(out, "\t")
end
)lua";

}  // namespace

// The mutex guards lines and ended, and both condition variables wait on it. The continuing flag
// is atomic because the reader looks at it for the prompt after letting go of the mutex.
struct Console::Shared {
    std::mutex mutex;
    std::deque<std::string> lines;
    std::condition_variable taken;        // the main thread ran a line
    std::condition_variable arrived;      // a line came, or the input ended
    bool ended = false;
    std::atomic<bool> continuing{false};  // the next line continues an unfinished chunk
};

// m_interactive is declared before m_lockstep and so is set first, which the last initializer
// relies on.
Console::Console(bool lockstep, std::FILE* out)
    : m_out(out), m_shared(std::make_shared<Shared>()), m_interactive(::isatty(0) == 1), m_lockstep(lockstep && !m_interactive) {
    // The reader blocks on standard input for as long as the process lives; it holds only the
    // shared queue, so it outlives the console harmlessly. On a terminal it edits lines and keeps
    // a history (libedit); otherwise it reads plain lines.
    std::thread([shared = m_shared, interactive = m_interactive] {
        std::string line;
        for (;;) {
            if (interactive) {
                {
                    // The prompt shows whether the last line finished its chunk: wait for it to run.
                    std::unique_lock lock(shared->mutex);
                    shared->taken.wait(lock, [&] { return shared->lines.empty(); });
                }
                char* typed = ::readline(shared->continuing ? ">> " : "> ");
                // readline returns null at the end of input; otherwise the line was allocated with
                // malloc and has to be freed here. An empty line stays out of the history but is
                // still queued.
                if (!typed) break;
                line = typed;
                std::free(typed);
                if (!line.empty()) ::add_history(line.c_str());
            } else if (!std::getline(std::cin, line)) {
                break;
            }
            std::lock_guard lock(shared->mutex);
            shared->lines.push_back(line);
            shared->arrived.notify_all();
        }
        std::lock_guard lock(shared->mutex);
        // Ends a lockstep wait in BetweenFrames, which would otherwise never return once the input
        // has run out.
        shared->ended = true;
        shared->arrived.notify_all();
    }).detach();
    std::fprintf(m_out, "velmora console: Lua chunks run between frames; :help lists the commands\n");
    std::fflush(m_out);
}

Console::~Console() = default;

void Console::Prompt() const { m_shared->continuing = !m_chunk.empty(); }

void Console::BetweenFrames() {
    // One chunk (or command) per gap between frames: lines typed ahead run in the frames after,
    // so each sees what the frames before it did.
    for (;;) {
        std::string line;
        {
            std::unique_lock lock(m_shared->mutex);
            if (m_lockstep) m_shared->arrived.wait(lock, [this] { return !m_shared->lines.empty() || m_shared->ended; });
            // Without lockstep an empty queue ends the turn; an unfinished chunk stays in m_chunk
            // for a later gap.
            if (m_shared->lines.empty()) return;
            line = std::move(m_shared->lines.front());
            m_shared->lines.pop_front();
        }
        Feed(line);
        m_shared->taken.notify_all();
        // An unfinished chunk takes further lines in the same gap, so a three-line block that is
        // already queued runs before the next frame.
        if (m_chunk.empty()) return;
    }
}

void Console::Feed(const std::string& line) {
    Run(line);
    std::fflush(m_out);
    Prompt();
}

void Console::Run(const std::string& line) {
    // Within an unfinished chunk a leading colon is Lua text, not a command.
    if (m_chunk.empty() && !line.empty() && line[0] == ':') {
        // The index of the last character that is not blank serves as the length, since the text
        // starts at 1: in ":tree  " that index is 4, which gives "tree".
        const std::string command = line.substr(1, line.find_last_not_of(" \t\r") );
        std::string text;
        if (command == "tree") text = Inspection::SceneTree();
        else if (command == "bundles") text = Inspection::Bundles();
        else if (command == "prototypes") text = Inspection::Prototypes();
        else if (command == "ui") text = Inspection::UI();
        else if (command == "help") text = kHelp;
        else text = "unknown command :" + command + " (:help lists them)\n";
        std::fputs(text.empty() ? "(none)\n" : text.c_str(), m_out);
        return;
    }
    m_chunk += line + "\n";
    RunChunk();
}

void Console::RunChunk() {
    using GameFramework::LuaRuntimeSystem::LuaManager;
    Engine::LuaEnv* env = LuaManager::HasInstance() ? LuaManager::Instance()->GetLuaEnv() : nullptr;
    if (!env) {
        std::fputs("the game's Lua environment is not up yet\n", m_out);
        // Text typed too early is dropped, so it does not run later together with the next line.
        m_chunk.clear();
        return;
    }
    Engine::LuaFunction chunk;
    try {
        // Tried first with "return" in front: "1 + 1" compiles this way, while "x = 1" fails and
        // is compiled as a statement below. "for i = 1, 3 do" fails both ways, the second time
        // near <eof>, so m_chunk is kept for the next line.
        chunk = env->LoadString("return " + m_chunk, "=console");  // an expression shows its values
    } catch (const Engine::LuaError&) {
        try {
            chunk = env->LoadString(m_chunk, "=console");
        } catch (const Engine::LuaError& e) {
            const std::string message = e.what();
            if (message.find("<eof>") != std::string::npos) return;  // unfinished: more lines follow
            std::fprintf(m_out, "%s\n", message.c_str());
            m_chunk.clear();
            return;
        }
    }
    // Cleared before the call, so an error at run time does not leave the chunk waiting for more
    // lines.
    m_chunk.clear();
    try {
        const auto results = chunk.Call();
        if (results.empty()) return;
        // The dump script returns a function, taken here as its first result; it gets the values
        // in one call and joins their texts with tabs.
        auto dump = env->DoString(kDump, "=console dump").at(0).As<Engine::LuaFunction>();
        const auto text = dump.CallArgs(results);
        std::fprintf(m_out, "%s\n", text.empty() ? "" : text[0].As<std::string>().c_str());
    } catch (const Engine::LuaError& e) {
        std::fprintf(m_out, "%s\n%s\n", e.what(), e.Traceback().c_str());
    } catch (const std::exception& e) {
        std::fprintf(m_out, "%s\n", e.what());
    }
}

}  // namespace Velmora
