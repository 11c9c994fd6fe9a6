#pragma once
// Internals shared by the binding layer's headers: the per-environment state reached from any
// lua_State, the userdata box that carries a C++ object, and the class descriptors.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

#include "engine/core/object.h"

namespace Engine::Lua::Detail {

struct ClassInfo;

// One per environment; references keep it alive so they can be released after the state closed.
struct EnvCore {
    lua_State* L = nullptr;
    bool closing = false;
    std::vector<int> metatables;   // class id -> registry ref of its instance metatable
    std::vector<int> classTables;  // class id -> registry ref of its CS class table
    int objectCache = LUA_NOREF;   // weak-valued: object address -> userdata
    int namespacePaths = LUA_NOREF;// weak-keyed: namespace table -> path string
    std::string errorText;         // message of the last failed C++ call, raised from a C frame
    std::string scratchName, scratchBytes;  // a custom loader's answer on its way into Lua
};

inline EnvCore* CoreOf(lua_State* L) { return *static_cast<EnvCore**>(lua_getextraspace(L)); }

enum class BoxKind : uint8_t {
    Borrowed,  // C++ owns it and outlives the script's use of it (singletons, managers)
    Shared,    // shared ownership between C++ and Lua
    Value,     // a copy stored inside the userdata (vectors, colours)
    Weak,      // an engine object: checked for life on every use
};

inline const void* BoxMagic() {
    static const char tag = 0;
    return &tag;
}

// The block of every bound userdata. The magic tells our userdata apart from anyone else's.
struct Box {
    const void* magic = BoxMagic();
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;  // an object of exactly cls's type
    BoxKind kind = BoxKind::Borrowed;
    std::shared_ptr<void> owner;  // Shared
    Ref<Object> handle;           // Weak: null once the object is destroyed
};

inline bool IsAlive(const Box& box) { return box.kind != BoxKind::Weak || box.handle.Get() != nullptr; }

inline Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) < sizeof(Box)) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, idx));
    return box->magic == BoxMagic() ? box : nullptr;
}

}  // namespace Engine::Lua::Detail
