/*
 * Places objects in the hierarchy and converts between local and world space. Local position,
 * rotation and scale are what is stored; the world matrix is a cache that the setters mark dirty
 * down the subtree and that a later read rebuilds, parents first. World setters convert through
 * the parent and store local values, so they end in the same marking. Changing the parent also
 * moves ownership of the object between sibling lists, and behaviours are told once the move is
 * complete.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/detail/guarded.h"
#include "engine/core/errors.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace Engine {
namespace {

// Tells the live behaviours of `o` about a hierarchy change; a failing handler is logged.
void NotifyHierarchy(SceneObject& o, void (Behaviour::*handler)(), const char* name) {
    // GetComponents returns a fresh vector, so a handler that adds components does not disturb
    // this loop.
    for (Behaviour* b : o.GetComponents<Behaviour>())
        if (b->IsActiveAndEnabled()) detail::Guarded(*b, name, [&] { (b->*handler)(); });
}

}  // namespace

// The fields go through the setters, not straight to the members, so a value written through the
// registry also marks cached matrices dirty.
VELMORA_DEFINE_TYPE(Transform, "Engine.Transform") {
    type.Property("localPosition", ValueKind::Vector3, [](const Transform& t) { return t.LocalPosition(); },
                  [](Transform& t, const Value& v) { t.SetLocalPosition(v.As<Vector3>()); });
    type.Property("localRotation", ValueKind::Quaternion, [](const Transform& t) { return t.LocalRotation(); },
                  [](Transform& t, const Value& v) { t.SetLocalRotation(v.As<Quaternion>()); });
    type.Property("localScale", ValueKind::Vector3, [](const Transform& t) { return t.LocalScale(); },
                  [](Transform& t, const Value& v) { t.SetLocalScale(v.As<Vector3>()); });
}

// With a null parent this is the root list of the object's scene, so `o` must belong to one.
// Entries own their objects: whoever takes one out takes over its lifetime.
std::vector<std::unique_ptr<SceneObject>>& Transform::SiblingList(SceneObject& o, SceneObject* parent) {
    return parent ? parent->m_children : o.m_scene->m_roots;
}

Transform* Transform::Parent() const noexcept {
    SceneObject* owner = GetSceneObject();
    return owner && owner->m_parent ? owner->m_parent->m_transform : nullptr;
}

// The count rises even when the walk stops early. Stopping at a dirty transform relies on
// everything below it being dirty too, which holds because LocalToWorldMatrix cleans the parents
// before the child.
void Transform::MarkDirty() {
    ++s_changes;
    if (m_dirty) return;
    m_dirty = true;
    for (auto& child : GetSceneObject()->m_children) child->m_transform->MarkDirty();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* self = GetSceneObject();
    SceneObject* newParent = parent ? parent->GetSceneObject() : nullptr;
    if (newParent == self->m_parent && (newParent || self->m_scene)) return;
    // The walk starts at the new parent itself, so parenting to itself is refused as well. It runs
    // before anything is changed, so a throw leaves the hierarchy as it was.
    for (Transform* t = parent; t; t = t->Parent())
        if (t == this) throw InvalidOperationError("cannot make a transform a child of itself or its children");

    Vector3 worldPos;
    Quaternion worldRot;
    Vector3 worldScale;
    // World values depend on the current parent chain, so they must be read before the object is
    // relinked.
    if (worldPositionStays) {
        worldPos = Position();
        worldRot = Rotation();
        worldScale = LossyScale();
    }

    SceneObject* oldParent = self->m_parent;
    auto& oldList = SiblingList(*self, self->m_parent);
    auto it = std::find_if(oldList.begin(), oldList.end(), [&](const auto& o) { return o.get() == self; });
    // Between the two lists this local is the sole owner; erasing the slot first would destroy the
    // object.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    oldList.erase(it);

    // Without a new parent the object becomes a root of the scene it is already in.
    Scene* scene = newParent ? newParent->m_scene : self->m_scene;
    self->m_parent = newParent;
    if (newParent)
        newParent->m_children.push_back(std::move(owned));
    else
        scene->m_roots.push_back(std::move(owned));
    if (scene != self->m_scene) self->SetSceneOfSubtree(scene);

    // Clearing the flag first keeps MarkDirty from returning early, so the children are visited
    // under the new parent.
    m_dirty = false;
    MarkDirty();
    if (worldPositionStays) {
        SetRotation(worldRot);
        SetPosition(worldPos);
        // Scale is divided per axis: world 6 under a parent scale of 2 gives local 3. A parent
        // scale of 0 gives 0 instead of infinity or NaN.
        const Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
        auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        SetLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                       safeDiv(worldScale.z, parentScale.z)});
    }
    self->RefreshActive(self->ParentActive());
    // Handlers run arbitrary code and may destroy this object, so the reference is tested again
    // before each later notification.
    Ref<SceneObject> alive(self);
    if (oldParent) NotifyHierarchy(*oldParent, &Behaviour::OnTransformChildrenChanged, "OnTransformChildrenChanged");
    if (alive) NotifyHierarchy(*self, &Behaviour::OnTransformParentChanged, "OnTransformParentChanged");
    if (alive && newParent) NotifyHierarchy(*newParent, &Behaviour::OnTransformChildrenChanged, "OnTransformChildrenChanged");
}

int Transform::ChildCount() const noexcept { return static_cast<int>(GetSceneObject()->m_children.size()); }

Transform* Transform::GetChild(int index) const {
    auto& children = GetSceneObject()->m_children;
    if (index < 0 || index >= static_cast<int>(children.size()))
        throw ArgumentOutOfRangeError("child index " + std::to_string(index) + " out of range");
    return children[static_cast<std::size_t>(index)]->m_transform;
}

// For "a/b" the first pass takes "a" and leaves "b", the second takes "b" and ends. An empty path
// returns this transform. Among children of equal name the first wins, and later ones are not
// tried if the rest of the path fails below it.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (auto& child : current->GetSceneObject()->m_children)
            if (child->GetName() == part) {
                next = child->m_transform;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

int Transform::GetSiblingIndex() const {
    SceneObject* self = GetSceneObject();
    auto& list = SiblingList(*self, self->m_parent);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == self) return static_cast<int>(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject* self = GetSceneObject();
    auto& list = SiblingList(*self, self->m_parent);
    int current = GetSiblingIndex();
    // The index is the final position, counted after removal: in A B C D, moving A to 2 leaves B C
    // D and then gives B C A D. Reordering roots notifies nobody.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (current < 0 || current == index) return;
    auto owned = std::move(list[static_cast<std::size_t>(current)]);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, std::move(owned));
    if (self->m_parent) NotifyHierarchy(*self->m_parent, &Behaviour::OnTransformChildrenChanged, "OnTransformChildrenChanged");
}

// The oversized index is clamped to the last slot.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// A transform counts as a child of itself, and any depth matches.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == &ancestor) return true;
    return false;
}

Transform* Transform::Root() const {
    const Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return const_cast<Transform*>(t);
}

void Transform::SetLocalPosition(const Vector3& v) {
    m_localPosition = v;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    m_localRotation = q;
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& v) {
    m_localScale = v;
    MarkDirty();
}
Vector3 Transform::LocalEulerAngles() const { return m_localRotation.EulerAngles(); }
void Transform::SetLocalEulerAngles(const Vector3& d) { SetLocalRotation(Quaternion::Euler(d.x, d.y, d.z)); }

// Though const, this writes the cache here and in dirty ancestors, so concurrent reads need
// outside locking.
const Matrix4x4& Transform::LocalToWorldMatrix() const {
    if (m_dirty) {
        Matrix4x4 local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
        Transform* parent = Parent();
        m_localToWorld = parent ? parent->LocalToWorldMatrix() * local : local;
        m_dirty = false;
    }
    return m_localToWorld;
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

Vector3 Transform::Position() const {
    const Matrix4x4& m = LocalToWorldMatrix();
    return m.MultiplyPoint3x4(Vector3::Zero());
}

void Transform::SetPosition(const Vector3& world) {
    Transform* parent = Parent();
    SetLocalPosition(parent ? parent->InverseTransformPoint(world) : world);
}

// Multiplied up the parent chain on each call rather than taken from the matrix, where scale is
// mixed in.
Quaternion Transform::Rotation() const {
    Transform* parent = Parent();
    return parent ? parent->Rotation() * m_localRotation : m_localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
    Transform* parent = Parent();
    // Undoes the parent's turn: with the parent at 90 degrees about Y, a world turn of 120 about Y
    // is stored as 30.
    SetLocalRotation(parent ? Quaternion::Inverse(parent->Rotation()) * world : world);
}

// A per-axis product that ignores rotation, so it is inexact when a rotated child sits under a
// non-uniformly scaled parent.
Vector3 Transform::LossyScale() const {
    Transform* parent = Parent();
    if (!parent) return m_localScale;
    Vector3 p = parent->LossyScale();
    return {p.x * m_localScale.x, p.y * m_localScale.y, p.z * m_localScale.z};
}

Vector3 Transform::EulerAngles() const { return Rotation().EulerAngles(); }
void Transform::SetEulerAngles(const Vector3& d) { SetRotation(Quaternion::Euler(d.x, d.y, d.z)); }

Vector3 Transform::TransformPoint(const Vector3& local) const { return LocalToWorldMatrix().MultiplyPoint3x4(local); }
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return WorldToLocalMatrix().MultiplyPoint3x4(world);
}
// Applies rotation alone: unlike TransformPoint, neither position nor scale affects the result.
Vector3 Transform::TransformDirection(const Vector3& local) const { return Rotation() * local; }
Vector3 Transform::InverseTransformDirection(const Vector3& world) const { return Quaternion::Inverse(Rotation()) * world; }
void Transform::Translate(const Vector3& delta) { SetPosition(Position() + delta); }

Vector3 Transform::Forward() const { return Rotation() * Vector3::Forward(); }
Vector3 Transform::Up() const { return Rotation() * Vector3::Up(); }
Vector3 Transform::Right() const { return Rotation() * Vector3::Right(); }

// `clone` must really be a Transform, as the cast is unchecked. The parent link is not copied.
void Transform::CopyTo(Component& clone) const {
    auto& t = static_cast<Transform&>(clone);
    t.m_localPosition = m_localPosition;
    t.m_localRotation = m_localRotation;
    t.m_localScale = m_localScale;
    t.m_dirty = true;
}

}  // namespace Engine
