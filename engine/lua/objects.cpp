// Userdata boxes, class metatables, the CS namespace and the C entry points of bound members.
// Entry points are plain C-style frames: the C++ work runs inside Guard (which catches every
// exception and lets every destructor run), and only then is the Lua error raised.
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/lua/detail/dispatch.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_type.h"

namespace Engine::Lua::Detail {
namespace {

// Key under which a metatable keeps its ClassInfo as light userdata; ClassOfTable reads it to
// recognise a class table.
constexpr const char* kClassKey = "__velmora_class";

// Distance from the start of a userdata to the value stored behind its Box, rounded up so that the
// value is fully aligned: with an alignment of 16, a Box of 72 bytes gives 80.
size_t ValueOffset() {
    constexpr size_t a = alignof(std::max_align_t);
    return (sizeof(Box) + a - 1) / a * a;
}

// An empty member name stands for the constructor, which is how ClassCall passes it; the label is
// then the class name alone.
std::string Label(const ClassInfo* cls, const std::string& member) {
    return member.empty() ? cls->fullName : cls->fullName + "." + member;
}

std::string Signatures(const std::vector<std::unique_ptr<Callable>>& overloads, const std::string& shown) {
    std::string s;
    for (auto& o : overloads) {
        if (!s.empty()) s += " | ";
        s += o->sig.Describe(shown);
    }
    return s;
}

// Picks the overload for the arguments on the stack and calls it; errors name the member.
int Dispatch(lua_State* L, const std::vector<std::unique_ptr<Callable>>& overloads, const ClassInfo* cls,
             const std::string& member) {
    const Callable* chosen = nullptr;
    // A lone overload is called without scoring, so that a wrong argument is reported by its
    // position instead of as a general "no overload takes" error.
    if (overloads.size() == 1) {
        chosen = overloads.front().get();
    } else {
        int best = -1;
        for (auto& o : overloads) {
            const int s = o->Score(L);
            // The comparison is strict, so among equal scores the overload registered first wins,
            // and a score of 0 still qualifies because best starts at -1.
            if (s > best) {
                best = s;
                chosen = o.get();
            }
        }
        if (!chosen) {
            std::string got;
            // For methods, stack slot 1 is self and is left out of the list: obj:F(1, "a") is
            // reported as (integer, string).
            const int first = overloads.empty() || !overloads.front()->isMethod ? 1 : 2;
            for (int i = first; i <= lua_gettop(L); ++i) got += (got.empty() ? "" : ", ") + DescribeValue(L, i);
            throw ArgumentError(fmt::format("{}: no overload takes ({}); expected {}", Label(cls, member), got,
                                            Signatures(overloads, member.empty() ? cls->name : member)));
        }
    }
    try {
        return chosen->Call(L);
    } catch (const ArgTypeError& e) {
        // Errors carry stack positions, while scripts count arguments without self: for a method,
        // index 3 is reported as "argument #2" and index 1 as "self".
        const int shift = chosen->isMethod ? 1 : 0;
        std::string where = e.Index() == 1 && shift ? std::string("self") : fmt::format("argument #{}", e.Index() - shift);
        std::string hint = e.Index() == 1 && shift ? " (call methods with ':')" : "";
        throw ArgumentError(fmt::format("{}: {} expected {}, got {}{}; expected {}", Label(cls, member), where,
                                        e.Expected(), e.Got(), hint,
                                        chosen->sig.Describe(member.empty() ? cls->name : member)));
    } catch (const ObjectDisposedError& e) {
        throw ObjectDisposedError(fmt::format("{}: {}", Label(cls, member), e.what()));
    } catch (const ArgCountError& e) {
        throw ArgumentError(fmt::format("{}: {}; expected {}", Label(cls, member), e.what(),
                                        chosen->sig.Describe(member.empty() ? cls->name : member)));
    }
}

// A result of -1 means that the error text is stored and the caller must pass it on with
// RaiseStored once this frame has returned. The body's own result must therefore be 0 or more.
template <typename Body>
int Guard(lua_State* L, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        StoreCurrentException(L);
        return -1;
    }
}

const Member* UpMember(lua_State* L) { return static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1))); }
const ClassInfo* UpClass(lua_State* L, int up) {
    return static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(up)));
}

// ---- instance members

int MethodEntry(lua_State* L) {
    // Static functions come through here too, since AddMembers wraps both kinds in this closure;
    // the Member in upvalue 1 tells which overloads to try.
    const Member* m = UpMember(L);
    const int n = Guard(L, [&] { return Dispatch(L, m->overloads, m->owner, m->name); });
    return n >= 0 ? n : RaiseStored(L);
}

// Expects the stack trimmed to what the getter takes: self alone for an instance property, nothing
// for a static one. On failure it returns -1 and leaves the raising to the caller.
int CallGetter(lua_State* L, const Member* m) {
    const int n = Guard(L, [&] {
        try {
            return m->getter->Call(L);
        } catch (const ArgTypeError& e) {
            throw ArgumentError(fmt::format("{}: self expected {}, got {}", Label(m->owner, m->name), e.Expected(), e.Got()));
        } catch (const ObjectDisposedError& e) {
            throw ObjectDisposedError(fmt::format("{}: {}", Label(m->owner, m->name), e.what()));
        }
    });
    return n;
}

int CallSetter(lua_State* L, const Member* m) {
    return Guard(L, [&] {
        try {
            return m->setter->Call(L);
        } catch (const ArgTypeError& e) {
            // Index 1 is self only for an instance setter; a static setter has its value there, so
            // the position alone does not decide the wording.
            const bool self = e.Index() == 1 && m->setter->isMethod;
            throw ArgumentError(fmt::format("{}: {} expected {}, got {}", Label(m->owner, m->name),
                                            self ? "self" : "value", e.Expected(), e.Got()));
        } catch (const ObjectDisposedError& e) {
            throw ObjectDisposedError(fmt::format("{}: {}", Label(m->owner, m->name), e.what()));
        }
    });
}

// The key must still be at keyIdx. Guard's result can be ignored, because errorText holds a
// message whether the formatting succeeds or throws.
int MissingMember(lua_State* L, const ClassInfo* cls, int keyIdx, const char* what) {
    CoreOf(L)->errorText.clear();
    Guard(L, [&] {
        // The type is tested first because lua_tostring would also accept a number and convert it
        // in place; obj[5] is reported as a member "of type integer".
        const char* key = lua_type(L, keyIdx) == LUA_TSTRING ? lua_tostring(L, keyIdx) : nullptr;
        CoreOf(L)->errorText = key ? fmt::format("{} has no {} '{}'", cls->fullName, what, key)
                                   : fmt::format("{} has no {} of type {}", cls->fullName, what, DescribeValue(L, keyIdx));
        return 0;
    });
    return RaiseStored(L);
}

// Depth-first search for the class whose run-time handlers apply: the class itself comes before
// its bases, and the bases go in their listed order.
const ClassInfo* FindDynamic(const ClassInfo* cls) {
    if (cls->dynamicGet) return cls;
    for (auto& b : cls->bases)
        if (const ClassInfo* d = FindDynamic(b.base)) return d;
    return nullptr;
}

// Members resolved at run time: 1 handled, 0 no such member, -1 failed (message stored).
int DynamicMember(lua_State* L, const ClassInfo* cls, bool set) {
    // Run-time members have string names; with another key type, the caller falls through to its
    // missing-member error.
    const ClassInfo* d = lua_type(L, 2) == LUA_TSTRING ? FindDynamic(cls) : nullptr;
    Box* box = ToBox(L, 1);
    if (!d || !box) return 0;
    const char* key = lua_tostring(L, 2);
    return Guard(L, [&] {
        try {
            // A successful dynamicGet must leave its result on top of the stack, since IndexEntry
            // then returns one value from there. The key pointer stays valid because the string
            // remains at index 2.
            return (set ? d->dynamicSet(L, *box, key) : d->dynamicGet(L, *box, key)) ? 1 : 0;
        } catch (const ObjectDisposedError& e) {
            throw ObjectDisposedError(fmt::format("{}: {}", Label(cls, key), e.what()));
        }
    });
}

// Bases count as well, because AddMembers copies their members into the derived class's table,
// where a property needs IndexEntry to run its getter.
bool HasProperties(const ClassInfo* cls) {
    for (auto& m : cls->members)
        if (m->kind == MemberKind::Property) return true;
    for (auto& b : cls->bases)
        if (HasProperties(b.base)) return true;
    return false;
}

// __index of a methods-only member table: (members, key).
int MethodTableMiss(lua_State* L) { return MissingMember(L, UpClass(L, 1), 2, "member"); }

// __index(obj, key): upvalue 1 the member table, 2 the class.
int IndexEntry(lua_State* L) {
    lua_pushvalue(L, 2);
    // The type of the entry tells what it is: a function is a ready method closure, light userdata
    // is a property's Member, and nil leaves the run-time handlers to try.
    const int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TFUNCTION) return 1;
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* m = static_cast<const Member*>(lua_touserdata(L, -1));
        lua_settop(L, 1);
        const int n = CallGetter(L, m);
        return n >= 0 ? n : RaiseStored(L);
    }
    // Drops the nil from the lookup, so that the handler sees exactly (obj, key).
    lua_settop(L, 2);
    const int d = DynamicMember(L, UpClass(L, 2), false);
    if (d > 0) return 1;
    if (d < 0) return RaiseStored(L);
    return MissingMember(L, UpClass(L, 2), 2, "member");
}

// __newindex(obj, key, value)
int NewIndexEntry(lua_State* L) {
    lua_pushvalue(L, 2);
    // The lookup is raw because the member table of a methods-only class has an __index that
    // raises an error on a missing key.
    const int t = lua_rawget(L, lua_upvalueindex(1));
    const ClassInfo* cls = UpClass(L, 2);
    if (t == LUA_TLIGHTUSERDATA) {
        const auto* m = static_cast<const Member*>(lua_touserdata(L, -1));
        if (!m->setter) {
            CoreOf(L)->errorText = "InvalidOperationError: " + Label(m->owner, m->name) + " is read-only";
            return RaiseStored(L);
        }
        // Drops the Member entry and then the key, turning (obj, key, value) into the (self,
        // value) that the setter expects.
        lua_settop(L, 3);
        lua_remove(L, 2);
        const int n = CallSetter(L, m);
        return n >= 0 ? 0 : RaiseStored(L);
    }
    if (t == LUA_TFUNCTION) {
        CoreOf(L)->errorText.clear();
        Guard(L, [&] {
            CoreOf(L)->errorText = "InvalidOperationError: cannot assign to method " + Label(cls, lua_tostring(L, 2));
            return 0;
        });
        return RaiseStored(L);
    }
    // Removes the failed lookup's nil, so that dynamicSet finds the new value at index 3 and on
    // top of the stack.
    lua_settop(L, 3);
    const int d = DynamicMember(L, cls, true);
    if (d > 0) return 0;
    if (d < 0) return RaiseStored(L);
    return MissingMember(L, cls, 2, "member");
}

int GcEntry(lua_State* L) {
    if (Box* box = ToBox(L, 1)) {
        // Unmarked first: a finalized userdata that a script resurrects is no longer ours.
        box->magic = nullptr;
        // Only a Value box holds its object inside the userdata and must destroy it here. For the
        // other kinds, destroying the Box releases its owner or handle, and Lua frees the memory
        // itself afterwards.
        if (box->kind == BoxKind::Value && box->cls->destroyValue) box->cls->destroyValue(box->ptr);
        box->~Box();
    }
    return 0;
}

int EqEntry(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    bool eq = false;
    if (a && b) {
        // Two values are equal when they share a class and its equalValues agrees; without that
        // function, separate copies are unequal. Other boxes compare by address, and the alive
        // test keeps a destroyed object's box apart from a new object at the same address.
        if (a->kind == BoxKind::Value && b->kind == BoxKind::Value)
            eq = a->cls == b->cls && a->cls->equalValues && a->cls->equalValues(a->ptr, b->ptr);
        else
            eq = a->ptr == b->ptr && IsAlive(*a) == IsAlive(*b);
    }
    lua_pushboolean(L, eq);
    return 1;
}

int ToStringEntry(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (!box) return 0;
    const int n = Guard(L, [&] {
        std::string s;
        // The alive test comes first because toString and objectName read the object through its
        // pointer.
        if (!IsAlive(*box)) s = "null (destroyed " + box->cls->fullName + ")";
        else if (box->cls->toString) s = box->cls->toString(box->ptr);
        else if (box->cls->objectName) s = box->cls->objectName(box->ptr) + " (" + box->cls->fullName + ")";
        else s = fmt::format("{}: {}", box->cls->fullName, box->ptr);
        // The text travels through errorText, which outlives this frame: lua_pushlstring can raise
        // a Lua error, and no local string may be waiting for its destructor then.
        CoreOf(L)->errorText = s;
        return 0;
    });
    if (n < 0) return RaiseStored(L);
    const std::string& s = CoreOf(L)->errorText;
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

// Flattens the inheritance tree into one table. Bases are written first, so a derived member
// replaces a base member of the same name, and a later base replaces an earlier one.
void AddMembers(lua_State* L, int table, const ClassInfo* cls, bool statics) {
    for (auto& b : cls->bases) AddMembers(L, table, b.base, statics);
    for (auto& m : statics ? cls->statics : cls->members) {
        lua_pushlstring(L, m->name.data(), m->name.size());
        // The table keeps the bare address of the Member, so the class's member list must outlive
        // each state that uses it.
        lua_pushlightuserdata(L, m.get());
        if (m->kind == MemberKind::Method) lua_pushcclosure(L, MethodEntry, 1);
        lua_rawset(L, table);
    }
}

// ---- class tables

int ClassIndex(lua_State* L) {
    // Lua calls this only for keys absent from the class table, where functions and enumerators
    // already sit; what arrives here is a static property or an unknown name.
    const ClassInfo* cls = UpClass(L, 1);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TLIGHTUSERDATA) {
        const auto* m = static_cast<const Member*>(lua_touserdata(L, -1));
        // A static getter takes no self, so the class table, the key and the entry all go.
        lua_settop(L, 0);
        const int n = CallGetter(L, m);
        return n >= 0 ? n : RaiseStored(L);
    }
    return MissingMember(L, cls, 2, "static member");
}

int ClassNewIndex(lua_State* L) {
    const ClassInfo* cls = UpClass(L, 1);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TLIGHTUSERDATA) {
        const auto* m = static_cast<const Member*>(lua_touserdata(L, -1));
        if (!m->setter) {
            CoreOf(L)->errorText = "InvalidOperationError: " + Label(m->owner, m->name) + " is read-only";
            return RaiseStored(L);
        }
        // Cuts (class, key, value, entry) down to the value alone, which a static setter expects
        // at index 1.
        lua_settop(L, 3);
        lua_remove(L, 1);
        lua_remove(L, 1);
        const int n = CallSetter(L, m);
        return n >= 0 ? 0 : RaiseStored(L);
    }
    return MissingMember(L, cls, 2, "static member");
}

int ClassCall(lua_State* L) {
    const ClassInfo* cls = UpClass(L, 1);
    // __call passes the class table as the first argument; without this removal, the 3 in
    // CS.Ns.Class(3) would be scored as argument 2.
    lua_remove(L, 1);
    const int n = Guard(L, [&] {
        if (cls->constructors.empty())
            throw InvalidOperationError(cls->fullName + " has no constructor");
        return Dispatch(L, cls->constructors, cls, "");
    });
    return n >= 0 ? n : RaiseStored(L);
}

int ClassToString(lua_State* L) {
    const ClassInfo* cls = UpClass(L, 1);
    lua_pushfstring(L, "CS.%s", cls->fullName.c_str());
    return 1;
}

// ---- the CS namespace

int NamespaceIndex(lua_State* L) {
    // A non-string key or an unknown name yields nil, not an error, so scripts can test whether a
    // class or namespace exists.
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    EnvCore* core = CoreOf(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->namespacePaths);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    const char* path = lua_tostring(L, -1);
    const char* key = lua_tostring(L, 2);
    // The shared buffer is used instead of a local string because the Lua calls below can raise,
    // which would skip a local's destructor.
    std::string& full = core->errorText;
    full = path && *path ? std::string(path) + "." + key : std::string(key);
    if (const ClassInfo* cls = FindClass(full)) {
        PushClassTable(L, cls);
    } else if (HasNamespace(full)) {
        lua_newtable(L);
        // The child namespace shares its parent's metatable, so deeper names resolve here too:
        // path "Game" with key "UISystem" looks up "Game.UISystem".
        lua_getmetatable(L, 1);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_pushlstring(L, full.data(), full.size());
        lua_rawset(L, -5);  // namespacePaths[ns] = path
    } else {
        return 0;
    }
    // Stores the result in the namespace table itself, so the next access is a plain table hit
    // that does not reach this function.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return 1;
}

}  // namespace

const ClassInfo* ClassOfTable(lua_State* L, int idx) {
    // The index is used before anything is pushed, so relative positions work, and the stack is
    // left as it was. Tables without the class key, such as namespaces, give null.
    if (lua_type(L, idx) != LUA_TTABLE || !lua_getmetatable(L, idx)) return nullptr;
    lua_pushstring(L, kClassKey);
    lua_rawget(L, -2);
    const ClassInfo* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return cls;
}

namespace {

int TypeofEntry(lua_State* L) {
    const ClassInfo* cls = ClassOfTable(L, 1);
    if (!cls) {
        lua_pushfstring(L, "ArgumentError: typeof expects a class (CS.Namespace.Class), got %s", luaL_typename(L, 1));
        // Puts the script position in front of the message, as RaiseStored does. Raising directly
        // is fine here because no C++ object with a destructor is live.
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
        return lua_error(L);
    }
    const int n = Guard(L, [&] {
        Convert<TypeRef>::Push(L, TypeRef{cls});
        return 1;
    });
    return n >= 0 ? n : RaiseStored(L);
}

int IsNullEntry(lua_State* L) {
    lua_pushboolean(L, IsNullValue(L, 1));
    return 1;
}

// print goes to the engine log.
int PrintEntry(lua_State* L) {
    // Counted before the buffer starts, since the buffer may put its own slots on the stack.
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        // Honours __tostring, so a bound object prints the text from ToStringEntry. luaL_addvalue
        // then pops the string, which must be on top of the stack.
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    const int ok = Guard(L, [&] {
        size_t len = 0;
        // The view points into Lua's string, which stays on the stack until logging is done.
        const char* s = lua_tolstring(L, -1, &len);
        Debug::Log(std::string_view(s, len));
        return 0;
    });
    return ok >= 0 ? 0 : RaiseStored(L);
}

}  // namespace

bool IsNullValue(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    Box* box = ToBox(L, idx);
    return box && !IsAlive(*box);
}

// Must be called from inside a catch handler, because it rethrows the current exception to find
// its type.
void StoreCurrentException(lua_State* L) noexcept {
    EnvCore* core = CoreOf(L);
    try {
        try {
            throw;
        } catch (const LuaError& e) {
            // Comes before the base class Exception, so that an error already raised by Lua does
            // not get a second type prefix.
            core->errorText = e.what();
        } catch (const Exception& e) {
            core->errorText = std::string(e.TypeName()) + ": " + e.what();
        } catch (const std::exception& e) {
            core->errorText = std::string(ErrorTypeName(e)) + ": " + e.what();
        } catch (...) {
            core->errorText = "Exception: unknown C++ exception";
        }
    } catch (...) {
        // Building the text allocates and can itself throw; this handler keeps that from leaving a
        // noexcept function.
        core->errorText = "OutOfMemoryError";
    }
}

// Does not return: lua_error jumps out of the C frame, so callers must hold no object that needs
// its destructor. The position goes in front, as in "main:12: ArgumentError: ...".
int RaiseStored(lua_State* L) {
    EnvCore* core = CoreOf(L);
    luaL_where(L, 1);
    lua_pushlstring(L, core->errorText.data(), core->errorText.size());
    lua_concat(L, 2);
    return lua_error(L);
}

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Falls back to the raw name when demangling fails. The demangled buffer comes from malloc,
    // hence the free, which accepts null.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

void ThrowUnbound(const std::type_info& type) {
    throw InvalidOperationError("type " + DemangledName(type) + " is not bound to Lua");
}

std::string DescribeValue(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE: return "no value";
        case LUA_TNUMBER: return lua_isinteger(L, idx) ? "integer" : "number";
        case LUA_TUSERDATA:
            if (Box* box = ToBox(L, idx)) return "CS." + box->cls->fullName;
            return "userdata";
        case LUA_TTABLE:
            // The word "class" tells a class table from an instance, so passing CS.Ns.Class where
            // an object is expected shows up in the message.
            if (const ClassInfo* cls = ClassOfTable(L, idx)) return "class CS." + cls->fullName;
            return "table";
        default: return lua_typename(L, lua_type(L, idx));
    }
}

// The value at idx must be a string. An unknown name is thrown as an argument type error, so
// Dispatch can add the member and the argument position.
int64_t EnumFromName(lua_State* L, int idx, const ClassInfo* cls) {
    const char* name = lua_tostring(L, idx);
    for (auto& e : cls->enumerators)
        if (e.first == name) return e.second;
    throw ArgTypeError(idx, "CS." + cls->fullName, "unknown enumerator '" + std::string(name) + "'");
}

void PushMetatable(lua_State* L, const ClassInfo* cls) {
    EnvCore* core = CoreOf(L);
    if (core->metatables.size() <= static_cast<size_t>(cls->id)) core->metatables.resize(cls->id + 1, LUA_NOREF);
    // This reference points into the vector, so nothing before the final assignment may resize
    // metatables.
    int& ref = core->metatables[cls->id];
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    lua_createtable(L, 0, 8);
    const int mt = lua_gettop(L);
    lua_newtable(L);  // members
    const int members = lua_gettop(L);
    AddMembers(L, members, cls, false);
    // Properties and run-time members need a C function, since a plain table lookup would hand the
    // script the light userdata instead of the property's value.
    if (HasProperties(cls) || FindDynamic(cls)) {
        lua_pushvalue(L, members);
        lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
        lua_pushcclosure(L, IndexEntry, 2);
    } else {
        // Methods only: Lua finds them in the table itself, without a C call.
        lua_createtable(L, 0, 1);
        lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
        lua_pushcclosure(L, MethodTableMiss, 1);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, members);
        lua_pushvalue(L, members);
    }
    lua_setfield(L, mt, "__index");
    // The member table still on the stack becomes upvalue 1 and the class upvalue 2, the order
    // NewIndexEntry reads them in; this also leaves the metatable on top.
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushcclosure(L, NewIndexEntry, 2);
    lua_setfield(L, mt, "__newindex");
    // Must be set before the metatable is attached to a userdata: Lua marks an object for
    // finalization only if __gc is present at that moment.
    lua_pushcfunction(L, GcEntry);
    lua_setfield(L, mt, "__gc");
    lua_pushcfunction(L, EqEntry);
    lua_setfield(L, mt, "__eq");
    lua_pushcfunction(L, ToStringEntry);
    lua_setfield(L, mt, "__tostring");
    lua_pushstring(L, cls->fullName.c_str());
    lua_setfield(L, mt, "__name");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_setfield(L, mt, kClassKey);
    // luaL_ref pops this copy, and the original stays on the stack as the result.
    lua_pushvalue(L, mt);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushClassTable(lua_State* L, const ClassInfo* cls) {
    EnvCore* core = CoreOf(L);
    if (core->classTables.size() <= static_cast<size_t>(cls->id)) core->classTables.resize(cls->id + 1, LUA_NOREF);
    int& ref = core->classTables[cls->id];
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    lua_newtable(L);
    const int t = lua_gettop(L);
    lua_newtable(L);  // static properties and functions
    const int statics = lua_gettop(L);
    AddMembers(L, statics, cls, true);
    // Functions and enumerators sit in the class table itself; properties go through __index.
    lua_pushnil(L);
    while (lua_next(L, statics)) {
        if (lua_type(L, -1) == LUA_TFUNCTION) {
            // Copies the key beneath the value, so that lua_rawset consumes one key and lua_next
            // still finds the other to continue from.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, t);
        } else {
            lua_pop(L, 1);
        }
    }
    for (auto& e : cls->enumerators) {
        lua_pushinteger(L, e.second);
        lua_setfield(L, t, e.first.c_str());
    }
    lua_createtable(L, 0, 6);
    const int mt = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    // Both closures share this one table of statics, which lives on as their upvalue after it
    // leaves the stack.
    lua_pushvalue(L, statics);
    lua_pushcclosure(L, ClassIndex, 2);
    lua_setfield(L, mt, "__index");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushvalue(L, statics);
    lua_pushcclosure(L, ClassNewIndex, 2);
    lua_setfield(L, mt, "__newindex");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushcclosure(L, ClassCall, 1);
    lua_setfield(L, mt, "__call");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushcclosure(L, ClassToString, 1);
    lua_setfield(L, mt, "__tostring");
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_setfield(L, mt, kClassKey);
    // Attached last: with the metatable in place, setting the enumerators above would go through
    // ClassNewIndex and raise an error.
    lua_setmetatable(L, t);
    lua_settop(L, t);
    lua_pushvalue(L, t);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushObject(lua_State* L, const ClassInfo* cls, void* ptr, BoxKind kind, std::shared_ptr<void> owner,
                Object* object) {
    EnvCore* core = CoreOf(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core->objectCache);
    lua_rawgetp(L, -1, ptr);
    // A weak box of a destroyed object whose address came back is not the new object's box;
    // a borrowed push of an object Lua already shares reuses the shared box.
    Box* b = ToBox(L, -1);
    // The class must match too, because an object and its first member can share an address; the
    // later push then takes over the cache entry. A shared push does not reuse a borrowed box,
    // which holds no ownership.
    const bool reuse = b && b->cls == cls && b->ptr == ptr &&
                       (kind == BoxKind::Weak ? b->kind == kind && b->handle.Get() == object
                                              : b->kind == kind || (kind == BoxKind::Borrowed && b->kind == BoxKind::Shared));
    if (reuse) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    void* mem = lua_newuserdatauv(L, sizeof(Box), 0);
    PushMetatable(L, cls);
    // The Box is built and filled while the userdata has no metatable yet, so the collector cannot
    // run GcEntry on an unfinished box.
    Box* box = new (mem) Box();
    box->cls = cls;
    box->ptr = ptr;
    box->kind = kind;
    box->owner = std::move(owner);
    if (kind == BoxKind::Weak) box->handle = Ref<Object>(object);
    lua_setmetatable(L, -2);
    // The cache takes a copy, and the box itself stays on the stack as the result once the cache
    // table is removed.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, ptr);
    lua_remove(L, -2);
}

// Returns raw storage in a fresh userdata. The caller must construct the value there at once,
// before further Lua calls, because GcEntry will later destroy whatever the box points to.
void* NewValueBox(lua_State* L, const ClassInfo* cls) {
    void* mem = lua_newuserdatauv(L, ValueOffset() + cls->valueSize, 0);
    PushMetatable(L, cls);
    lua_setmetatable(L, -2);
    Box* box = new (mem) Box();
    box->cls = cls;
    box->kind = BoxKind::Value;
    box->ptr = static_cast<char*>(mem) + ValueOffset();
    return box->ptr;
}

void* CheckObject(lua_State* L, int idx, const ClassInfo* target, bool allowNil) {
    Box* box = ToBox(L, idx);
    if (!box) {
        if (allowNil && lua_isnoneornil(L, idx)) return nullptr;
        Mismatch(L, idx, "CS." + target->fullName);
    }
    // Checked before the pointer is returned or cast, since a destroyed object's address must not
    // be used.
    if (box->kind == BoxKind::Weak && !IsAlive(*box))
        throw ObjectDisposedError("the " + box->cls->fullName + " has been destroyed");
    if (box->cls == target) return box->ptr;
    // The stored pointer belongs to the box's own class; a base may lie at another address within
    // the object, so CastTo has to supply it.
    if (void* p = box->cls->CastTo(box->ptr, target)) return p;
    Mismatch(L, idx, "CS." + target->fullName);
}

// Scores 2 for the exact class, 1 for a derived class or an allowed nil, and 0 for no match. A
// destroyed object still scores, so the later CheckObject call can report the destruction.
int ScoreObject(lua_State* L, int idx, const ClassInfo* target, bool allowNil) {
    if (!target) return 0;
    Box* box = ToBox(L, idx);
    if (!box) return allowNil && lua_isnoneornil(L, idx) ? 1 : 0;
    if (box->cls == target) return 2;
    return box->cls->DerivesFrom(target) ? 1 : 0;
}

void InstallBindings(lua_State* L) {
    EnvCore* core = CoreOf(L);
    // object cache: weak values
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    // Weak values let a box be collected once scripts drop it, and Lua clears the entry before the
    // finalizer runs, so PushObject does not find a finalized box.
    core->objectCache = luaL_ref(L, LUA_REGISTRYINDEX);
    // namespace paths: weak keys
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    const int paths = lua_gettop(L);

    lua_newtable(L);  // CS
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, NamespaceIndex);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    // The root table needs its own entry, because NamespaceIndex looks up the path of the table it
    // is called on.
    lua_pushvalue(L, -1);
    lua_pushliteral(L, "");
    lua_rawset(L, paths);
    lua_setglobal(L, "CS");
    lua_pushvalue(L, paths);
    core->namespacePaths = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);

    lua_pushcfunction(L, TypeofEntry);
    lua_setglobal(L, "typeof");

    lua_newtable(L);  // the helper table
    lua_pushcfunction(L, IsNullEntry);
    lua_setfield(L, -2, "IsNull");
    lua_setglobal(L, LuaEnv::kName);

    // Replaces the standard print, so the standard libraries must be opened before this call or
    // they would put their own back.
    lua_pushcfunction(L, PrintEntry);
    lua_setglobal(L, "print");
}

}  // namespace Engine::Lua::Detail
