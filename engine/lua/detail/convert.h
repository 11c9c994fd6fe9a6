/*
 * Picks a converter for each C++ type at compile time: specialisations cover primitives,
 * enumerations, Lua references, containers, callbacks and pointers, and the general template at
 * the end takes bound classes. Objects cross as userdata boxes described by the ClassInfo in their
 * ClassSlot, so a class has to be bound before one of its objects is pushed or read, while Score
 * and Name also work on an empty slot. A failed Get throws ArgTypeError. The LuaValue, LuaTable
 * and LuaFunction templates at the end build on these converters, turn that error into
 * InvalidCastError, and keep the Lua stack level for their callers.
 */
#pragma once
// Conversions between C++ values and the Lua stack. Convert<T> has
//   Push(L, value)     pushes one value;
//   Score(L, idx)      0 unsuitable, 1 convertible, 2 exact (overload choice);
//   Get(L, idx)        converts or throws ArgTypeError (never raises a Lua error);
//   Name()             the type as annotations and error messages spell it.
// Nothing here calls a Lua function that can raise, apart from running out of memory.
#include <concepts>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/errors.h"
#include "engine/lua/detail/class_info.h"
#include "engine/lua/lua_ref.h"

namespace Engine::Lua::Detail {

// A script argument of the wrong type; the caller adds which member and signature it was.
class ArgTypeError : public ArgumentError {
public:
    // The base class is initialised first, so the message is built from copies of both strings
    // before they are moved into the members.
    ArgTypeError(int index, std::string expected, std::string got)
        : ArgumentError("argument #" + std::to_string(index) + " expected " + expected + ", got " + got),
          index_(index), expected_(std::move(expected)), got_(std::move(got)) {}
    // The stack index Get was called with, so it can be negative: LuaValue::As reads at -1. The
    // handlers below that rethrow use only Got and Expected.
    int Index() const { return index_; }
    const std::string& Expected() const { return expected_; }
    const std::string& Got() const { return got_; }

private:
    int index_;
    std::string expected_, got_;
};

// A call with too few or too many arguments.
class ArgCountError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

// The script-facing type of the value at idx ("integer", "Game.Foo", "nil", ...).
std::string DescribeValue(lua_State* L, int idx);
std::string DemangledName(const std::type_info& type);

// Describes the value at the moment of the throw, so it must run while the offending value is
// still at idx. Being noreturn, it can end a Get that has no return statement after it.
[[noreturn]] inline void Mismatch(lua_State* L, int idx, std::string expected) {
    throw ArgTypeError(idx, std::move(expected), DescribeValue(L, idx));
}

// The unnamed second parameter is the slot for enable_if: a partial specialisation whose condition
// fails drops out, and a type that matches none falls to the general definition further down.
template <typename T, typename = void> struct Convert;
// Strips references and const, so that a parameter declared const std::string& finds the same
// converter as std::string.
template <typename T> using Bare = std::remove_cvref_t<T>;

// ---- engine objects travel as weak handles
template <typename T>
concept EngineObject = std::is_base_of_v<Object, T>;

template <typename T>
concept SharedFromThis = requires(T& t) { t.weak_from_this(); };

// ---- object plumbing (lua_objects.cpp)
void PushObject(lua_State* L, const ClassInfo* cls, void* ptr, BoxKind kind, std::shared_ptr<void> owner,
                Object* object = nullptr);
void* NewValueBox(lua_State* L, const ClassInfo* cls);  // storage for a copy; userdata pushed
// The object at idx as target (after upcasts), or throws. Null for nil when allowNil.
void* CheckObject(lua_State* L, int idx, const ClassInfo* target, bool allowNil);
// The converters pass ClassSlot here, which is null for a class not bound yet, whereas CheckObject
// gets its target from ClassOf and so never a null one.
int ScoreObject(lua_State* L, int idx, const ClassInfo* target, bool allowNil);
[[noreturn]] void ThrowUnbound(const std::type_info& type);

template <typename T>
const ClassInfo* ClassOf() {
    // The strict way to the descriptor, for converting a value. Score and Name read ClassSlot
    // directly, because they must not throw over an unbound class.
    const ClassInfo* cls = ClassSlot<T>();
    if (!cls) ThrowUnbound(typeid(T));
    return cls;
}

// A pointer that scripts never see as nil: a singleton's Instance, a parameter that refuses nil.
template <typename T>
class NotNullPtr {
public:
    // Takes p as it comes. The refusal of nil happens in Convert<NotNullPtr<T>>::Get, which calls
    // CheckObject with allowNil false.
    explicit NotNullPtr(T* p) : p_(p) {}
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }

private:
    T* p_;
};

// Looks the slot up at each call, so the name is right once the class is bound, and "userdata"
// until then.
template <typename T>
std::string ClassName() {
    const ClassInfo* cls = ClassSlot<T>();
    return cls ? "CS." + cls->fullName : "userdata";
}

// Pushes a raw pointer under the most derived bound class and picks the box kind from what T
// offers: Weak for engine objects, Shared when a shared_ptr already owns the object, otherwise
// Borrowed, which is pushed without an owner.
template <typename CT>
void PushPointer(lua_State* L, CT* cp) {
    // Lua has no const: a const object handed to scripts is as writable as any other.
    using T = std::remove_const_t<CT>;
    T* p = const_cast<T*>(cp);
    if (!p) {
        lua_pushnil(L);
        return;
    }
    const ClassInfo* cls = ClassSlot<T>();
    void* ptr = p;
    if constexpr (std::is_polymorphic_v<T>) {
        // A Base* to a Derived object shows scripts the members of Derived if that exact type is
        // bound; otherwise the declared class stays, together with the unchanged pointer.
        if (const ClassInfo* dynamic = FindClass(typeid(*p)); dynamic && dynamic != cls) {
            cls = dynamic;
            // The address has to match the class chosen. If the T part sits 16 bytes into the
            // derived object, this steps back those 16 bytes to its start, which is where the
            // upcasts of the derived class begin.
            ptr = dynamic_cast<void*>(p);
        }
    }
    // Tested only after the dynamic lookup, so an unbound base type still passes when the object's
    // own class is bound.
    if (!cls) ThrowUnbound(typeid(T));
    if constexpr (EngineObject<T>) {
        PushObject(L, cls, ptr, BoxKind::Weak, nullptr, static_cast<Object*>(p));
    } else if constexpr (SharedFromThis<T>) {
        // lock() gives null when no shared_ptr owns the object, for example one on the stack or
        // inside another object.
        if (auto owner = p->weak_from_this().lock())
            PushObject(L, cls, ptr, BoxKind::Shared, std::shared_ptr<void>(owner, ptr));
        else
            PushObject(L, cls, ptr, BoxKind::Borrowed, nullptr);
    } else {
        PushObject(L, cls, ptr, BoxKind::Borrowed, nullptr);
    }
}

// ---- primitives

template <>
struct Convert<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    // Only real booleans count. Lua's truthiness is not applied, so nil is not taken for false.
    static int Score(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN ? 2 : 0; }
    static bool Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TBOOLEAN) Mismatch(L, idx, "boolean");
        return lua_toboolean(L, idx);
    }
    static std::string Name() { return "boolean"; }
};

template <typename T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static int Score(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER) return 0;
        // An integer scores 2 here and 1 for a floating-point parameter; a float does the reverse.
        // Given f(int) and f(double), 3 scores higher on the first and 3.5 fits only the second.
        // 3.0 fits both, but scores 1 here against 2 there.
        if (lua_isinteger(L, idx)) return 2;
        int ok = 0;
        lua_tointegerx(L, idx, &ok);
        return ok ? 1 : 0;
    }
    static T Get(lua_State* L, int idx) {
        int ok = 0;
        // The type test comes first because lua_tointegerx would also accept a string such as
        // "10". With any other type ok stays 0 and the mismatch follows.
        lua_Integer v = lua_type(L, idx) == LUA_TNUMBER ? lua_tointegerx(L, idx, &ok) : 0;
        if (!ok) Mismatch(L, idx, "integer");
        // Compiled out for a signed 64-bit T, which holds every lua_Integer. A uint8_t refuses 300
        // (above 255) and -1 (below 0). For a uint64_t only negatives are refused: its maximum
        // would turn into -1 as a lua_Integer, so the sizeof test leaves the upper bound out.
        if constexpr (sizeof(T) < sizeof(lua_Integer) || std::is_unsigned_v<T>) {
            if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
                (sizeof(T) < sizeof(lua_Integer) && v > static_cast<lua_Integer>(std::numeric_limits<T>::max())))
                Mismatch(L, idx, "integer in range of " + DemangledName(typeid(T)));
        }
        return static_cast<T>(v);
    }
    static std::string Name() { return "integer"; }
};

template <typename T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static int Score(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TNUMBER) return 0;
        return lua_isinteger(L, idx) ? 1 : 2;
    }
    static T Get(lua_State* L, int idx) {
        int ok = 0;
        lua_Number v = lua_tonumberx(L, idx, &ok);
        // lua_tonumberx converts numeric strings as well, so ok alone is not enough; the type test
        // keeps Get in line with Score.
        if (!ok || lua_type(L, idx) != LUA_TNUMBER) Mismatch(L, idx, "number");
        return static_cast<T>(v);
    }
    static std::string Name() { return "number"; }
};

template <>
struct Convert<std::string> {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static int Score(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? 2 : 0; }
    static std::string Get(lua_State* L, int idx) {
        // Numbers are refused before lua_tolstring is reached, since that call would change a
        // number on the stack into a string in place.
        if (lua_type(L, idx) != LUA_TSTRING) Mismatch(L, idx, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        // Built with the length, so zero bytes inside the Lua string survive.
        return std::string(s, n);
    }
    static std::string Name() { return "string"; }
};

// Valid while the Lua value stays on the stack (the duration of a bound call).
template <>
struct Convert<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static int Score(lua_State* L, int idx) { return Convert<std::string>::Score(L, idx); }
    static std::string_view Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TSTRING) Mismatch(L, idx, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string_view(s, n);
    }
    static std::string Name() { return "string"; }
};

template <>
struct Convert<const char*> {
    static void Push(lua_State* L, const char* v) {
        // Null becomes nil, and the text ends at its first zero byte, unlike with std::string,
        // which is pushed by length.
        if (v) lua_pushstring(L, v); else lua_pushnil(L);
    }
    static int Score(lua_State* L, int idx) { return Convert<std::string>::Score(L, idx); }
    static const char* Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TSTRING) Mismatch(L, idx, "string");
        // Points into Lua's own string, so like the string_view it is good only while the value
        // stays on the stack.
        return lua_tostring(L, idx);
    }
    static std::string Name() { return "string"; }
};
// Lets string literals be passed as arguments: their type arrives here as char[N], and the array
// decays to the pointer the base takes.
template <size_t N>
struct Convert<char[N]> : Convert<const char*> {};

// ---- enumerations: integers in Lua; a bound enumeration also takes its enumerator names
int64_t EnumFromName(lua_State* L, int idx, const ClassInfo* cls);  // throws when unknown

template <typename T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static int Score(lua_State* L, int idx) {
        // Any string scores for a bound enumeration, without looking the name up; an unknown name
        // fails only in Get. An unbound enumeration takes integers alone.
        if (lua_type(L, idx) == LUA_TSTRING && ClassSlot<T>()) return 1;
        return lua_isinteger(L, idx) ? 2 : 0;
    }
    static T Get(lua_State* L, int idx) {
        if (lua_isinteger(L, idx)) return static_cast<T>(lua_tointeger(L, idx));
        if (lua_type(L, idx) == LUA_TSTRING && ClassSlot<T>())
            return static_cast<T>(EnumFromName(L, idx, ClassSlot<T>()));
        Mismatch(L, idx, Name());
    }
    static std::string Name() { return ClassSlot<T>() ? "CS." + ClassSlot<T>()->fullName : "integer"; }
};

// ---- Lua references

template <>
struct Convert<LuaValue> {
    static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
    // Everything fits, nil and missing arguments included, but never as an exact match, so an
    // overload that names the type scores higher.
    static int Score(lua_State*, int) { return 1; }
    static LuaValue Get(lua_State* L, int idx) { return LuaValue(L, idx); }
    static std::string Name() { return "any"; }
};
template <>
struct Convert<LuaRef> : Convert<LuaValue> {};

// Shared by LuaTable and LuaFunction. Nil or a missing argument is accepted with the lower score
// and gives an empty reference, so a bound function taking one of these must be ready for it to be
// nil.
template <typename R, int LuaType, const char* TypeName>
struct RefConvert {
    static void Push(lua_State* L, const R& v) { v.Push(L); }
    static int Score(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LuaType ? 2 : (t == LUA_TNIL || t == LUA_TNONE) ? 1 : 0;
    }
    static R Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return R();
        if (t != LuaType) Mismatch(L, idx, TypeName);
        return R(L, idx);
    }
    static std::string Name() { return TypeName; }
};
// Named arrays rather than literals, because a string literal cannot be a template argument.
inline constexpr char kTableName[] = "table";
inline constexpr char kFunctionName[] = "function";
template <>
struct Convert<LuaTable> : RefConvert<LuaTable, LUA_TTABLE, kTableName> {};
template <>
struct Convert<LuaFunction> : RefConvert<LuaFunction, LUA_TFUNCTION, kFunctionName> {};

// ---- containers

template <typename T>
struct Convert<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) Convert<T>::Push(L, *v); else lua_pushnil(L);
    }
    // Nil is an exact match for an optional; any other value scores as the inner type does.
    static int Score(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? 2 : Convert<T>::Score(L, idx); }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Convert<T>::Get(L, idx);
    }
    static std::string Name() { return Convert<T>::Name() + "?"; }
};

template <typename T>
struct Convert<std::vector<T>> {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            Convert<T>::Push(L, v[i]);
            // Convert<T>::Push leaves exactly one value above the table, hence -2; C++ index 0
            // becomes Lua index 1.
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
    }
    // Looks at the table alone and not at its elements, so a table with wrong elements is chosen
    // here and refused in Get.
    static int Score(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE ? 1 : 0; }
    static std::vector<T> Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) Mismatch(L, idx, Name());
        // Each element is pushed during the loop, which would make a relative index such as -1
        // point at the element instead of the table.
        idx = lua_absindex(L, idx);
        std::vector<T> out;
        // The raw length, without __len. In a table with holes it may be any border, and a nil
        // inside the range goes to Convert<T>, which decides whether to take it.
        const lua_Unsigned n = lua_rawlen(L, idx);
        out.reserve(n);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
            // Pops the element when Get returns and when it throws, so the stack is level at every
            // exit.
            struct Pop {
                lua_State* L;
                ~Pop() { lua_pop(L, 1); }
            } pop{L};
            try {
                out.push_back(Convert<T>::Get(L, -1));
            } catch (const ArgTypeError& e) {
                // Reports the whole table as the argument. For {1, "x"} read as a vector of int at
                // index 2 the message is: argument #2 expected integer[], got table with element 2
                // of type string.
                throw ArgTypeError(idx, Name(), "table with element " + std::to_string(i) + " of type " + e.Got());
            }
        }
        return out;
    }
    static std::string Name() { return Convert<T>::Name() + "[]"; }
};

// ---- callbacks: a Lua function seen as a std::function; errors inside arrive as LuaError
template <typename R, typename... A>
struct Convert<std::function<R(A...)>> {
    static void Push(lua_State* L, const std::function<R(A...)>& fn);
    static int Score(lua_State* L, int idx) { return Convert<LuaFunction>::Score(L, idx); }
    static std::function<R(A...)> Get(lua_State* L, int idx) {
        LuaFunction f = Convert<LuaFunction>::Get(L, idx);
        // Nil gives an empty std::function, which the C++ side can test; calling it would throw
        // std::bad_function_call.
        if (f.IsNil()) return {};
        // The closure owns the LuaFunction, and each call goes through Invoke, so a wrong result
        // type surfaces as InvalidCastError in the C++ caller.
        return [f = std::move(f)](A... args) -> R { return f.template Invoke<R>(args...); };
    }
    // Parameters have no names in a std::function type, so they are numbered: a bool(int,
    // std::string) callback reads fun(a1: integer, a2: string): boolean. A void result is left
    // out.
    static std::string Name() {
        std::string s = "fun(";
        int i = 0;
        auto one = [&](std::string type) {
            if (i++) s += ", ";
            s += 'a';
            s += std::to_string(i);
            s += ": ";
            s += type;
        };
        (one(Convert<Bare<A>>::Name()), ...);
        (void)one;
        s += ")";
        if constexpr (!std::is_void_v<R>) s += ": " + Convert<Bare<R>>::Name();
        return s;
    }
};

// ---- bound classes

template <typename T>
struct Convert<T*, std::enable_if_t<std::is_class_v<T>>> {
    static void Push(lua_State* L, T* p) { PushPointer(L, p); }
    static int Score(lua_State* L, int idx) { return ScoreObject(L, idx, ClassSlot<Bare<T>>(), true); }
    static T* Get(lua_State* L, int idx) { return static_cast<T*>(CheckObject(L, idx, ClassOf<Bare<T>>(), true)); }
    static std::string Name() { return ClassName<Bare<T>>() + "?"; }
};

// An object that is never nil (see Lua::NotNull): pushed as the pointer, refused when nil, and
// annotated without "?".
template <typename T>
struct Convert<NotNullPtr<T>> {
    static void Push(lua_State* L, const NotNullPtr<T>& p) { PushPointer(L, p.get()); }
    static int Score(lua_State* L, int idx) { return ScoreObject(L, idx, ClassSlot<Bare<T>>(), false); }
    static NotNullPtr<T> Get(lua_State* L, int idx) { return NotNullPtr<T>(static_cast<T*>(CheckObject(L, idx, ClassOf<Bare<T>>(), false))); }
    static std::string Name() { return ClassName<Bare<T>>(); }
};

template <typename T>
struct Convert<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        // Stricter than PushPointer: ClassOf throws when the declared class is unbound, even if
        // the dynamic class is bound.
        const ClassInfo* cls = ClassOf<Bare<T>>();
        void* ptr = const_cast<Bare<T>*>(p.get());
        if constexpr (std::is_polymorphic_v<T>) {
            if (const ClassInfo* dynamic = FindClass(typeid(*p)); dynamic && dynamic != cls) {
                cls = dynamic;
                ptr = const_cast<void*>(dynamic_cast<const void*>(p.get()));
            }
        }
        // The aliasing constructor shares p's reference count while pointing at ptr, so the box
        // keeps the object alive although its address may differ from p's.
        PushObject(L, cls, ptr, BoxKind::Shared, std::shared_ptr<void>(p, ptr));
    }
    static int Score(lua_State* L, int idx) { return ScoreObject(L, idx, ClassSlot<Bare<T>>(), true); }
    static std::shared_ptr<T> Get(lua_State* L, int idx);
    static std::string Name() { return ClassName<Bare<T>>() + "?"; }
};

// Every other class is a bound class: value types are copied into the userdata, others shared.
template <typename T, typename>
struct Convert {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    using BoundClassTag = void;
    // A result by value is copied into the script's hands: only copyable classes get here.
    static void Push(lua_State* L, const T& v) {
        const ClassInfo* cls = ClassOf<T>();
        if constexpr (std::is_copy_constructible_v<T>) {
            // A value type is constructed straight in the userdata's storage; others become a
            // separate shared copy, so changes a script makes do not reach the original v.
            if (cls->isValue) new (NewValueBox(L, cls)) T(v);
            else Convert<std::shared_ptr<T>>::Push(L, std::make_shared<T>(v));
        } else {
            ThrowUnbound(typeid(T));
        }
    }
    static int Score(lua_State* L, int idx) { return ScoreObject(L, idx, ClassSlot<T>(), false); }
    // A reference to the boxed object itself, not a copy: a bound function taking T& changes what
    // the script holds.
    static T& Get(lua_State* L, int idx) { return *static_cast<T*>(CheckObject(L, idx, ClassOf<T>(), false)); }
    static std::string Name() { return ClassName<T>(); }
};

template <typename T>
std::shared_ptr<T> Convert<std::shared_ptr<T>>::Get(lua_State* L, int idx) {
    // p is already cast up to T, so it can differ from the address in the box. The results below
    // therefore combine the box's or the object's owner with p.
    T* p = static_cast<T*>(CheckObject(L, idx, ClassOf<Bare<T>>(), true));
    if (!p) return nullptr;
    Box* box = ToBox(L, idx);
    if (box->kind == BoxKind::Shared) return std::shared_ptr<T>(box->owner, p);
    if constexpr (SharedFromThis<T>) {
        // A box without an owner still works if a shared_ptr owns the object by now. When neither
        // route finds an owner the argument is refused, since a fresh shared_ptr around p would
        // delete an object that is not its own.
        if (auto owner = p->weak_from_this().lock()) return std::shared_ptr<T>(owner, p);
    }
    Mismatch(L, idx, "shared " + ClassName<Bare<T>>());
}

// ---- C++ to Lua calls (lua_call.cpp)

// Calls the function (below its nargs arguments) in protected mode with a traceback; on error
// restores the stack to below the function and throws LuaError. Leaves nresults (or all).
void ProtectedCall(lua_State* L, int nargs, int nresults);
// The same with the message handler already pushed at index handler (below the function):
// the fast path of calls from C++. On error the stack is cut back to below the handler.
int MessageHandler(lua_State* L);
// handler may be relative (negative): the error object then sits right above it.
[[noreturn]] void ThrowCallError(lua_State* L, int handler, int rc);

// Types whose Push cannot throw (it can only run out of memory).
template <typename T>
concept NoThrowPush = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                      std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> ||
                      std::is_base_of_v<LuaRef, T>;
// With a relative handler, the index counts from the top as it stands before the call, with
// function and arguments still in place.
inline void CallWithHandler(lua_State* L, int handler, int nargs, int nresults) {
    if (const int rc = lua_pcall(L, nargs, nresults, handler); rc != LUA_OK) ThrowCallError(L, handler, rc);
}
lua_State* MainState(lua_State* L);

template <typename R, typename... A>
void Convert<std::function<R(A...)>>::Push(lua_State*, const std::function<R(A...)>&) {
    // The condition depends on R, so it fails only when some code really pushes a std::function,
    // and taking one as a parameter still compiles.
    static_assert(sizeof(R*) == 0, "C++ callables are not handed to scripts; bind a method instead");
}

}  // namespace Engine::Lua::Detail

namespace Engine {

// True for whatever Get may convert and not just for exact matches: 3.0 is an int, and nil is a
// LuaTable, because both score 1. Without a Lua state the answer is false.
template <typename T>
bool LuaValue::Is() const {
    lua_State* L = State();
    if (!L) return false;
    Push(L);
    int score = Lua::Detail::Convert<Lua::Detail::Bare<T>>::Score(L, -1);
    lua_pop(L, 1);
    return score > 0;
}

template <typename T>
T LuaValue::As() const {
    lua_State* L = Require("LuaValue.As");
    const int top = lua_gettop(L);
    Push(L);
    try {
        // v is complete before the stack is cut back, since Get reads from the value pushed just
        // above.
        T v = Lua::Detail::Convert<Lua::Detail::Bare<T>>::Get(L, -1);
        lua_settop(L, top);
        return v;
    } catch (const Lua::Detail::ArgTypeError& e) {
        lua_settop(L, top);
        throw InvalidCastError("cannot convert " + e.Got() + " to " + e.Expected());
    }
}

namespace Lua::Detail {
// Puts the stack back to where it was, however the scope is left.
struct StackRestore {
    lua_State* L;
    // Also used as a base: the first value pushed after construction sits at top + 1, which is how
    // the functions below find their table or message handler.
    int top;
    explicit StackRestore(lua_State* l) : L(l), top(lua_gettop(l)) {}
    ~StackRestore() { lua_settop(L, top); }
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;
};
void PushTableGet(lua_State* L, int tableIdx);  // [key] -> [value], honouring metamethods
void RawTableSet(lua_State* L, int tableIdx);   // [key, value] -> []
}

// A missing field arrives as nil, so the wanted type decides: an optional or a Lua reference comes
// back empty, an int throws InvalidCastError. The result is built before restore clears the stack.
template <typename T, typename K>
T LuaTable::Get(const K& key) const {
    lua_State* L = Require("LuaTable.Get");
    Lua::Detail::StackRestore restore(L);
    Push(L);
    Lua::Detail::Convert<Lua::Detail::Bare<K>>::Push(L, key);
    Lua::Detail::PushTableGet(L, restore.top + 1);
    try {
        return Lua::Detail::Convert<Lua::Detail::Bare<T>>::Get(L, -1);
    } catch (const Lua::Detail::ArgTypeError& e) {
        throw InvalidCastError("table field is " + e.Got() + ", expected " + e.Expected());
    }
}

template <typename K, typename V>
void LuaTable::Set(const K& key, const V& value) const {
    lua_State* L = Require("LuaTable.Set");
    Lua::Detail::StackRestore restore(L);
    Push(L);
    Lua::Detail::Convert<Lua::Detail::Bare<K>>::Push(L, key);
    Lua::Detail::Convert<Lua::Detail::Bare<V>>::Push(L, value);
    Lua::Detail::RawTableSet(L, restore.top + 1);
}

// A missing field gives an empty function and no error; a field of another type throws
// InvalidCastError.
template <typename K>
LuaFunction LuaTable::GetFunction(const K& key) const {
    return Get<LuaFunction>(key);
}

template <typename Fn>
void LuaTable::ForEach(Fn&& fn) const {
    lua_State* L = Require("LuaTable.ForEach");
    Lua::Detail::StackRestore restore(L);
    Push(L);
    if (lua_type(L, -1) != LUA_TTABLE) return;
    lua_pushnil(L);
    while (lua_next(L, restore.top + 1)) {
        // The references are taken first, then the value is popped and the key left on top,
        // because lua_next needs it to find the next pair. fn must not add new keys to the table
        // during the walk; Lua leaves the outcome undefined.
        LuaValue k(L, -2), v(L, -1);
        lua_pop(L, 1);
        fn(k, v);
    }
}

template <typename... Args>
std::vector<LuaValue> LuaFunction::Call(const Args&... args) const {
    lua_State* L = Require("LuaFunction.Call");
    // Room for the arguments, the message handler and the function, with two slots to spare.
    if (!lua_checkstack(L, static_cast<int>(sizeof...(Args)) + 4)) throw InvalidOperationError("Lua stack overflow");
    Lua::Detail::StackRestore restore(L);
    lua_pushcfunction(L, Lua::Detail::MessageHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    (Lua::Detail::Convert<Lua::Detail::Bare<Args>>::Push(L, args), ...);
    Lua::Detail::CallWithHandler(L, restore.top + 1, static_cast<int>(sizeof...(Args)), LUA_MULTRET);
    std::vector<LuaValue> results;
    // The handler stays at top + 1 and the results start at top + 2. With top 5 and three results
    // the stack height is 9, so n is 3 and the loop reads slots 7, 8 and 9.
    const int n = lua_gettop(L) - restore.top - 1;
    results.reserve(n);
    for (int i = 2; i <= n + 1; ++i) results.emplace_back(L, restore.top + i);
    return results;
}

template <typename R, typename... Args>
R LuaFunction::Invoke(const Args&... args) const {
    lua_State* L = Require("LuaFunction.Invoke");
    if constexpr (sizeof...(Args) > 4) {
        if (!lua_checkstack(L, static_cast<int>(sizeof...(Args)) + 4)) throw InvalidOperationError("Lua stack overflow");
    }
    constexpr int n = static_cast<int>(sizeof...(Args));
    // True for a call without arguments too. A string literal is a char array, which NoThrowPush
    // does not list, so it takes the general path.
    if constexpr ((Lua::Detail::NoThrowPush<Lua::Detail::Bare<Args>> && ...)) {
        // Nothing below can throw before the call: the handler's place is known relative to
        // the top, and the stack is cut back without asking for its height.
        lua_pushcfunction(L, Lua::Detail::MessageHandler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
        (Lua::Detail::Convert<Lua::Detail::Bare<Args>>::Push(L, args), ...);
        if constexpr (std::is_void_v<R>) {
            // Handler, function and n arguments lie on the stack: with two arguments they are at
            // -4, -3, -2 and -1, so the handler is at -(2 + 2). After the call only the handler is
            // left to pop.
            Lua::Detail::CallWithHandler(L, -(n + 2), n, 0);
            lua_pop(L, 1);
            return;  // the general path below would call the function a second time
        } else {
            Lua::Detail::CallWithHandler(L, -(n + 2), n, 1);
            // Removes result and handler after the result is converted, or when that conversion
            // throws. It has to be declared after the call: a failing call has already cut the
            // stack below the handler, and popping two more would take the caller's values.
            struct PopTwo {
                lua_State* L;
                ~PopTwo() { lua_pop(L, 2); }
            } pop{L};
            try {
                return Lua::Detail::Convert<Lua::Detail::Bare<R>>::Get(L, -1);
            } catch (const Lua::Detail::ArgTypeError& e) {
                throw InvalidCastError("Lua function returned " + e.Got() + ", expected " + e.Expected());
            }
        }
    }
    // Here a Push may throw halfway, for instance for an unbound class, and restore then removes
    // the handler, the function and the arguments pushed so far.
    Lua::Detail::StackRestore restore(L);
    lua_pushcfunction(L, Lua::Detail::MessageHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
    (Lua::Detail::Convert<Lua::Detail::Bare<Args>>::Push(L, args), ...);
    if constexpr (std::is_void_v<R>) {
        Lua::Detail::CallWithHandler(L, restore.top + 1, static_cast<int>(sizeof...(Args)), 0);
    } else {
        Lua::Detail::CallWithHandler(L, restore.top + 1, static_cast<int>(sizeof...(Args)), 1);
        try {
            return Lua::Detail::Convert<Lua::Detail::Bare<R>>::Get(L, -1);
        } catch (const Lua::Detail::ArgTypeError& e) {
            throw InvalidCastError("Lua function returned " + e.Got() + ", expected " + e.Expected());
        }
    }
}

}  // namespace Engine
