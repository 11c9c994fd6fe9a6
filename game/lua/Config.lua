-- Configuration tables through LuaCfgUtils: the four fill functions decide how the game's own
-- tables are built. Simple values are copied; complex ones stay handles until dumped.
local Config = {}
local U = CS.GameFramework.ConfigureSystem.LuaCfgUtils

local function simple(self, key, value) self[key] = value end
local function handle(self, key, value) self[key] = value end

-- Every member of a record, with arrays, sub-tables and objects turned into plain tables.
local function dumpDeep(h)
    local out = {}
    U.luaDumpConfigure(h, out, simple,
        function(self, key, arr) self[key] = dumpDeep(arr) end,
        function(self, key, tbl) self[key] = dumpDeep(tbl) end,
        function(self, key, obj) self[key] = obj and dumpDeep(obj) or nil end)
    out.__isDumped = nil
    return out
end

function Config.Get(name)
    local root = {}
    U.luaGetConfigure(U.configureRoot(), root, name, simple, handle, handle, handle)
    return root[name]
end

function Config.Record(name, key)
    local records = {}
    U.luaGetConfigure(Config.Get(name), records, key, simple, handle, handle, handle)
    return records[key] and dumpDeep(records[key]) or nil
end

-- One member of one record, through the handles' own methods.
function Config.Member(name, key, member)
    local records, out = {}, {}
    Config.Get(name):luaGetConfigure(records, key, handle)
    if records[key] == nil then return nil end
    records[key]:luaGetConfigure(out, member, simple, handle, handle, handle)
    return out[member]
end

return Config
