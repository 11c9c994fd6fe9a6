/*
 * Keeps the process-wide table of type descriptions and answers lookups by name, ancestry and
 * field. Add takes ownership and files each type under its full and short name; the queries then
 * follow base pointers from the derived type upwards.
 */
#include "engine/core/type_registry.h"

#include <map>

#include "engine/core/errors.h"

namespace Engine {
namespace {
struct Registry {
    // Owns the descriptions; the heap allocation keeps the map's raw pointers valid when the
    // vector grows.
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::map<std::string, TypeInfo*, std::less<>> byName;
};
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

bool TypeInfo::IsA(const TypeInfo& other) const noexcept {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

// Collects derived to base, then reads backwards. The pointers lead into each type's field vector,
// so adding fields later can invalidate them.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

// Searches the derived type first, so a redeclared name hides the inherited field.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& t : TheRegistry().types) out.push_back(t.get());
    return out;
}

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    auto& r = TheRegistry();
    if (r.byName.count(info->fullName)) throw InvalidOperationError("type registered twice: " + info->fullName);
    TypeInfo* raw = info.get();
    r.types.push_back(std::move(info));
    r.byName[raw->fullName] = raw;
    r.byName.emplace(raw->name, raw);  // the short name goes to the first type that takes it
    return *raw;
}

}  // namespace Engine
