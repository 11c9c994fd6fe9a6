#pragma once
// A Lua environment: the interpreter with the standard libraries, the bound classes under the
// global "CS", custom module loaders and a per-frame tick.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_error.h"
#include "engine/lua/detail/convert.h"
#include "engine/lua/lua_ref.h"

namespace Engine {

class LuaEnv {
public:
    // The binding layer's name, as log lines print it.
    static constexpr const char* kName = "VelmoraLua";

    // Takes a module name (which it may rewrite, e.g. to the file it read) and returns the
    // chunk's bytes, or nothing to let the next loader try.
    using Loader = std::function<std::optional<std::string>(std::string& moduleName)>;

    LuaEnv();
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    // Closes the state; references held elsewhere become empty. Safe to call twice.
    void Close();
    bool IsOpen() const;

    // Per-frame housekeeping: one incremental garbage-collection step.
    void Tick();

    // Custom loaders run in the order added, before Lua's own searchers.
    void AddLoader(Loader loader);

    // Runs a chunk; returns its results. Errors arrive as LuaError.
    std::vector<LuaValue> DoString(std::string_view code, const std::string& chunkName = "chunk",
                                   const LuaTable& env = LuaTable());
    // Compiles a chunk without running it.
    LuaFunction LoadString(std::string_view code, const std::string& chunkName = "chunk",
                           const LuaTable& env = LuaTable());

    LuaTable Global() const;
    // Room for arraySize sequence elements and hashSize other keys (hints; the table grows).
    LuaTable NewTable(int arraySize = 0, int hashSize = 0) const;
    // Any C++ value as a Lua value (e.g. a bound object for an argument array).
    template <typename T>
    LuaValue MakeValue(const T& value) const {
        lua_State* L = State();
        if (!L) throw ObjectDisposedError("the Lua environment is closed");
        Lua::Detail::StackRestore restore(L);
        Lua::Detail::Convert<Lua::Detail::Bare<T>>::Push(L, value);
        return LuaValue(L, -1);
    }
    // A global table by name, or an empty reference when absent or not a table.
    LuaTable GetTable(const std::string& name) const;

    lua_State* State() const;

private:
    std::shared_ptr<Lua::Detail::EnvCore> core_;
    std::vector<std::unique_ptr<Loader>> loaders_;
};

}  // namespace Engine
