#pragma once
// A scroll rectangle: the player drags its content (a child of the viewport) horizontally and/or
// vertically, scrolls it with the wheel, and flings it. Movement types: unrestricted; elastic
// (the content may be pulled past its edges, resisting more the further it goes, and springs
// back over about `elasticity` seconds); clamped (it stops at its edges). After a drag the
// content keeps its velocity, slowing by decelerationRate per second (inertia). Optional
// scrollbars follow the position and move it (IScrollbarLink), shown always, only when the
// content does not fit, or only then with the viewport taking their place when hidden.
// onValueChanged gets the normalised position whenever the content moved or the bounds changed
// (in LateUpdate, and at once when set through the normalised position).
#include "engine/core/component.h"
#include "engine/math/rect.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/ui_event.h"

namespace Engine {

class IScrollbarLink;
class RectTransform;

enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
enum class ScrollbarVisibility : int32_t { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    VELMORA_TYPE(ScrollRect, Behaviour)
public:
    RectTransform* Content() const;
    void SetContent(RectTransform* value);
    // The viewport, or this object's own rectangle when none is set.
    RectTransform* ViewRect() const;

    Vector2 Velocity() const { return m_velocity; }
    void SetVelocity(Vector2 value) { m_velocity = value; }
    void StopMovement() { m_velocity = {}; }
    bool Dragging() const { return m_dragging; }

    // 0 at the left / bottom, 1 at the right / top (0 or 1 when the content fits).
    Vector2 NormalizedPosition();
    void SetNormalizedPosition(Vector2 value);
    float HorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);

    // The content's and the view's rectangles in the view's local space (content bounds are at
    // least the view's size, placed by the content's pivot).
    Rect ContentBounds();
    Rect ViewBounds();

    IScrollbarLink* HorizontalScrollbar() const;
    IScrollbarLink* VerticalScrollbar() const;
    // A component implementing IScrollbarLink (null: none).
    void SetHorizontalScrollbar(Component* bar);
    void SetVerticalScrollbar(Component* bar);

    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    Ref<RectTransform> viewport;
    Ref<Component> horizontalScrollbar;
    Ref<Component> verticalScrollbar;
    ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float horizontalScrollbarSpacing = 0;
    float verticalScrollbarSpacing = 0;

    UIEvent<Vector2> onValueChanged{"ScrollRect.onValueChanged"};

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // How far the content would lie outside the view after moving it by delta (0 when inside or
    // unrestricted): the move that brings it back.
    Vector2 CalculateOffset(Vector2 delta);

protected:
    // One axis of a free (not dragged) movement inside the bounds with inertia on: the velocity
    // decays and moves the position. Subclasses change how the content comes to rest.
    virtual void InertiaStep(int axis, float& position, float& velocity, float dt);
    // Moves the content (only along the enabled axes).
    void SetContentAnchoredPosition(Vector2 position);
    void UpdateBounds();
    // Called after onValueChanged in LateUpdate, when something moved.
    virtual void AfterValueChanged() {}

private:
    void SetNormalizedAxis(float value, int axis);
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();
    void LinkScrollbars();
    void UnlinkScrollbars();
    static float RubberDelta(float overStretching, float viewSize);

    Rect m_viewBounds, m_contentBounds;
    Rect m_prevViewBounds, m_prevContentBounds;
    Vector2 m_prevPosition;
    Vector2 m_velocity;
    Vector2 m_pointerStartLocal;
    Vector2 m_contentStartPosition;
    bool m_dragging = false;
    bool m_scrolling = false;
    bool m_hasPrev = false;
    int m_hToken = 0, m_vToken = 0;
    IScrollbarLink* m_hLinked = nullptr;
    IScrollbarLink* m_vLinked = nullptr;
};

}  // namespace Engine
