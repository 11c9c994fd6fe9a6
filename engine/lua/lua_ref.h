#pragma once
// Lua values held from C++. Each holds a registry reference that stays valid until released,
// copies share it, and releasing after the environment closed is safe (it does nothing).
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/lua/detail/core.h"

namespace Engine {

class LuaValue;

namespace Lua::Detail {
struct RefSlot {
    std::shared_ptr<EnvCore> core;
    int ref = LUA_NOREF;
    RefSlot(std::shared_ptr<EnvCore> c, int r) : core(std::move(c)), ref(r) {}
    ~RefSlot();
    RefSlot(const RefSlot&) = delete;
    RefSlot& operator=(const RefSlot&) = delete;
};
std::shared_ptr<EnvCore> SharedCore(lua_State* L);
}  // namespace Lua::Detail

class LuaRef {
public:
    LuaRef() = default;
    // Takes a reference to the value at idx (the stack is unchanged).
    LuaRef(lua_State* L, int idx);

    // Lua type (LUA_TNIL, LUA_TTABLE, ...); LUA_TNIL when empty or the environment is gone.
    int Type() const;
    bool IsNil() const { return Type() == LUA_TNIL; }
    explicit operator bool() const { return !IsNil(); }
    void Release() { slot_.reset(); }
    // Whether both refer to the same Lua value (raw equality).
    bool RawEquals(const LuaRef& other) const;
    // The address of a table, function, userdata or thread (null for other values): a key for
    // C++ maps of script objects, valid while the value lives.
    const void* Identity() const;

    // The state this value lives in, or null once the environment closed.
    lua_State* State() const { return slot_ && !slot_->core->closing ? slot_->core->L : nullptr; }
    // Pushes the value (nil when empty) onto L, which must belong to the same environment.
    void Push(lua_State* L) const;

protected:
    // The state, or throws when the reference is empty or its environment is gone.
    lua_State* Require(const char* what) const {
        if (slot_ && slot_->core->L && !slot_->core->closing) return slot_->core->L;
        return Unavailable(what);
    }
    [[noreturn]] lua_State* Unavailable(const char* what) const;
    std::shared_ptr<Lua::Detail::RefSlot> slot_;
};

// Any Lua value.
class LuaValue : public LuaRef {
public:
    using LuaRef::LuaRef;
    template <typename T> bool Is() const;
    template <typename T> T As() const;  // throws InvalidCastError when it does not convert
    std::string TypeName() const;
    // A Lua integer (not a float, even one with an integral value).
    bool IsInteger() const;
};

class LuaFunction;

class LuaTable : public LuaRef {
public:
    using LuaRef::LuaRef;
    // Reads honour metamethods (a peer table may inherit through __index).
    template <typename T = LuaValue, typename K> T Get(const K& key) const;
    template <typename K, typename V> void Set(const K& key, const V& value) const;
    template <typename K> LuaTable GetTable(const K& key) const { return Get<LuaTable>(key); }
    template <typename K> LuaFunction GetFunction(const K& key) const;
    int64_t Length() const;  // raw length
    // Raw traversal in lua_next order; fn(key, value).
    template <typename Fn> void ForEach(Fn&& fn) const;
};

class LuaFunction : public LuaRef {
public:
    using LuaRef::LuaRef;
    // Calls with any arguments and returns every result.
    template <typename... Args> std::vector<LuaValue> Call(const Args&... args) const;
    // Calls with an argument array.
    std::vector<LuaValue> CallArgs(std::span<const LuaValue> args) const;
    // Calls and converts the first result (R = void ignores results).
    template <typename R = void, typename... Args> R Invoke(const Args&... args) const;
};

}  // namespace Engine
