/*
 * Runs the life of a Lua state and of the handles C++ keeps to its values. The constructor ties
 * the state to a shared core before the bindings go in, and Close takes them apart in a fixed
 * order. A non-nil LuaRef holds a registry reference together with a share of the core, so it may
 * outlive the environment and finds out through the core that the state is gone. Errors change
 * form at the border: failed Lua calls become LuaError, while a loader's C++ exception is stored
 * and raised again as a Lua error.
 */
#include "engine/lua/lua_env.h"

#include "engine/lua/detail/dispatch.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_engine.h"
#include "engine/lua/lua_pool.h"
#include "engine/lua/lua_type.h"

namespace Engine {
namespace Lua::Detail {
namespace {

// The environment's own share of its core: a reference taken while the state is open copies it
// (LuaEnv neither moves nor outlives an open state).
struct CoreWithSelf : EnvCore {
    const std::shared_ptr<EnvCore>* owner = nullptr;
};

// The traceback of the last error caught by ProtectedCall; kept in the registry.
const char kTracebackKey = 0;

}  // namespace

// Runs at the point of the error, before the stack unwinds, which is the only time a traceback can
// be taken. Only the message can be returned, so the traceback travels through the registry to
// ThrowCallError.
int MessageHandler(lua_State* L) {
    if (const char* msg = lua_tostring(L, 1)) {
        lua_pushstring(L, msg);
    } else if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
        // the error object's own text
    } else {
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler out of the trace. lua_rawsetp pops the trace, so the message is
    // on top again for the return.
    luaL_traceback(L, L, nullptr, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
    return 1;
}

namespace {

std::string StringAt(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return s ? std::string(s, n) : std::string();
}

// Asks one loader for a module; 1 found (name and bytes in the core's scratch), 0 not, -1 error.
int RunLoader(lua_State* L, LuaEnv::Loader& loader, const char* requested) noexcept {
    EnvCore* core = CoreOf(L);
    try {
        core->scratchName = requested;
        auto bytes = loader(core->scratchName);
        if (!bytes) return 0;
        core->scratchBytes = std::move(*bytes);
        return 1;
    } catch (...) {
        StoreCurrentException(L);
        return -1;
    }
}

// package.searchers entry for one custom loader.
int SearcherEntry(lua_State* L) {
    auto* loader = static_cast<LuaEnv::Loader*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* requested = lua_tostring(L, 1);
    if (!requested) return 0;
    const int rc = RunLoader(L, *loader, requested);
    if (rc < 0) return RaiseStored(L);
    if (rc == 0) {
        // A string result tells require that this searcher found nothing: it goes on to the next
        // one and adds the text to its final error.
        lua_pushfstring(L, "no custom loader file for '%s'", requested);
        return 1;
    }
    EnvCore* core = CoreOf(L);
    lua_pushlstring(L, core->scratchName.data(), core->scratchName.size());
    const int nameIdx = lua_gettop(L);
    // The @ marks the chunk name as a file name, so messages show it as a path. Mode "t" on the
    // next line accepts source text and refuses precompiled chunks.
    lua_pushfstring(L, "@%s", lua_tostring(L, nameIdx));
    if (luaL_loadbufferx(L, core->scratchBytes.data(), core->scratchBytes.size(), lua_tostring(L, -1), "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from custom loader:\n\t%s", requested, lua_tostring(L, -1));
    core->scratchBytes.clear();
    // The stack now ends with the compiled chunk and the name. Require calls the chunk with the
    // module name and this second value.
    lua_pushvalue(L, nameIdx);
    return 2;
}

}  // namespace

RefSlot::~RefSlot() {
    // When the state is closing or closed its registry goes with it, so there is nothing to give
    // back. The closing flag covers slots destroyed by finalizers while lua_close is still running
    // and L is not yet null.
    if (core->L && !core->closing && ref != LUA_NOREF && ref != LUA_REFNIL) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
}

// The cast holds because the LuaEnv constructor stores a CoreWithSelf in the extra space. Copying
// the owner joins the existing count; a shared_ptr made from the raw pointer would start a second
// one and delete the core twice.
std::shared_ptr<EnvCore> SharedCore(lua_State* L) { return *static_cast<CoreWithSelf*>(CoreOf(L))->owner; }

// Called from a coroutine this gives the main thread, which lasts as long as the environment,
// whereas a coroutine can be collected. New threads inherit the main thread's extra space, so
// CoreOf works from them too.
lua_State* MainState(lua_State* L) { return CoreOf(L)->L; }

void ProtectedCall(lua_State* L, int nargs, int nresults) {
    // The handler goes directly below the function. With the function at 1 and two arguments, top
    // is 3 and fn is 1: the handler takes slot 1 and the function moves to 2. Removing the handler
    // afterwards shifts the results down to where the function was.
    const int fn = lua_gettop(L) - nargs;
    lua_pushcfunction(L, MessageHandler);
    lua_insert(L, fn);
    CallWithHandler(L, fn, nargs, nresults);
    lua_remove(L, fn);
}

void ThrowCallError(lua_State* L, int handler, int rc) {
    // A handler index that isn't positive means the handler lies just below the error message. The
    // stack is then cut to below the handler, so the caller finds neither function nor arguments
    // left.
    const int fn = handler > 0 ? handler : lua_gettop(L) - 1;
    std::string message = StringAt(L, -1), traceback;
    // Other codes, such as running out of memory, don't run the message handler, so no traceback
    // belongs to them. Clearing the entry keeps it from being attached to a later error.
    if (rc == LUA_ERRRUN || rc == LUA_ERRERR) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
        traceback = StringAt(L, -1);
        lua_pushnil(L);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
    }
    lua_settop(L, fn - 1);
    throw LuaError(message, traceback);
}

namespace {
int GetTableEntry(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
}  // namespace

void PushTableGet(lua_State* L, int tableIdx) {
    // [table, key] at tableIdx: a metamethod may run, so the read is protected.
    lua_pushcfunction(L, GetTableEntry);
    // The table must be at tableIdx with the key right above it on top. The function slides under
    // both and they become its arguments, so the value ends up at tableIdx in their place.
    lua_insert(L, tableIdx);
    ProtectedCall(L, 2, 1);
}

void RawTableSet(lua_State* L, int tableIdx) {
    if (lua_type(L, tableIdx) != LUA_TTABLE) throw InvalidOperationError("LuaTable.Set on a " + DescribeValue(L, tableIdx));
    // lua_rawset raises a Lua error for nil and NaN keys, and outside a protected call that would
    // end the process. Both are therefore turned into C++ exceptions first; NaN is recognised as
    // the number that differs from itself.
    if (lua_isnil(L, -2)) throw ArgumentNullError("LuaTable.Set with a nil key");
    if (lua_type(L, -2) == LUA_TNUMBER && !lua_isinteger(L, -2) && lua_tonumber(L, -2) != lua_tonumber(L, -2))
        throw ArgumentError("LuaTable.Set with a NaN key");
    lua_rawset(L, tableIdx);
}

}  // namespace Lua::Detail

using Lua::Detail::CoreOf;

LuaRef::LuaRef(lua_State* L, int idx) {
    // Nil takes no registry slot: the reference stays empty, which the other methods treat as nil.
    if (lua_isnoneornil(L, idx)) return;
    lua_pushvalue(L, idx);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    slot_ = Lua::MakePooled<Lua::Detail::RefSlot>(Lua::Detail::SharedCore(L), ref);
}

int LuaRef::Type() const {
    lua_State* L = State();
    if (!L) return LUA_TNIL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

// Works with whichever side still has an open state. Two references without one are equal, as both
// stand for nil, and an empty one differs from a live value.
bool LuaRef::RawEquals(const LuaRef& other) const {
    lua_State* L = State() ? State() : other.State();
    if (!L) return true;
    Push(L);
    other.Push(L);
    const bool eq = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return eq;
}

const void* LuaRef::Identity() const {
    lua_State* L = State();
    if (!L) return nullptr;
    Push(L);
    const int t = lua_type(L, -1);
    // Strings, numbers and light userdata have no object identity here and give null.
    const void* p = t == LUA_TTABLE || t == LUA_TFUNCTION || t == LUA_TUSERDATA || t == LUA_TTHREAD ? lua_topointer(L, -1) : nullptr;
    lua_pop(L, 1);
    return p;
}

// L may be any coroutine of the environment, since they share one registry.
void LuaRef::Push(lua_State* L) const {
    if (!slot_ || !State()) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
}

lua_State* LuaRef::Unavailable(const char* what) const {
    if (!slot_) throw NullReferenceError(std::string(what) + " on a nil Lua value");
    throw ObjectDisposedError(std::string(what) + ": the Lua environment is closed");
}

bool LuaValue::IsInteger() const {
    lua_State* L = State();
    if (!L) return false;
    Push(L);
    const bool integer = lua_isinteger(L, -1);
    lua_pop(L, 1);
    return integer;
}

std::string LuaValue::TypeName() const {
    lua_State* L = State();
    if (!L) return "nil";
    Push(L);
    std::string s = Lua::Detail::DescribeValue(L, -1);
    lua_pop(L, 1);
    return s;
}

int64_t LuaTable::Length() const {
    lua_State* L = Require("LuaTable.Length");
    Push(L);
    // Counts without the __len metamethod, so no script code can run or fail here. Anything but a
    // table has length 0.
    const int64_t n = lua_type(L, -1) == LUA_TTABLE ? static_cast<int64_t>(lua_rawlen(L, -1)) : 0;
    lua_pop(L, 1);
    return n;
}

std::vector<LuaValue> LuaFunction::CallArgs(std::span<const LuaValue> args) const {
    lua_State* L = Require("LuaFunction.CallArgs");
    // The extra four slots leave room for the function, the message handler and temporary pushes.
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 4)) throw InvalidOperationError("too many arguments");
    const int top = lua_gettop(L);
    Push(L);
    for (auto& a : args) a.Push(L);
    Lua::Detail::ProtectedCall(L, static_cast<int>(args.size()), LUA_MULTRET);
    std::vector<LuaValue> results;
    // LUA_MULTRET leaves an unknown number of results, so they are found as everything above the
    // old top.
    for (int i = top + 1; i <= lua_gettop(L); ++i) results.emplace_back(L, i);
    lua_settop(L, top);
    return results;
}

LuaEnv::LuaEnv() {
    auto core = std::make_shared<Lua::Detail::CoreWithSelf>();
    core->owner = &core_;
    core_ = core;
    Lua::BindTypeRef();
    Lua::BindEngineCore();
    lua_State* L = luaL_newstate();
    if (!L) throw InvalidOperationError("cannot create a Lua state: out of memory");
    // The core must be reachable from the state before InstallBindings, because bound code finds
    // it through CoreOf.
    core_->L = L;
    *static_cast<Lua::Detail::EnvCore**>(lua_getextraspace(L)) = core_.get();
    luaL_openlibs(L);
    // Scripts come only from the loaders the host adds (the game's bundles): Lua's own search of
    // files and C modules (the working directory, LUA_PATH, LUA_CPATH) and its library loader go.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    // Going down from the end removes entries without leaving a gap: four searchers are cleared as
    // 4, 3, 2.
    for (auto i = static_cast<lua_Integer>(lua_rawlen(L, -1)); i >= 2; --i) {  // [1] is package.preload
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 1);
    for (const char* field : {"path", "cpath"}) {
        lua_pushliteral(L, "");
        lua_setfield(L, -2, field);
    }
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_settop(L, 0);
    Lua::Detail::InstallBindings(L);
    lua_settop(L, 0);
}

LuaEnv::~LuaEnv() { Close(); }

void LuaEnv::Close() {
    if (!core_->L) return;
    // The order matters. Finalizers run inside lua_close and may drop references, so closing is
    // set first. The loaders are freed last because the searcher closures hold raw pointers to
    // them.
    core_->closing = true;
    lua_close(core_->L);
    core_->L = nullptr;
    loaders_.clear();
}

bool LuaEnv::IsOpen() const { return core_->L != nullptr; }

lua_State* LuaEnv::State() const { return core_->L; }

void LuaEnv::Tick() {
    if (core_->L) lua_gc(core_->L, LUA_GCSTEP, 0);
}

static lua_State* OpenState(lua_State* L) {
    if (!L) throw ObjectDisposedError("the Lua environment is closed");
    return L;
}

void LuaEnv::AddLoader(Loader loader) {
    lua_State* L = OpenState(core_->L);
    // Each loader has its own allocation, so the address given to its closure stays valid when the
    // vector grows.
    loaders_.push_back(std::make_unique<Loader>(std::move(loader)));
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_settop(L, top);
        throw InvalidOperationError("package.searchers is missing");
    }
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    const auto at = static_cast<lua_Integer>(loaders_.size());  // after the custom loaders added before
    // Entries move up from the end so none is overwritten. With only package.preload present, the
    // first loader takes 1 and preload moves to 2; the second takes 2 and preload moves to 3.
    // Custom loaders thus run in the order added, ahead of preload.
    for (lua_Integer i = n; i >= at; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushlightuserdata(L, loaders_.back().get());
    lua_pushcclosure(L, Lua::Detail::SearcherEntry, 1);
    lua_rawseti(L, -2, at);
    lua_settop(L, top);
}

LuaFunction LuaEnv::LoadString(std::string_view code, const std::string& chunkName, const LuaTable& env) {
    lua_State* L = OpenState(core_->L);
    const int top = lua_gettop(L);
    if (luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) {
        std::string message = Lua::Detail::StringAt(L, -1);
        lua_settop(L, top);
        // The traceback is empty because compiling failed and no code ran.
        throw LuaError(message, "");
    }
    if (!env.IsNil()) {
        env.Push(L);
        // The first upvalue of a freshly loaded chunk is _ENV, so its global names now resolve in
        // the given table. Without one the chunk keeps the real globals.
        lua_setupvalue(L, -2, 1);
    }
    LuaFunction fn(L, -1);
    lua_settop(L, top);
    return fn;
}

std::vector<LuaValue> LuaEnv::DoString(std::string_view code, const std::string& chunkName, const LuaTable& env) {
    return LoadString(code, chunkName, env).Call();
}

LuaTable LuaEnv::Global() const {
    lua_State* L = OpenState(core_->L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    LuaTable t(L, -1);
    lua_pop(L, 1);
    return t;
}

LuaTable LuaEnv::NewTable(int arraySize, int hashSize) const {
    lua_State* L = OpenState(core_->L);
    lua_createtable(L, arraySize, hashSize);
    LuaTable t(L, -1);
    lua_pop(L, 1);
    return t;
}

LuaTable LuaEnv::GetTable(const std::string& name) const {
    lua_State* L = OpenState(core_->L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, name.data(), name.size());
    // A raw read keeps a metatable on the globals from running code, or raising an error, outside
    // a protected call. A missing name or a value that isn't a table gives an empty LuaTable.
    lua_rawget(L, -2);
    LuaTable t = lua_type(L, -1) == LUA_TTABLE ? LuaTable(L, -1) : LuaTable();
    lua_pop(L, 2);
    return t;
}

}  // namespace Engine
