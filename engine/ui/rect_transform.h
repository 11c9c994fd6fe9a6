#pragma once
// A layout rectangle for a UI element, kept next to the object's transform: anchors (fractions
// of the parent's rectangle), a pivot (fraction of its own rectangle), a size difference from
// the anchored area, and the position of the pivot relative to the anchors. Writing the
// anchored position places the transform; the rectangle is in the element's local space.
#include <vector>

#include "engine/core/component.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/ui/layout.h"

namespace Engine {

// The layout components of one object, found once (engine/ui/layout.cpp keeps it current).
struct LayoutComponents {
    template <typename I>
    struct Entry {
        I* item;
        const Behaviour* behaviour;  // null for plain components: always on
        bool Live() const { return !behaviour || behaviour->IsActiveAndEnabled(); }
    };
    std::vector<Entry<ILayoutElement>> elements;
    std::vector<Entry<ILayoutController>> controllers;  // self controllers first
    std::vector<Entry<ILayoutIgnorer>> ignorers;
    size_t selfControllers = 0;
    bool groups = false;  // some controllers place children
    uint64_t version = ~uint64_t{0};
    // The rebuild's marks (which pass queued, placed or found it dirty).
    uint64_t queuedPass = 0, controlPass = 0, placedPass = 0;
    uint64_t dirtyPass[2] = {0, 0};  // per axis
    uint8_t pendingAxes = 0;         // marked since the last rebuild: bit 0 width, bit 1 height
    LayoutProperties reported[2];    // the sizes it last reported, per axis
    bool reportedValid[2] = {false, false};
};

class RectTransform final : public Behaviour {
    VELMORA_TYPE(RectTransform, Behaviour)
public:
    // The element's rectangle relative to its pivot, in local units.
    Rect GetRect() const;
    // The size the rectangle has (the anchored area of the parent plus sizeDelta).
    Vector2 Size() const;
    // The parent's rectangle, or a zero rectangle at the origin when the parent has none.
    Rect ParentRect() const;

    Vector2 AnchoredPosition() const { return anchoredPosition; }
    void SetAnchoredPosition(Vector2 position);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 value);
    void SetSizeDelta(Vector2 value);
    // The same inside a parent rectangle the caller already knows (layouts place many children).
    Vector2 SizeIn(const Rect& parent) const {
        return {parent.width * (anchorMax.x - anchorMin.x) + sizeDelta.x, parent.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    }
    // Sets the size along both axes by changing sizeDelta.
    void SetSize(Vector2 size);
    // Moves the transform to where the anchors and anchored position put it.
    void ApplyPosition();
    void ApplyPosition(const Rect& parent);
    // Places the transform again when the parent's rectangle changed since it was last placed
    // (a canvas follows the screen's size); a position set directly stays otherwise.
    void FollowParent();

    enum class Edge : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    // Anchors the element to one edge of its parent at `inset` from it, `size` across (layout
    // groups place their children this way).
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size, const Rect& parent);
    // The size along one axis (0 width, 1 height), anchors kept.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The object's layout rectangle, without a search through its components.
    static RectTransform* Of(const SceneObject& object);
    // Its layout components (see engine/ui/layout.h).
    const LayoutComponents& Layout() const;
    LayoutComponents& LayoutState();

    void Awake() override { ApplyPosition(); }
    // A layout that reads this element's size or places its children rebuilds on changes.
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 anchoredPosition{0.0f, 0.0f};

private:
    // A layout rebuild changed this element's size (its children and readers follow).
    void NoteResized();
    mutable LayoutComponents m_layout;
    Rect m_placedIn;
    bool m_placed = false;
};

}  // namespace Engine
