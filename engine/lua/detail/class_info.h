#pragma once
// Class descriptors: what a binding declares once, from which every environment builds its
// metatables and the annotation writer its files.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/lua/detail/core.h"

namespace Engine::Lua::Detail {

using TypeNameFn = std::string (*)();

// A parameter list as the scripts see it; type names are resolved late so a signature may
// mention classes bound after it.
struct Signature {
    std::vector<TypeNameFn> params;
    std::vector<std::string> names;  // may be shorter than params
    TypeNameFn result = nullptr;     // null: no result
    int minArgs = 0;                 // the rest have defaults

    // A name may carry the annotation type of a parameter the C++ type says too little about:
    // "peerTable: CS.Game.UISystem.LuaUIViewHooks".
    std::string ParamName(size_t i) const;
    std::string ParamType(size_t i) const;
    std::string Describe(const std::string& member) const;  // Add(a: number, b?: number)
};

// One callable overload. Arguments start at stack index 1; for methods index 1 is self.
struct Callable {
    virtual ~Callable() = default;
    virtual int Call(lua_State* L) const = 0;
    // Suitability of the arguments on the stack: -1 unsuitable, higher is better.
    virtual int Score(lua_State* L) const = 0;
    Signature sig;
    bool isMethod = false;
};

enum class MemberKind { Method, Property };

struct Member {
    std::string name;
    MemberKind kind = MemberKind::Method;
    const ClassInfo* owner = nullptr;
    std::vector<std::unique_ptr<Callable>> overloads;  // methods and static functions
    std::unique_ptr<Callable> getter, setter;          // properties (self, or none when static)
    bool isStatic = false;
};

struct BaseLink {
    const ClassInfo* base;
    void* (*upcast)(void*);
};

struct ClassInfo {
    int id = 0;
    std::string fullName;  // Game.UISystem.LuaUIContext
    std::vector<std::string> aliases;  // other script names of the same class
    std::string name;      // LuaUIContext
    std::string nameSpace; // Game.UISystem
    const std::type_info* type = nullptr;
    bool generic = false;
    bool isEnum = false;
    bool isValue = false;
    std::vector<BaseLink> bases;
    std::vector<std::unique_ptr<Callable>> constructors;
    std::vector<std::unique_ptr<Member>> members;  // instance members, declaration order
    std::vector<std::unique_ptr<Member>> statics;  // static functions and properties
    std::vector<std::pair<std::string, int64_t>> enumerators;

    // Value types: the copy lives inside the userdata.
    size_t valueSize = 0;
    void (*destroyValue)(void*) = nullptr;
    bool (*equalValues)(const void*, const void*) = nullptr;
    std::string (*toString)(const void*) = nullptr;

    // Engine objects: the name tostring shows (a component shows its scene object's).
    std::string (*objectName)(const void*) = nullptr;
    // Members looked up at run time (component fields of the type registry): pushes the value
    // (get) or assigns the value at the top (set); false when there is no such member.
    bool (*dynamicGet)(lua_State* L, const Box& box, const char* key) = nullptr;
    bool (*dynamicSet)(lua_State* L, const Box& box, const char* key) = nullptr;

    Member* FindMember(const std::string& n, bool inStatics) const;
    Member& AddMember(const std::string& n, MemberKind kind, bool isStatic);
    // Casts ptr (an object of this class) to target, or null when target is not a base.
    void* CastTo(void* ptr, const ClassInfo* target) const;
    bool DerivesFrom(const ClassInfo* target) const;
};

// The process-wide list of bound classes.
ClassInfo& RegisterClass(const std::type_info& type, const std::string& fullName);
// A second script name for a bound class (one C++ type that two namespaces name).
void AddAlias(const ClassInfo& cls, const std::string& fullName);
const ClassInfo* FindClass(const std::type_info& type);
const ClassInfo* FindClass(const std::string& fullName);
bool HasNamespace(const std::string& path);
const std::vector<std::unique_ptr<ClassInfo>>& AllClasses();

template <typename T>
const ClassInfo*& ClassSlot() {
    static const ClassInfo* slot = nullptr;
    return slot;
}

}  // namespace Engine::Lua::Detail
