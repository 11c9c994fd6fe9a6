#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace Engine {

VELMORA_DEFINE_TYPE(RectTransform, "Engine.RectTransform") {
    type.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("anchoredPosition", &RectTransform::anchoredPosition);
}

namespace {
// The object's layout rectangle, found by registered type (a hot path of layout, drawing and ray
// casts: no dynamic_cast).
const RectTransform* RectOf(const SceneObject& o) {
    const TypeInfo& wanted = RectTransform::StaticType();
    for (const auto& c : o.Components())
        if (c->GetType().IsA(wanted)) return static_cast<const RectTransform*>(c.get());
    return nullptr;
}
}  // namespace

Rect RectTransform::ParentRect() const {
    Transform* parent = GetTransform() ? GetTransform()->Parent() : nullptr;
    if (parent)
        if (const RectTransform* r = RectOf(*parent->GetSceneObject())) return r->GetRect();
    return Rect();
}

Vector2 RectTransform::Size() const {
    const Rect p = ParentRect();
    return {p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x, p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

Rect RectTransform::GetRect() const { return GetRectIn(ParentRect()); }

Rect RectTransform::GetRectIn(const Rect& p) const {
    const Vector2 size{p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x, p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    anchoredPosition = position;
    ApplyPosition();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
    ApplyPosition();
}

void RectTransform::SetPivot(Vector2 value) {
    pivot = value;
    ApplyPosition();
}

void RectTransform::SetSizeDelta(Vector2 value) { sizeDelta = value; }

void RectTransform::SetSize(Vector2 size) {
    const Vector2 now = Size();
    sizeDelta = {sizeDelta.x + size.x - now.x, sizeDelta.y + size.y - now.y};
}

void RectTransform::ApplyPosition() {
    Transform* t = GetTransform();
    if (!t) return;
    // The pivot sits at the anchors' reference point (the anchored area interpolated by the
    // pivot) plus the anchored position.
    const Rect p = ParentRect();
    m_placedIn = p;
    m_placed = true;
    const float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    const float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    Vector3 local = t->LocalPosition();
    local.x = p.x + p.width * ax + anchoredPosition.x;
    local.y = p.y + p.height * ay + anchoredPosition.y;
    t->SetLocalPosition(local);
}

}  // namespace Engine

namespace Engine {

void RectTransform::FollowParent() { FollowParent(ParentRect()); }

void RectTransform::FollowParent(const Rect& p) {
    if (!m_placed || p.x != m_placedIn.x || p.y != m_placedIn.y || p.width != m_placedIn.width || p.height != m_placedIn.height)
        ApplyPosition();
}

}  // namespace Engine
