#pragma once
// Placement in the hierarchy: local position, rotation and scale relative to the parent.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Engine {

class SceneObject;

class Transform final : public Component {
    VELMORA_TYPE(Transform, Component)
public:
    Transform* Parent() const noexcept;
    // Moves the object under `parent` (a root of the parent's scene when null). With
    // worldPositionStays the world placement is kept, otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const noexcept;
    Transform* GetChild(int index) const;
    // "a/b/c" relative to this transform.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform& ancestor) const;
    Transform* Root() const;

    const Vector3& LocalPosition() const noexcept { return m_localPosition; }
    void SetLocalPosition(const Vector3& v);
    const Quaternion& LocalRotation() const noexcept { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q);
    const Vector3& LocalScale() const noexcept { return m_localScale; }
    void SetLocalScale(const Vector3& v);
    Vector3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);

    Vector3 Position() const;
    void SetPosition(const Vector3& world);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 LossyScale() const;
    Vector3 EulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);

    const Matrix4x4& LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;
    void Translate(const Vector3& delta);

    Vector3 Forward() const;
    Vector3 Up() const;
    Vector3 Right() const;

    void CopyTo(Component& clone) const override;

    // Counts placement changes of every transform: services that mirror placements (physics)
    // skip their check while it stands still.
    static uint64_t ChangeCount() noexcept { return s_changes; }

private:
    friend class SceneObject;
    void MarkDirty();
    static std::vector<std::unique_ptr<SceneObject>>& SiblingList(SceneObject& o, SceneObject* parent);
    Vector3 m_localPosition = Vector3::Zero();
    Quaternion m_localRotation = Quaternion::Identity();
    Vector3 m_localScale = Vector3::One();
    mutable Matrix4x4 m_localToWorld;
    mutable bool m_dirty = true;
    static inline uint64_t s_changes = 0;
};

}  // namespace Engine
