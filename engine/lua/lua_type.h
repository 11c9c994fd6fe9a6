#pragma once
// typeof(CS.Ns.Class) in scripts: a handle on a bound class, taken by C++ parameters that
// ask for a type (component lookup). Parameters also accept the class table itself.
#include <string>

#include "engine/lua/detail/convert.h"

namespace Engine::Lua {

struct TypeRef {
    const Detail::ClassInfo* cls = nullptr;
    const std::type_info* CppType() const { return cls ? cls->type : nullptr; }
    std::string FullName() const { return cls ? cls->fullName : std::string(); }
    std::string Name() const { return cls ? cls->name : std::string(); }
    bool operator==(const TypeRef& o) const { return cls == o.cls; }
};

// Registers Engine.Lua.Type (done by every environment).
void BindTypeRef();

namespace Detail {
const ClassInfo* ClassOfTable(lua_State* L, int idx);
}

}  // namespace Engine::Lua

namespace Engine::Lua::Detail {

template <>
struct Convert<TypeRef> {
    static void Push(lua_State* L, const TypeRef& t) { new (NewValueBox(L, ClassOf<TypeRef>())) TypeRef(t); }
    static int Score(lua_State* L, int idx) {
        if (ScoreObject(L, idx, ClassSlot<TypeRef>(), false)) return 2;
        return ClassOfTable(L, idx) ? 1 : 0;
    }
    static TypeRef Get(lua_State* L, int idx) {
        if (const ClassInfo* cls = ClassOfTable(L, idx)) return TypeRef{cls};
        if (!ScoreObject(L, idx, ClassSlot<TypeRef>(), false)) Mismatch(L, idx, Name());
        return *static_cast<TypeRef*>(CheckObject(L, idx, ClassOf<TypeRef>(), false));
    }
    static std::string Name() { return "CS.Engine.Lua.Type"; }
};

}  // namespace Engine::Lua::Detail
