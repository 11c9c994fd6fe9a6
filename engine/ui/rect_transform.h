#pragma once
// A layout rectangle for a UI element, kept next to the object's transform: anchors (fractions
// of the parent's rectangle), a pivot (fraction of its own rectangle), a size difference from
// the anchored area, and the position of the pivot relative to the anchors. Writing the
// anchored position places the transform; the rectangle is in the element's local space.
#include "engine/core/component.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace Engine {

class RectTransform : public Behaviour {
    VELMORA_TYPE(RectTransform, Behaviour)
public:
    // The element's rectangle relative to its pivot, in local units.
    Rect GetRect() const;
    // The same, given the parent's rectangle (walks that know it skip the lookup).
    Rect GetRectIn(const Rect& parentRect) const;
    // The size the rectangle has (the anchored area of the parent plus sizeDelta).
    Vector2 Size() const;
    // The parent's rectangle, or a zero rectangle at the origin when the parent has none.
    Rect ParentRect() const;

    Vector2 AnchoredPosition() const { return anchoredPosition; }
    void SetAnchoredPosition(Vector2 position);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 value);
    void SetSizeDelta(Vector2 value);
    // Sets the size along both axes by changing sizeDelta.
    void SetSize(Vector2 size);
    // Moves the transform to where the anchors and anchored position put it.
    void ApplyPosition();
    // Places the transform again when the parent's rectangle changed since it was last placed
    // (a canvas follows the screen's size); a position set directly stays otherwise.
    void FollowParent();
    void FollowParent(const Rect& parentRect);

    void Awake() override { ApplyPosition(); }

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 anchoredPosition{0.0f, 0.0f};

private:
    Rect m_placedIn;
    bool m_placed = false;
};

}  // namespace Engine
