/*
 * Holds the process-wide table of C++ classes bound to Lua and the functions that fill and query
 * it. RegisterClass or BeginClass must come first, since the other Add functions work on the
 * ClassInfo it returns. Lookups by C++ type or dotted name then lead to that same object. Nothing
 * here takes a lock, so binding and lookup must not overlap across threads.
 */
#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "engine/core/errors.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_registry.h"

namespace Engine::Lua {
namespace Detail {
namespace {

struct Registry {
    // Owns the classes in registration order. The unique_ptr keeps each ClassInfo at a fixed
    // address while the vector grows, which the raw pointers in both maps and in BeginClass slots
    // depend on.
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    // Holds aliases as well as full names, so several keys may lead to one class.
    std::unordered_map<std::string, ClassInfo*> byName;
};

// Never destroyed: environments closed during static destruction still read their classes.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

std::string Signature::ParamName(size_t i) const {
    // An entry is "name" or "name: type", and "count: int" gives "count". Without a colon, find
    // returns npos and the whole entry is taken. A missing or empty entry at index 0 becomes "a1".
    if (i < names.size() && !names[i].empty()) return names[i].substr(0, names[i].find(':'));
    std::string s = "a";
    s += std::to_string(i + 1);
    return s;
}

std::string Signature::ParamType(size_t i) const {
    if (i < names.size()) {
        const auto colon = names[i].find(':');
        if (colon != std::string::npos) {
            // Type text written after the colon wins over the deduced type. An entry such as "cb:"
            // with nothing behind the colon falls through to params[i](), so i must be below
            // params.size().
            const auto from = names[i].find_first_not_of(' ', colon + 1);
            if (from != std::string::npos) return names[i].substr(from);
        }
    }
    return params[i]();
}

std::string Signature::Describe(const std::string& member) const {
    std::string s = member + "(";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) s += ", ";
        // Parameters from index minArgs on are optional: with minArgs 1 and two parameters, only
        // the second gets "?".
        s += ParamName(i) + (static_cast<int>(i) >= minArgs ? "?" : "") + ": " + ParamType(i);
    }
    s += ")";
    if (result) s += ": " + result();
    return s;
}

// Statics and instance members are searched separately, so one name may exist in both lists.
Member* ClassInfo::FindMember(const std::string& n, bool inStatics) const {
    auto& list = inStatics ? statics : members;
    for (auto& m : list)
        if (m->name == n) return m.get();
    return nullptr;
}

Member& ClassInfo::AddMember(const std::string& n, MemberKind kind, bool isStatic) {
    // A repeated name returns the existing member, which is how several overloads gather under one
    // method.
    if (Member* m = FindMember(n, isStatic)) {
        if (m->kind != kind) throw InvalidOperationError(fullName + "." + n + " is bound twice with different kinds");
        return *m;
    }
    auto m = std::make_unique<Member>();
    m->name = n;
    m->kind = kind;
    m->owner = this;
    m->isStatic = isStatic;
    auto& list = isStatic ? statics : members;
    list.push_back(std::move(m));
    return *list.back();
}

void* ClassInfo::CastTo(void* ptr, const ClassInfo* target) const {
    if (target == this) return ptr;
    // Walks the bases depth first and converts the pointer at every step, because a base subobject
    // can sit at another address under multiple inheritance. The first path that reaches the
    // target wins; null means there is none.
    for (auto& b : bases)
        if (void* p = b.base->CastTo(b.upcast(ptr), target)) return p;
    return nullptr;
}

bool ClassInfo::DerivesFrom(const ClassInfo* target) const {
    if (target == this) return true;
    return std::any_of(bases.begin(), bases.end(), [&](const BaseLink& b) { return b.base->DerivesFrom(target); });
}

ClassInfo& RegisterClass(const std::type_info& type, const std::string& fullName) {
    auto& r = TheRegistry();
    // Registering a type again under the same full name returns the existing class, so a binding
    // can run twice. An alias does not count as the same name here.
    if (auto it = r.byType.find(type); it != r.byType.end()) {
        if (it->second->fullName != fullName)
            throw InvalidOperationError("type already bound as " + it->second->fullName + ", not " + fullName);
        return *it->second;
    }
    if (fullName.empty() || fullName.front() == '.' || fullName.back() == '.')
        throw ArgumentError("bad class name '" + fullName + "'");
    if (r.byName.count(fullName)) throw InvalidOperationError("class name " + fullName + " is bound to another type");
    auto cls = std::make_unique<ClassInfo>();
    // The id is the index in classes, so it has to be read before the push_back below.
    cls->id = static_cast<int>(r.classes.size());
    cls->fullName = fullName;
    // "Game.UI.Button" splits into name "Button" and namespace "Game.UI"; a name without a dot
    // gets an empty namespace.
    const auto dot = fullName.rfind('.');
    cls->name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    cls->nameSpace = dot == std::string::npos ? "" : fullName.substr(0, dot);
    cls->type = &type;
    ClassInfo* raw = cls.get();
    r.classes.push_back(std::move(cls));
    r.byType.emplace(type, raw);
    r.byName.emplace(fullName, raw);
    return *raw;
}

void AddAlias(const ClassInfo& cls, const std::string& fullName) {
    auto& r = TheRegistry();
    if (auto it = r.byName.find(fullName); it != r.byName.end()) {
        if (it->second != &cls) throw InvalidOperationError("class name " + fullName + " is bound to another type");
        return;
    }
    // RegisterClass creates every ClassInfo as non-const, so casting const away from a registered
    // class is well defined.
    auto* named = const_cast<ClassInfo*>(&cls);
    r.byName.emplace(fullName, named);
    named->aliases.push_back(fullName);
}

const ClassInfo* FindClass(const std::type_info& type) {
    auto& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const ClassInfo* FindClass(const std::string& fullName) {
    auto& r = TheRegistry();
    auto it = r.byName.find(fullName);
    return it == r.byName.end() ? nullptr : it->second;
}

bool HasNamespace(const std::string& path) {
    // The added dot makes the match end on a whole segment: "Game" matches "Game.UI.Button" but
    // not "GameKit.Player", nor a class named just "Game".
    const std::string prefix = path + ".";
    for (auto& c : TheRegistry().classes) {
        if (c->fullName.compare(0, prefix.size(), prefix) == 0) return true;
        for (const std::string& alias : c->aliases)
            if (alias.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

const std::vector<std::unique_ptr<ClassInfo>>& AllClasses() { return TheRegistry().classes; }

ClassInfo& BeginClass(const std::type_info& type, const std::string& fullName, const ClassInfo*& slot) {
    ClassInfo& cls = RegisterClass(type, fullName);
    // Set only after registration succeeds; if RegisterClass throws, the slot keeps its old value.
    slot = &cls;
    return cls;
}

void AddBase(ClassInfo& cls, const ClassInfo* base, void* (*upcast)(void*)) {
    // A base already linked keeps its first upcast. The order of links is the order CastTo
    // searches.
    for (auto& b : cls.bases)
        if (b.base == base) return;
    cls.bases.push_back({base, upcast});
}

namespace {
// Binding the same signature again replaces it, so running a binding twice changes nothing.
void AddOrReplace(std::vector<std::unique_ptr<Callable>>& overloads, std::unique_ptr<Callable> c) {
    for (auto& o : overloads) {
        // The return type is not compared, so a callable differing only in its result replaces the
        // old one. It takes over the same position in the list.
        if (o->isMethod == c->isMethod && o->sig.params == c->sig.params && o->sig.minArgs == c->sig.minArgs) {
            o = std::move(c);
            return;
        }
    }
    overloads.push_back(std::move(c));
}
}  // namespace

void AddOverload(ClassInfo& cls, const std::string& name, std::unique_ptr<Callable> c, bool isStatic) {
    AddOrReplace(cls.AddMember(name, MemberKind::Method, isStatic).overloads, std::move(c));
}

void AddConstructor(ClassInfo& cls, std::unique_ptr<Callable> c) { AddOrReplace(cls.constructors, std::move(c)); }

void AddProperty(ClassInfo& cls, const std::string& name, std::unique_ptr<Callable> getter,
                 std::unique_ptr<Callable> setter, bool isStatic) {
    Member& m = cls.AddMember(name, MemberKind::Property, isStatic);
    // Both accessors are overwritten, so binding again with a null setter removes an earlier one.
    m.getter = std::move(getter);
    m.setter = std::move(setter);
}

void AddEnumerator(ClassInfo& cls, const std::string& name, int64_t value) {
    // A repeated name takes the new value but keeps its place in the order.
    for (auto& e : cls.enumerators)
        if (e.first == name) {
            e.second = value;
            return;
        }
    cls.enumerators.emplace_back(name, value);
}

}  // namespace Detail

std::vector<BoundClass> BoundClasses() {
    std::vector<BoundClass> out;
    for (auto& c : Detail::AllClasses()) out.push_back({c->fullName, c->generic, c->isEnum});
    return out;
}

}  // namespace Engine::Lua
