/*
 * Keeps the enabled colliders in a Bullet bounding-box tree and finds candidates for ray and box
 * queries. Each collider owns one slot, which links it to its tree proxy and to its place in the
 * slot and dirty lists. Adding a collider or changing its shape only marks the slot; Sync also
 * looks for moved transforms and then rebuilds all marked slots. Queries do not sync by
 * themselves, so Sync has to run first for them to see recent changes.
 */
#include "engine/physics/detail/physics_world.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace Engine::PhysicsDetail {
namespace {

btVector3 Bt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }

void AabbOf(const WorldShape& shape, btVector3& min, btVector3& max) {
    const Bounds b = shape.Aabb();
    min = Bt(b.Min());
    max = Bt(b.Max());
}

// Lives for one rayTest call only, as it holds the visitor by reference. Distances are in
// multiples of direction, so they are true lengths only for a unit direction.
struct RayCallback final : btBroadphaseRayCallback {
    const std::function<void(ColliderSlot&, float)>& visit;
    btVector3 from;
    RayCallback(const btVector3& from_, const btVector3& direction, float length,
                const std::function<void(ColliderSlot&, float)>& visit_)
        : visit(visit_), from(from_) {
        for (int i = 0; i < 3; ++i) {
            // Bullet's tree walk reads the inverse direction, the signs and the maximum length
            // from the callback, so all are set here. A zero component gets a huge inverse in
            // place of a division by zero.
            m_rayDirectionInverse[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Where the ray enters the box (0 when it starts inside), for nearest-first testing.
        btScalar enter = 0;
        for (int i = 0; i < 3; ++i) {
            btScalar t1 = (proxy->m_aabbMin[i] - from[i]) * m_rayDirectionInverse[i];
            btScalar t2 = (proxy->m_aabbMax[i] - from[i]) * m_rayDirectionInverse[i];
            // The ray is inside the box once it has passed the near plane on all axes, so the
            // largest near value counts. Going along x from 0 towards a box spanning 2 to 4 gives
            // 2 and 4, and enter becomes 2.
            enter = std::max(enter, std::min(t1, t2));
        }
        // The client object is the slot that Rebuild handed to createProxy. The visitor runs in
        // the middle of the tree walk, so it must not remove colliders, which would destroy
        // proxies under it.
        visit(*static_cast<ColliderSlot*>(proxy->m_clientObject), static_cast<float>(enter));
        return true;
    }
};

struct BoxCallback final : btBroadphaseAabbCallback {
    const std::function<void(ColliderSlot&)>& visit;
    explicit BoxCallback(const std::function<void(ColliderSlot&)>& visit_) : visit(visit_) {}
    bool process(const btBroadphaseProxy* proxy) override {
        visit(*static_cast<ColliderSlot*>(proxy->m_clientObject));
        return true;
    }
};

}  // namespace

struct PhysicsWorld::Tree {
    // Declared before the broadphase, which takes its address, so it is built first and destroyed
    // last.
    btNullPairCache pairs;  // queries only: no pairs kept
    btDbvtBroadphase broadphase{&pairs};
    // Deferring collision keeps inserts and moves from searching for overlapping pairs, which
    // these queries do not need.
    Tree() { broadphase.m_deferedcollide = true; }
};

// Never destroyed: scenes torn down at exit still take their colliders out.
PhysicsWorld& PhysicsWorld::Instance() {
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() : m_tree(std::make_unique<Tree>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// A collider enters the tree at the next sync, not here: objects are made where their template
// stands and moved into place afterwards, and thousands of proxies inserted at one spot degrade
// the tree into a list (every later insert, move and removal walks it).
void PhysicsWorld::Add(Collider& collider) {
    if (collider.m_slot) return;
    // Allocated separately so its address stays fixed while m_slots grows or is reordered; the
    // collider, the dirty list and the proxy all point to it.
    auto slot = std::make_unique<ColliderSlot>();
    slot->collider = &collider;
    slot->index = m_slots.size();
    collider.m_slot = slot.get();
    MarkDirty(*slot);
    m_slots.push_back(std::move(slot));
}

void PhysicsWorld::Remove(Collider& collider) {
    ColliderSlot* slot = collider.m_slot;
    if (!slot) return;
    collider.m_slot = nullptr;
    // A collider removed before its first sync has no proxy yet.
    if (slot->proxy) m_tree->broadphase.destroyProxy(slot->proxy, nullptr);
    if (slot->dirty) {
        const std::size_t at = slot->dirtyIndex;
        // The last entry fills the gap and takes over its index: removing A from A, B, C leaves C,
        // B. If the slot is itself the last, it is copied onto itself and then popped.
        m_dirty[at] = m_dirty.back();
        m_dirty[at]->dirtyIndex = at;
        m_dirty.pop_back();
    }
    const std::size_t index = slot->index;
    if (index + 1 != m_slots.size()) {
        std::swap(m_slots[index], m_slots.back());
        m_slots[index]->index = index;
    }
    // This frees the slot, so it has to come after the last use of the pointer.
    m_slots.pop_back();
}

void PhysicsWorld::ShapeChanged(Collider& collider) {
    if (ColliderSlot* slot = collider.m_slot) MarkDirty(*slot);
}

void PhysicsWorld::MarkDirty(ColliderSlot& slot) {
    // The flag keeps a slot in the list once however often it changes, which Remove relies on when
    // it deletes a single entry.
    if (slot.dirty) return;
    slot.dirty = true;
    slot.dirtyIndex = m_dirty.size();
    m_dirty.push_back(&slot);
}

void PhysicsWorld::Rebuild(ColliderSlot& slot) {
    slot.collider->BuildShape(slot.shape);
    btVector3 min, max;
    AabbOf(slot.shape, min, max);
    if (slot.proxy) {
        m_tree->broadphase.setAabb(slot.proxy, min, max, nullptr);
    } else {
        // Records where the shape was built, so a later scan does not take an unmoved collider for
        // a moved one.
        slot.placement = slot.collider->GetTransform()->LocalToWorldMatrix();
        slot.proxy = m_tree->broadphase.createProxy(min, max, 0, &slot, 1, -1, nullptr);
    }
    // Clears only the flag. The list entry stays until Sync has finished looping over the list.
    slot.dirty = false;
}

void PhysicsWorld::Sync() {
    // Any transform changed since the last look: find the colliders whose placement moved.
    const uint64_t changes = Transform::ChangeCount();
    // The counter covers all transforms, so any movement causes one scan of every slot, and none
    // at all skips it.
    if (changes != m_seenTransformChanges) {
        m_seenTransformChanges = changes;
        for (auto& slot : m_slots) {
            const Matrix4x4& now = slot->collider->GetTransform()->LocalToWorldMatrix();
            if (now == slot->placement) continue;
            slot->placement = now;
            MarkDirty(*slot);
        }
    }
    // Runs after the scan so that colliders just found to have moved are rebuilt in the same pass.
    for (ColliderSlot* slot : m_dirty) Rebuild(*slot);
    m_dirty.clear();
}

void PhysicsWorld::RayCandidates(const Vector3& from, const Vector3& direction, float length,
                                 const std::function<void(ColliderSlot&, float)>& visit) {
    RayCallback callback(Bt(from), Bt(direction), length, visit);
    // Only boxes are tested here, so the visitor still has to check the exact shape.
    m_tree->broadphase.rayTest(Bt(from), Bt(from + direction * length), callback);
}

void PhysicsWorld::BoxCandidates(const Bounds& box, const std::function<void(ColliderSlot&)>& visit) {
    BoxCallback callback(visit);
    m_tree->broadphase.aabbTest(Bt(box.Min()), Bt(box.Max()), callback);
}

}  // namespace Engine::PhysicsDetail
