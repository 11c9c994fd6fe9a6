/*
 * Answers ray and overlap queries in two stages: the world proposes colliders whose boxes match,
 * then the exact shape tests decide. A query first rejects unusable input, then syncs the world,
 * so that the tree and the shapes in its slots are current before candidates are read. Passes
 * drops colliders by trigger setting and layer ahead of the costlier shape test. Results are
 * ordered by distance or instance id, because the tree reports candidates in no particular order.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/detail/physics_world.h"

namespace Engine {

using PhysicsDetail::ColliderSlot;
using PhysicsDetail::PhysicsWorld;
using PhysicsDetail::WorldShape;

namespace {

// Longer rays are cut here: far beyond any scene, still finite for the tree's box tests.
constexpr float kLongestRay = 1e30f;

// UseGlobal defers to queriesHitTriggers, which is read anew for each trigger collider tested.
bool Passes(const Collider& c, int layerMask, QueryTriggerInteraction triggers) {
    if (c.IsTrigger()) {
        const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                                 (triggers == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
        if (!hitTriggers) return false;
    }
    const int layer = c.GetSceneObject()->Layer();
    // The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
    // count, is undefined. Layer 5 passes with mask 0x20: 0x20 >> 5 leaves 1.
    return layer >= 0 && layer < 32 && (static_cast<uint32_t>(layerMask) >> layer) & 1u;
}

// A lower instance id counts as older. This settles ties and gives the overlaps a repeatable
// order.
bool Older(const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); }

float RayLength(const Ray& ray, float maxDistance) {
    // Written as a negated >= so that NaN is refused along with negative values. The -1 tells
    // callers to report nothing; a zero distance stays valid.
    if (!(maxDistance >= 0) || ray.direction.SqrMagnitude() == 0) return -1;
    return std::min(maxDistance, kLongestRay);
}

}  // namespace

// Null for a default hit, which has no collider.
Transform* RaycastHit::GetTransform() const { return collider ? collider->GetTransform() : nullptr; }

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    const float length = RayLength(ray, maxDistance);
    if (length < 0) return false;
    PhysicsWorld& world = PhysicsWorld::Instance();
    world.Sync();
    // Candidates nearest box first: a hit nearer than the next box ends the search.
    thread_local std::vector<std::pair<float, ColliderSlot*>> candidates;
    // The list keeps its capacity between calls on the same thread, so it has to be emptied first.
    candidates.clear();
    world.RayCandidates(ray.origin, ray.direction, length, [&](ColliderSlot& slot, float enter) {
        if (Passes(*slot.collider, layerMask, triggers)) candidates.emplace_back(enter, &slot);
    });
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : Older(a.second->collider, b.second->collider);
    });
    bool found = false;
    for (const auto& [enter, slot] : candidates) {
        // A shape cannot be hit before its enclosing box is entered. With a hit at 4, a box
        // entered at 5 ends the search, but one entered at exactly 4 is still tested, as it may
        // hold an older collider at the same distance.
        if (found && enter > hit.distance) break;
        float distance = 0;
        Vector3 normal;
        if (!PhysicsDetail::RayHit(slot->shape, ray.origin, ray.direction, length, distance, normal)) continue;
        if (found && (distance > hit.distance || (distance == hit.distance && !Older(slot->collider, hit.collider))))
            continue;
        found = true;
        // Written on success alone, so the caller's hit is untouched when the ray misses.
        hit = RaycastHit{slot->collider, ray.GetPoint(distance), normal, distance};
    }
    return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    const float length = RayLength(ray, maxDistance);
    if (length < 0) return hits;
    PhysicsWorld& world = PhysicsWorld::Instance();
    world.Sync();
    // All hits are wanted, so there is no early end to gain from sorting first; candidates are
    // tested as they arrive and the hits sorted afterwards.
    world.RayCandidates(ray.origin, ray.direction, length, [&](ColliderSlot& slot, float) {
        if (!Passes(*slot.collider, layerMask, triggers)) return;
        float distance = 0;
        Vector3 normal;
        if (PhysicsDetail::RayHit(slot.shape, ray.origin, ray.direction, length, distance, normal))
            hits.push_back(RaycastHit{slot.collider, ray.GetPoint(distance), normal, distance});
    });
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : Older(a.collider, b.collider);
    });
    return hits;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    // Refuses NaN as well as negative radii. Radius 0 is allowed and finds the shapes containing
    // the point.
    if (!(radius >= 0)) return found;
    PhysicsWorld& world = PhysicsWorld::Instance();
    world.Sync();
    world.BoxCandidates(Bounds(position, Vector3(radius, radius, radius)), [&](ColliderSlot& slot) {
        if (Passes(*slot.collider, layerMask, triggers) && PhysicsDetail::OverlapsSphere(slot.shape, position, radius))
            found.push_back(slot.collider);
    });
    std::sort(found.begin(), found.end(), Older);
    return found;
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                                           int layerMask, QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    // Negative half extents would break the clamping in the box distance; zero is allowed and
    // gives a flat box.
    if (!(halfExtents.x >= 0 && halfExtents.y >= 0 && halfExtents.z >= 0)) return found;
    WorldShape box;
    box.kind = WorldShape::Kind::Box;
    box.center = center;
    // The exact tests need unit axes, which a quaternion of another length might not give.
    const Quaternion q = orientation.Normalized();
    box.axes[0] = q * Vector3::Right();
    box.axes[1] = q * Vector3::Up();
    box.axes[2] = q * Vector3::Forward();
    box.halfExtents = halfExtents;
    PhysicsWorld& world = PhysicsWorld::Instance();
    world.Sync();
    // The tree is asked with the upright box around the rotated one, so some candidates fail the
    // exact test.
    world.BoxCandidates(box.Aabb(), [&](ColliderSlot& slot) {
        if (Passes(*slot.collider, layerMask, triggers) && PhysicsDetail::OverlapsBox(slot.shape, box))
            found.push_back(slot.collider);
    });
    std::sort(found.begin(), found.end(), Older);
    return found;
}

void Physics::SyncTransforms() { PhysicsWorld::Instance().Sync(); }

// Counts without syncing, so colliders still waiting for their place in the tree are included.
int Physics::ColliderCount() { return static_cast<int>(PhysicsWorld::Instance().Count()); }

}  // namespace Engine
