/*
 * Merges a rerun Lua chunk into the tables that are already live, by way of a helper written in
 * Lua. A run notes the globals first and puts them back if the chunk fails; otherwise it merges
 * replaced global tables and the module's result into the old ones. In a merge, functions are
 * replaced, tables present on both sides are merged in turn, and other values are taken over only
 * where the live table has none. The C++ methods just fetch the helper's functions by name and
 * call them.
 */
#include "framework/lua/script_reload.h"

namespace GameFramework::LuaRuntimeSystem {
namespace {

// Same-named upvalues are joined, so that new code works on the old state (module locals,
// contexts, views); local helper functions are new code whose own upvalues are joined in turn.
constexpr const char* kHelper = R"lua(
local patched = setmetatable({}, { __mode = "k" })
local patchTable

local function upvalues(f)
  local byName, i = {}, 1
  while true do
    local name, value = debug.getupvalue(f, i)
    if not name then return byName end
    byName[name] = { i, value }
    i = i + 1
  end
end

local function joinFunction(old, new, seen)
  if old == new or seen[new] then return end
  seen[new] = true
  local olds, i = upvalues(old), 1
  while true do
    local name, value = debug.getupvalue(new, i)
    if not name then return end
    local o = olds[name]
    if o then
      local ov = o[2]
      if type(value) == "function" and type(ov) == "function" then
        joinFunction(ov, value, seen)
      else
        if type(value) == "table" and type(ov) == "table" then patchTable(ov, value, seen) end
        debug.upvaluejoin(new, i, old, o[1])
      end
    end
    i = i + 1
  end
end

patchTable = function(old, new, seen)
  if old == new or seen[old] then return end
  seen[old] = true
  patched[old] = true
  for k, v in pairs(new) do
    local ov = rawget(old, k)
    if type(v) == "function" then
      if type(ov) == "function" then joinFunction(ov, v, seen) end
      rawset(old, k, v)
    elseif type(v) == "table" and type(ov) == "table" then
      patchTable(ov, v, seen)
    elseif ov == nil then
      rawset(old, k, v)
    end
  end
end

local helper = {}

function helper.patch(old, new)
  patched = setmetatable({}, { __mode = "k" })
  patchTable(old, new, {})
end

function helper.patched(t) return patched[t] == true end

function helper.run(chunk, moduleName, sourcePath)
  patched = setmetatable({}, { __mode = "k" })
  local before = {}
  for k, v in pairs(_G) do before[k] = v end
  local ok, result = xpcall(chunk, debug.traceback, moduleName, sourcePath)
  if not ok then
    for k, v in pairs(before) do
      if rawget(_G, k) ~= v then rawset(_G, k, v) end
    end
    return tostring(result)
  end
  local seen = {}
  for k, v in pairs(before) do
    local now = rawget(_G, k)
    if now ~= v and type(v) == "table" and type(now) == "table" then
      patchTable(v, now, seen)
      rawset(_G, k, v)
    end
  end
  local old = package.loaded[moduleName]
  if type(old) == "table" and type(result) == "table" then
    patchTable(old, result, seen)
  elseif result ~= nil then
    package.loaded[moduleName] = result
  end
  local live = package.loaded[moduleName]
  if type(live) == "table" and type(rawget(live, "OnReload")) == "function" then
    local hookOk, err = xpcall(live.OnReload, debug.traceback, live)
    if not hookOk then return tostring(err) end
  end
  return ""
end

return helper
)lua";

}  // namespace

// Runs the helper chunk once and keeps the table it returns. The = in the chunk name makes Lua
// show the name as it stands in tracebacks. The set of patched tables is local to that chunk, so
// each ScriptReload has its own.
ScriptReload::ScriptReload(Engine::LuaEnv& env) {
    m_helper = env.DoString(kHelper, "=VelmoraReload").at(0).As<Engine::LuaTable>();
}

// Module name and source path reach the chunk as its arguments. Example of the merge: a live {
// count = 5 } and a fresh { count = 0, max = 9 } leave { count = 5, max = 9 }. If the live module
// has an OnReload function, it is called last with the module as self, and an error in it is
// returned as well.
std::string ScriptReload::Run(const Engine::LuaFunction& chunk, const std::string& moduleName, const std::string& sourcePath) {
    return m_helper.GetFunction("run").Invoke<std::string>(chunk, moduleName, sourcePath);
}

// A live table is merged at most once per call, so tables that refer to each other in a cycle do
// not make the walk endless.
void ScriptReload::Patch(const Engine::LuaTable& live, const Engine::LuaTable& fresh) {
    m_helper.GetFunction("patch").Invoke(live, fresh);
}

// Goes by identity and counts each live table the merge walked through, even one in which no value
// changed.
bool ScriptReload::Patched(const Engine::LuaTable& table) const { return m_helper.GetFunction("patched").Invoke<bool>(table); }

}  // namespace GameFramework::LuaRuntimeSystem
