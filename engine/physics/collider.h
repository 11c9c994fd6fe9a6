#pragma once
// Colliders: the shapes physics queries see. A collider takes part while it is enabled and its
// object is active in the hierarchy; its world shape follows its transform (position, rotation
// and lossy scale), so a moved, rotated or scaled object is found where it now is by the next
// query. Destroying the object or the collider takes it out of the world.
#include "engine/core/component.h"
#include "engine/math/bounds.h"
#include "engine/math/ray.h"
#include "engine/math/vector.h"

namespace Engine {

struct RaycastHit;
namespace PhysicsDetail {
class PhysicsWorld;
struct ColliderSlot;
struct WorldShape;
}  // namespace PhysicsDetail

class Collider : public Behaviour {
    VELMORA_TYPE(Collider, Behaviour)
public:
    ~Collider() override;

    // Triggers are found by queries only when the query asks for them (Physics.queriesHitTriggers).
    bool IsTrigger() const noexcept { return m_isTrigger; }
    void SetIsTrigger(bool trigger) { m_isTrigger = trigger; }
    // In the object's local space, before its scale.
    const Vector3& Center() const noexcept { return m_center; }
    void SetCenter(const Vector3& center);

    // The world-space box around the shape as it is now (empty bounds at the object's position
    // while the collider is not in the world).
    Bounds GetBounds() const;
    // This collider alone: the nearest entry point of the ray within maxDistance.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    // The shape changed: the world takes it again before the next query.
    void ShapeChanged();

private:
    friend class PhysicsDetail::PhysicsWorld;
    // The shape in world space, from the transform as it is now.
    virtual void BuildShape(PhysicsDetail::WorldShape& shape) const = 0;
    Vector3 m_center;
    bool m_isTrigger = false;
    PhysicsDetail::ColliderSlot* m_slot = nullptr;  // set while in the world
};

class BoxCollider final : public Collider {
    VELMORA_TYPE(BoxCollider, Collider)
public:
    const Vector3& Size() const noexcept { return m_size; }
    void SetSize(const Vector3& size);

private:
    void BuildShape(PhysicsDetail::WorldShape& shape) const override;
    Vector3 m_size = Vector3::One();
};

class SphereCollider final : public Collider {
    VELMORA_TYPE(SphereCollider, Collider)
public:
    // Scaled by the largest of the object's three scale factors.
    float Radius() const noexcept { return m_radius; }
    void SetRadius(float radius);

private:
    void BuildShape(PhysicsDetail::WorldShape& shape) const override;
    float m_radius = 0.5f;
};

class CapsuleCollider final : public Collider {
    VELMORA_TYPE(CapsuleCollider, Collider)
public:
    enum class Direction { X = 0, Y = 1, Z = 2 };
    // Radius scaled by the larger scale across the axis, height (end to end, caps included) by
    // the scale along it.
    float Radius() const noexcept { return m_radius; }
    void SetRadius(float radius);
    float Height() const noexcept { return m_height; }
    void SetHeight(float height);
    Direction GetDirection() const noexcept { return m_direction; }
    void SetDirection(Direction direction);

private:
    void BuildShape(PhysicsDetail::WorldShape& shape) const override;
    float m_radius = 0.5f;
    float m_height = 2.0f;
    Direction m_direction = Direction::Y;
};

}  // namespace Engine
