#pragma once
// The colliders in the world, in Bullet's dynamic AABB tree (its broad phase). Queries first bring
// the tree up to date with every collider added and every transform and shape change made since
// the last query, then ask it for candidates and decide each with the exact tests of shapes.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/matrix4x4.h"
#include "engine/physics/detail/shapes.h"

class btBroadphaseProxy;

namespace Engine {
class Collider;
}

namespace Engine::PhysicsDetail {

struct ColliderSlot {
    Collider* collider = nullptr;
    btBroadphaseProxy* proxy = nullptr;  // none until the first sync after it was added
    WorldShape shape;
    Matrix4x4 placement;         // the transform the shape was built from
    std::size_t index = 0;       // in the world's slot list
    std::size_t dirtyIndex = 0;  // in the dirty list, while dirty
    bool dirty = false;
};

class PhysicsWorld {
public:
    static PhysicsWorld& Instance();
    ~PhysicsWorld();

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void ShapeChanged(Collider& collider);
    // Brings every shape in the tree to its transform's current placement.
    void Sync();
    std::size_t Count() const noexcept { return m_slots.size(); }

    // Candidates whose boxes the segment from `from` along the unit `direction` for `length`
    // crosses, with the distance at which it enters each box; in no particular order.
    void RayCandidates(const Vector3& from, const Vector3& direction, float length,
                       const std::function<void(ColliderSlot&, float enter)>& visit);
    void BoxCandidates(const Bounds& box, const std::function<void(ColliderSlot&)>& visit);

private:
    PhysicsWorld();
    void MarkDirty(ColliderSlot& slot);
    void Rebuild(ColliderSlot& slot);
    struct Tree;
    std::unique_ptr<Tree> m_tree;
    std::vector<std::unique_ptr<ColliderSlot>> m_slots;
    std::vector<ColliderSlot*> m_dirty;
    uint64_t m_seenTransformChanges = 0;
};

}  // namespace Engine::PhysicsDetail
