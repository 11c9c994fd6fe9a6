/*
 * Turns anchors, pivot, size difference and anchored position into a rectangle and a local
 * position for the transform. Sizes are worked out on demand from the parent's rectangle, while
 * the position is written only when ApplyPosition runs. That call also remembers the parent
 * rectangle it used, which lets FollowParent tell whether a new placement is due. Changes that
 * affect layout are passed on to LayoutRebuilder.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/layout.h"

namespace Engine {

VELMORA_DEFINE_TYPE(RectTransform, "Engine.RectTransform") {
    type.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("anchoredPosition", &RectTransform::anchoredPosition);
}

RectTransform* RectTransform::Of(const SceneObject& object) {
    // Nearly always the second component, after the Transform.
    const auto& components = object.Components();
    static const TypeInfo* const type = &StaticType();
    // Types are compared by address, which is enough for the cast because the class is final.
    if (components.size() > 1 && &components[1]->GetType() == type) return static_cast<RectTransform*>(components[1].get());
    for (const auto& c : components)
        if (&c->GetType() == type) return static_cast<RectTransform*>(c.get());
    return nullptr;
}

// Asking the parent for its rectangle asks its parent in turn, up to the first ancestor without
// one. Callers placing many children should fetch it once and use the overloads that take it.
Rect RectTransform::ParentRect() const {
    Transform* parent = GetTransform() ? GetTransform()->Parent() : nullptr;
    if (parent)
        if (auto* r = Of(*parent->GetSceneObject())) return r->GetRect();
    return Rect();
}

Vector2 RectTransform::Size() const { return SizeIn(ParentRect()); }

Rect RectTransform::GetRect() const { return GetRectIn(ParentRect()); }

Rect RectTransform::GetRectIn(const Rect& p) const {
    const Vector2 size = SizeIn(p);
    // The pivot is the local origin: size 100 by 40 with a centred pivot gives x -50, y -20.
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    anchoredPosition = position;
    ApplyPosition();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    const bool changed = min != anchorMin || max != anchorMax;
    anchorMin = min;
    anchorMax = max;
    // Runs even when the anchors are unchanged, so it also undoes a position set directly on the
    // transform; only the rebuild depends on a change.
    ApplyPosition();
    if (changed) LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::SetPivot(Vector2 value) {
    const bool changed = value != pivot;
    pivot = value;
    ApplyPosition();
    if (changed) LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::SetSizeDelta(Vector2 value) {
    if (value == sizeDelta) return;
    const bool width = value.x != sizeDelta.x, height = value.y != sizeDelta.y;
    sizeDelta = value;
    NoteResized();
    // It and the controllers that stretch with it, however deep, lay out again.
    LayoutRebuilder::MarkResized(this, width, height);
}

void RectTransform::SetSize(Vector2 size) {
    const Vector2 now = Size();
    // Adds the missing difference, so it works with stretched anchors: sizeDelta -20 in a parent
    // 200 wide shows 180, and asking for 150 gives -50.
    SetSizeDelta({sizeDelta.x + size.x - now.x, sizeDelta.y + size.y - now.y});
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vector2 delta = sizeDelta;
    const Rect p = ParentRect();
    const float parentSize = axis == 0 ? p.width : p.height;
    // Takes off the part the anchors already span: size 120 with anchors 0.25 to 0.75 in a parent
    // of 200 leaves 20.
    delta[static_cast<size_t>(axis)] = size - parentSize * (anchorMax[static_cast<size_t>(axis)] - anchorMin[static_cast<size_t>(axis)]);
    SetSizeDelta(delta);
    ApplyPosition();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    SetInsetAndSizeFromParentEdge(edge, inset, size, ParentRect());
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size, const Rect& parent) {
    const int axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const auto a = static_cast<size_t>(axis);
    const float anchor = fromEnd ? 1.0f : 0.0f;
    // Has to be read before the anchors and sizeDelta change, or the comparison at the end would
    // see the new size.
    const float sizeBefore = SizeIn(parent)[a];
    anchorMin[a] = anchorMax[a] = anchor;
    Vector2 delta = sizeDelta;
    delta[a] = size;
    sizeDelta = delta;  // placed by a layout: no rebuild of its own
    Vector2 position = anchoredPosition;
    // Measured to the pivot, and negative from the far edges. Right edge, inset 10, size 50, pivot
    // 0.5 gives -35, so the element spans -60 to -10 from that edge.
    position[a] = fromEnd ? -inset - size * (1 - pivot[a]) : inset + size * pivot[a];
    anchoredPosition = position;
    ApplyPosition(parent);
    if (size != sizeBefore) NoteResized();
}

void RectTransform::OnEnable() {
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::OnDisable() {
    // The group above no longer counts this child.
    if (const Transform* p = GetTransform()->Parent())
        if (auto* parent = p->GetSceneObject()->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(parent);
}

void RectTransform::OnTransformParentChanged() {
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::ApplyPosition() {
    if (GetTransform()) ApplyPosition(ParentRect());
}

void RectTransform::ApplyPosition(const Rect& p) {
    Transform* t = GetTransform();
    if (!t) return;
    // The pivot sits at the anchors' reference point (the anchored area interpolated by the
    // pivot) plus the anchored position.
    m_placedIn = p;
    m_placed = true;
    const float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    const float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    // Read first so that z keeps its value; only x and y follow the anchors.
    Vector3 local = t->LocalPosition();
    // With a parent from -100, 200 wide, anchors 0 to 1, pivot 0.25 and offset 10, this is -100 +
    // 50 + 10 = -40.
    local.x = p.x + p.width * ax + anchoredPosition.x;
    local.y = p.y + p.height * ay + anchoredPosition.y;
    t->SetLocalPosition(local);
}

}  // namespace Engine

namespace Engine {

void RectTransform::FollowParent() { FollowParent(ParentRect()); }

// With an unchanged parent rectangle nothing is written, so a directly set position survives.
// After a change, or before any placement, the anchors decide x and y again.
void RectTransform::FollowParent(const Rect& p) {
    if (!m_placed || p.x != m_placedIn.x || p.y != m_placedIn.y || p.width != m_placedIn.width || p.height != m_placedIn.height)
        ApplyPosition();
}

}  // namespace Engine
