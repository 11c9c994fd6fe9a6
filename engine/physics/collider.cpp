/*
 * Connects colliders to the physics world and turns their local settings into world-space shapes.
 * Enabling a collider adds it to the world, and disabling or destroying it takes it out. Setters
 * store the new value and then report the change, which only marks the collider for rebuilding at
 * the world's next sync. BuildShape reads the transform afresh on each call; besides the world,
 * GetBounds and Raycast use it for an answer that does not wait for a sync.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/physics.h"

namespace Engine {

using PhysicsDetail::PhysicsWorld;
using PhysicsDetail::WorldShape;

// Reflected writes go through the public setters, so they get the same range checks and mark the
// shape as changed just as direct calls do.
VELMORA_DEFINE_TYPE(Collider, "Engine.Collider") {
    type.Property("isTrigger", ValueKind::Bool, [](const Collider& c) { return c.IsTrigger(); },
                  [](Collider& c, const Value& v) { c.SetIsTrigger(detail::FromValue<bool>(v)); });
    type.Property("center", ValueKind::Vector3, [](const Collider& c) { return c.Center(); },
                  [](Collider& c, const Value& v) { c.SetCenter(v.As<Vector3>()); });
}

VELMORA_DEFINE_TYPE(BoxCollider, "Engine.BoxCollider") {
    type.Property("size", ValueKind::Vector3, [](const BoxCollider& c) { return c.Size(); },
                  [](BoxCollider& c, const Value& v) { c.SetSize(v.As<Vector3>()); });
}

VELMORA_DEFINE_TYPE(SphereCollider, "Engine.SphereCollider") {
    type.Property("radius", ValueKind::Float, [](const SphereCollider& c) { return c.Radius(); },
                  [](SphereCollider& c, const Value& v) { c.SetRadius(static_cast<float>(v.AsNumber())); });
}

VELMORA_DEFINE_TYPE(CapsuleCollider, "Engine.CapsuleCollider") {
    type.Property("radius", ValueKind::Float, [](const CapsuleCollider& c) { return c.Radius(); },
                  [](CapsuleCollider& c, const Value& v) { c.SetRadius(static_cast<float>(v.AsNumber())); })
        .Property("height", ValueKind::Float, [](const CapsuleCollider& c) { return c.Height(); },
                  [](CapsuleCollider& c, const Value& v) { c.SetHeight(static_cast<float>(v.AsNumber())); })
        .Property("direction", ValueKind::Int, [](const CapsuleCollider& c) { return static_cast<int>(c.GetDirection()); },
                  [](CapsuleCollider& c, const Value& v) {
                      const int64_t d = v.AsInteger();
                      // The number later picks a vector component in BuildShape, so it is checked
                      // before the cast to the enum; SetDirection itself takes any value. A 3
                      // throws and leaves the old direction in place.
                      if (d < 0 || d > 2) throw ArgumentOutOfRangeError("CapsuleCollider.direction is 0 (x), 1 (y) or 2 (z), not " + std::to_string(d));
                      c.SetDirection(static_cast<CapsuleCollider::Direction>(d));
                  });
}

namespace {

// Mirrored objects have negative scale factors, but extents and radii must not be negative.
Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void NotNegative(float value, const char* what) {
    // Written as a negated >= so that NaN is rejected too; value < 0 would be false for NaN and
    // let it pass. Zero is allowed.
    if (!(value >= 0)) throw ArgumentOutOfRangeError(std::string(what) + " must be a number of at least 0");
}

}  // namespace

// Without this the world would keep a pointer to a dead collider. If OnDisable has already run,
// the slot is null and Remove does nothing.
Collider::~Collider() { PhysicsWorld::Instance().Remove(*this); }

void Collider::OnEnable() { PhysicsWorld::Instance().Add(*this); }
void Collider::OnDisable() { PhysicsWorld::Instance().Remove(*this); }
void Collider::ShapeChanged() { PhysicsWorld::Instance().ShapeChanged(*this); }

void Collider::SetCenter(const Vector3& center) {
    m_center = center;
    ShapeChanged();
}

Bounds Collider::GetBounds() const {
    // Outside the world the transform may be missing, and BuildShape dereferences it unchecked, so
    // this case returns before any shape is built.
    if (!m_slot) return Bounds(GetTransform() ? GetTransform()->Position() : Vector3::Zero(), Vector3::Zero());
    WorldShape shape;
    BuildShape(shape);
    return shape.Aabb();
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    // The negated comparison also turns away a NaN distance. On every false return hit keeps its
    // earlier contents.
    if (!m_slot || ray.direction.SqrMagnitude() == 0 || !(maxDistance >= 0)) return false;
    WorldShape shape;
    BuildShape(shape);
    float distance = 0;
    Vector3 normal;
    if (!PhysicsDetail::RayHit(shape, ray.origin, ray.direction, maxDistance, distance, normal)) return false;
    // The hit record holds a non-const collider pointer while this query is const, hence the cast.
    hit = RaycastHit{const_cast<Collider*>(this), ray.GetPoint(distance), normal, distance};
    return true;
}

void BoxCollider::SetSize(const Vector3& size) {
    // The smallest side decides: for (1, -2, 3) the check sees -2 and throws before m_size is
    // touched.
    NotNegative(std::min({size.x, size.y, size.z}), "BoxCollider.size");
    m_size = size;
    ShapeChanged();
}

void BoxCollider::BuildShape(WorldShape& shape) const {
    const Transform& t = *GetTransform();
    const Quaternion rotation = t.Rotation();
    shape.kind = WorldShape::Kind::Box;
    shape.center = t.TransformPoint(Center());
    // The axes carry rotation only and keep length 1; scale goes into the half extents, so it is
    // not applied twice.
    shape.axes[0] = rotation * Vector3::Right();
    shape.axes[1] = rotation * Vector3::Up();
    shape.axes[2] = rotation * Vector3::Forward();
    // Size (2, 1, 1) under scale (-3, 1, 1) gives half extents (3, 0.5, 0.5).
    shape.halfExtents = Abs(Vector3::Scale(m_size, t.LossyScale())) * 0.5f;
}

void SphereCollider::SetRadius(float radius) {
    NotNegative(radius, "SphereCollider.radius");
    m_radius = radius;
    ShapeChanged();
}

void SphereCollider::BuildShape(WorldShape& shape) const {
    const Transform& t = *GetTransform();
    const Vector3 scale = Abs(t.LossyScale());
    shape.kind = WorldShape::Kind::Sphere;
    shape.center = t.TransformPoint(Center());
    // A sphere cannot stretch, so the largest factor wins: radius 0.5 under scale (1, 3, 2)
    // becomes 1.5.
    shape.radius = m_radius * std::max({scale.x, scale.y, scale.z});
}

void CapsuleCollider::SetRadius(float radius) {
    NotNegative(radius, "CapsuleCollider.radius");
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    NotNegative(height, "CapsuleCollider.height");
    m_height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(Direction direction) {
    m_direction = direction;
    ShapeChanged();
}

void CapsuleCollider::BuildShape(WorldShape& shape) const {
    const Transform& t = *GetTransform();
    const Vector3 scale = Abs(t.LossyScale());
    const auto axis = static_cast<std::size_t>(m_direction);
    const float along = scale[axis];
    // The modulo picks the two other axes: for Y (1) these are 2 and 0, that is z and x.
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    Vector3 unit;
    unit[axis] = 1;
    shape.kind = WorldShape::Kind::Capsule;
    shape.center = t.TransformPoint(Center());
    shape.radius = m_radius * across;
    // a and b are the centres of the round caps, so the radius comes off half the height: height 2
    // and radius 0.5 at scale 1 give 0.5. A height below the diameter would turn negative; clamped
    // to 0, both ends meet and the capsule becomes a sphere.
    const float half = std::max(m_height * along * 0.5f - shape.radius, 0.0f);
    const Vector3 offset = (t.Rotation() * unit) * half;
    shape.a = shape.center - offset;
    shape.b = shape.center + offset;
}

}  // namespace Engine
