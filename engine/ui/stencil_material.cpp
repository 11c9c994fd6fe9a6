/*
 * Builds clones of a material with a given stencil state and colour mask, and hands out the same
 * clone for equal requests. The cache holds weak references, so the callers' shared pointers
 * decide how long a variant lives. Expired entries stay in the map until a sweep or a new request
 * for their key.
 */
#include "engine/ui/stencil_material.h"

#include <map>
#include <tuple>

namespace Engine::StencilMaterial {
namespace {

// The base is named by instance id and revision: an edited base gets fresh variants.
using Key = std::tuple<uint32_t, uint32_t, int, int, int, int, int, int>;

std::map<Key, std::weak_ptr<Material>>& Cache() {
    static std::map<Key, std::weak_ptr<Material>> cache;
    return cache;
}

void DropExpired() {
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
}

}  // namespace

std::shared_ptr<Material> Add(Material* base, int reference, StencilOp operation, CompareFunction comparison, int colorWriteMask,
                              uint8_t readMask, uint8_t writeMask) {
    if (!base) return nullptr;
    const Key key{base->GetInstanceID(), base->Revision(), reference, static_cast<int>(operation), static_cast<int>(comparison), colorWriteMask,
                  readMask, writeMask};
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end())
        if (auto alive = it->second.lock()) return alive;
    // Sweeps only once the map has grown past 64 entries; live variants stay, so this is no upper
    // limit.
    if (cache.size() > 64) DropExpired();
    auto variant = base->Clone(base->GetName() + " (stencil " + std::to_string(reference) + ")");
    StencilState s;
    s.enabled = true;
    s.reference = reference;
    s.passOperation = operation;
    s.comparison = comparison;
    s.readMask = readMask;
    s.writeMask = writeMask;
    variant->SetStencil(s);
    variant->SetColorMask(colorWriteMask);
    // Assignment also replaces an expired entry under this key, which emplace would leave in
    // place.
    cache[key] = variant;
    return variant;
}

size_t LiveCount() {
    DropExpired();
    return Cache().size();
}

}  // namespace Engine::StencilMaterial
