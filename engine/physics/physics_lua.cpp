/*
 * Exposes the physics queries, their hit type, the trigger enum and the collider classes to Lua.
 * BindPhysics registers them all in one pass, starting with the core bindings they build on. Small
 * wrappers turn the C++ pattern of a bool result with an out parameter into an optional, which
 * scripts receive as a hit or nil. Scripts and C++ share the same state: setting
 * QueriesHitTriggers from Lua changes the flag that the C++ queries read.
 */
#include "engine/physics/physics_lua.h"

#include <limits>
#include <optional>

#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace Engine::Lua {

namespace {
// Stands in when a script leaves out maxDistance; the world queries cut it to a finite length
// themselves.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();
using Q = QueryTriggerInteraction;

// Gives Physics::Raycast a form that returns its hit, so a miss is an empty optional and not a
// default hit with a null collider.
std::optional<RaycastHit> Nearest(const Ray& ray, float maxDistance, int layerMask, Q triggers) {
    RaycastHit hit;
    if (!Physics::Raycast(ray, hit, maxDistance, layerMask, triggers)) return std::nullopt;
    return hit;
}
}  // namespace

void BindPhysics() {
    // Initialising a function-local static runs the lambda once, even if several threads arrive
    // together; the others wait until registration is complete.
    static const bool done = [] {
        BindEngineCore();  // the bases, Ray, Bounds
        Enum<Q>("Engine.QueryTriggerInteraction")
            .Value("UseGlobal", Q::UseGlobal)
            .Value("Ignore", Q::Ignore)
            .Value("Collide", Q::Collide);
        // Collider and Transform are given a getter alone, whereas point, normal and distance are
        // bound directly as fields.
        Class<RaycastHit>("Engine.RaycastHit")
            .ValueType()
            .Property("Collider", [](const RaycastHit& h) { return h.collider; })
            .Property("Transform", [](const RaycastHit& h) { return h.GetTransform(); })
            .Field("point", &RaycastHit::point)
            .Field("normal", &RaycastHit::normal)
            .Field("distance", &RaycastHit::distance);
        // isTrigger, center, size, radius, height and direction are registry fields.
        Class<Collider>("Engine.Collider")
            .Base<Behaviour>()
            .Property("Bounds", &Collider::GetBounds)
            .Method("Raycast",
                    [](const Collider& c, const Ray& ray, float maxDistance) -> std::optional<RaycastHit> {
                        // Tests this one collider, with the same hit-or-nil result as the world
                        // query.
                        RaycastHit hit;
                        if (!c.Raycast(ray, hit, maxDistance)) return std::nullopt;
                        return hit;
                    },
                    Defaults(kNoLimit), Names{"ray", "maxDistance"});
        // The three shape classes add no members here; Bounds and Raycast come from
        // Engine.Collider, registered just before as their base.
        Class<BoxCollider>("Engine.BoxCollider").Base<Collider>();
        Class<SphereCollider>("Engine.SphereCollider").Base<Collider>();
        Class<CapsuleCollider>("Engine.CapsuleCollider").Base<Collider>();
        // Raycast gives the hit or nil; RaycastAll and the overlaps give arrays.
        Class<Physics>("Engine.Physics")
            .StaticProperty("AllLayers", [] { return Physics::AllLayers; })
            .StaticProperty("DefaultRaycastLayers", [] { return Physics::DefaultRaycastLayers; })
            .StaticProperty("QueriesHitTriggers", [] { return Physics::queriesHitTriggers; },
                            [](bool hit) { Physics::queriesHitTriggers = hit; })
            .Static("Raycast", &Nearest, Defaults(kNoLimit, Physics::DefaultRaycastLayers, Q::UseGlobal),
                    Names{"ray", "maxDistance", "layerMask", "queryTriggerInteraction"})
            .Static("RaycastAll",
                    [](const Ray& ray, float maxDistance, int layerMask, Q triggers) {
                        // The defaults cover the trailing parameters, so a script must pass the
                        // ray and may omit the rest.
                        return Physics::RaycastAll(ray, maxDistance, layerMask, triggers);
                    },
                    Defaults(kNoLimit, Physics::DefaultRaycastLayers, Q::UseGlobal),
                    Names{"ray", "maxDistance", "layerMask", "queryTriggerInteraction"})
            .Static("OverlapSphere",
                    [](const Vector3& position, float radius, int layerMask, Q triggers) {
                        // Position and radius have no default; the layer mask falls back to all
                        // layers.
                        return Physics::OverlapSphere(position, radius, layerMask, triggers);
                    },
                    Defaults(Physics::AllLayers, Q::UseGlobal), Names{"position", "radius", "layerMask", "queryTriggerInteraction"})
            .Static("OverlapBox",
                    [](const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation, int layerMask,
                       Q triggers) { return Physics::OverlapBox(center, halfExtents, orientation, layerMask, triggers); },
                    Defaults(Quaternion::Identity(), Physics::AllLayers, Q::UseGlobal),
                    Names{"center", "halfExtents", "orientation", "layerMask", "queryTriggerInteraction"})
            .Static("SyncTransforms", &Physics::SyncTransforms);
        // The value has no meaning beyond giving the static something to hold.
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
