#pragma once
// Live reload of a script module (a watched source tree): the changed chunk runs again as its
// module, and the new code is patched into the live tables so that everything holding them sees
// it while their data stays. See docs/writing-a-game.md, "Live reload", for the contract.
#include <string>

#include "engine/lua/lua_env.h"

namespace GameFramework::LuaRuntimeSystem {

class ScriptReload {
public:
    explicit ScriptReload(Engine::LuaEnv& env);

    // Runs the compiled chunk as module `moduleName` and patches it into the live module, the
    // globals it replaced and the tables it reaches. Returns the Lua error with its traceback, or
    // "" on success; on an error the globals the chunk replaced are put back.
    std::string Run(const Engine::LuaFunction& chunk, const std::string& moduleName, const std::string& sourcePath);
    // Patches `fresh` into `live` in place: functions swapped (their upvalues joined to the old
    // ones of the same name), fields the live table has kept, new fields added.
    void Patch(const Engine::LuaTable& live, const Engine::LuaTable& fresh);
    // Whether the last Run (or Patch) patched this table.
    bool Patched(const Engine::LuaTable& table) const;

private:
    Engine::LuaTable m_helper;
};

}  // namespace GameFramework::LuaRuntimeSystem
