/*
 * Moves a content rectangle inside a view in answer to drags, wheel steps, scrollbar changes and
 * leftover velocity. The drag and wheel handlers set the content's anchored position at once;
 * LateUpdate then adds spring and inertia, measures the drag's velocity, and passes changes on to
 * the scrollbars and listeners. The calculations share m_viewBounds and m_contentBounds, both in
 * the view's local space, so UpdateBounds has to run before CalculateOffset or any other reader of
 * them. Scrollbars send their values back through listeners that are linked while the component is
 * active and dropped in OnDisable.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/scrollbar_link.h"

namespace Engine {

// Registers the settings only; velocity, drag state, the cached bounds and onValueChanged stay
// out.
VELMORA_DEFINE_TYPE(ScrollRect, "Engine.UI.ScrollRect") {
    type.Field("content", &ScrollRect::content)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar)
        .Field("horizontalScrollbarVisibility", &ScrollRect::horizontalScrollbarVisibility)
        .Field("verticalScrollbarVisibility", &ScrollRect::verticalScrollbarVisibility)
        .Field("horizontalScrollbarSpacing", &ScrollRect::horizontalScrollbarSpacing)
        .Field("verticalScrollbarSpacing", &ScrollRect::verticalScrollbarSpacing);
}

namespace {
bool SameRect(const Rect& a, const Rect& b) { return a == b; }
// The cast gives null both for an empty reference and for a component that is no scrollbar link,
// so callers need a single null test.
IScrollbarLink* LinkOf(const Ref<Component>& c) { return dynamic_cast<IScrollbarLink*>(c.Get()); }
}  // namespace

RectTransform* ScrollRect::Content() const { return content.Get(); }
void ScrollRect::SetContent(RectTransform* value) { content = value; }

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetSceneObject()->GetComponent<RectTransform>();
}

IScrollbarLink* ScrollRect::HorizontalScrollbar() const { return LinkOf(horizontalScrollbar); }
IScrollbarLink* ScrollRect::VerticalScrollbar() const { return LinkOf(verticalScrollbar); }

// The old bar has to be unlinked while the field still refers to it, because UnlinkScrollbars
// compares the field with the linked pointer. Both bars are unlinked and linked again; on an
// inactive component the linking waits for OnEnable.
void ScrollRect::SetHorizontalScrollbar(Component* bar) {
    UnlinkScrollbars();
    horizontalScrollbar = dynamic_cast<IScrollbarLink*>(bar) ? bar : nullptr;
    if (IsActiveAndEnabled()) LinkScrollbars();
}

void ScrollRect::SetVerticalScrollbar(Component* bar) {
    UnlinkScrollbars();
    verticalScrollbar = dynamic_cast<IScrollbarLink*>(bar) ? bar : nullptr;
    if (IsActiveAndEnabled()) LinkScrollbars();
}

// The listeners capture `this` and can be removed only by their tokens. A second call without
// UnlinkScrollbars in between would overwrite the tokens and leave the first listeners registered.
void ScrollRect::LinkScrollbars() {
    if (IScrollbarLink* h = HorizontalScrollbar()) {
        m_hLinked = h;
        m_hToken = h->AddValueChangedListener([this](float v) { SetNormalizedAxis(v, 0); });
    }
    if (IScrollbarLink* v = VerticalScrollbar()) {
        m_vLinked = v;
        m_vToken = v->AddValueChangedListener([this](float value) { SetNormalizedAxis(value, 1); });
    }
}

void ScrollRect::UnlinkScrollbars() {
    // Only bars that still exist are told (a destroyed bar took its listeners with it).
    if (m_hLinked && HorizontalScrollbar() == m_hLinked) m_hLinked->RemoveValueChangedListener(m_hToken);
    if (m_vLinked && VerticalScrollbar() == m_vLinked) m_vLinked->RemoveValueChangedListener(m_vToken);
    // Cleared even when a bar was gone, so a repeated call does nothing.
    m_hLinked = m_vLinked = nullptr;
}

void ScrollRect::OnEnable() {
    LinkScrollbars();
    // Makes the next LateUpdate report the position and refresh the bars even if nothing has moved
    // since the last report.
    m_hasPrev = false;
}

void ScrollRect::OnDisable() {
    UnlinkScrollbars();
    m_dragging = false;
    m_scrolling = false;
    m_velocity = {};
}

// Measures both rectangles afresh in the view's local space. Without content or a view the content
// bounds become an empty rectangle.
void ScrollRect::UpdateBounds() {
    RectTransform* view = ViewRect();
    const Rect vr = view ? view->GetRect() : Rect();
    m_viewBounds = vr;
    RectTransform* c = content.Get();
    if (!c || !view) {
        m_contentBounds = Rect();
        return;
    }
    // The content's corners in the view's space.
    const Matrix4x4 toView = view->GetTransform()->WorldToLocalMatrix() * c->GetTransform()->LocalToWorldMatrix();
    const Rect cr = c->GetRect();
    Vector2 lo{Mathf::Infinity, Mathf::Infinity}, hi{Mathf::NegativeInfinity, Mathf::NegativeInfinity};
    // The content may be rotated or scaled relative to the view, so all four corners are
    // transformed and the box around them is taken.
    for (Vector2 corner : {Vector2{cr.x, cr.y}, Vector2{cr.x + cr.width, cr.y}, Vector2{cr.x, cr.y + cr.height},
                           Vector2{cr.x + cr.width, cr.y + cr.height}}) {
        const Vector3 p = toView.MultiplyPoint3x4({corner.x, corner.y, 0});
        lo = Vector2::Min(lo, {p.x, p.y});
        hi = Vector2::Max(hi, {p.x, p.y});
    }
    Vector2 size = hi - lo;
    Vector2 center = (lo + hi) * 0.5f;
    // Content smaller than the view counts as the view's size, placed by its pivot.
    const Vector2 excess = vr.Size() - size;
    // A view from -50 to 50 with content from 10 to 50 and pivot 1 has an excess of 60: the center
    // moves from 30 to 30 - 60 * 0.5 = 0 and the size becomes 100, which matches the view. Content
    // resting at its pivot's edge therefore counts as being in place.
    for (int axis = 0; axis < 2; ++axis)
        if (excess[axis] > 0) {
            center[axis] -= excess[axis] * (c->pivot[axis] - 0.5f);
            size[axis] = vr.Size()[axis];
        }
    m_contentBounds = Rect(center - size * 0.5f, size);
}

Rect ScrollRect::ContentBounds() {
    UpdateBounds();
    return m_contentBounds;
}

Rect ScrollRect::ViewBounds() {
    UpdateBounds();
    return m_viewBounds;
}

// Works on the cached bounds, so they must be current. With a view from 0 to 100 and content from
// 0 to 400, a delta.x of 30 puts the left edge at 30 and returns -30. The content bounds are at
// least as large as the view, so a gap can open on one side only, and 0.001 absorbs rounding.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 lo = m_contentBounds.Min(), hi = m_contentBounds.Max();
    const Vector2 vlo = m_viewBounds.Min(), vhi = m_viewBounds.Max();
    if (horizontal) {
        lo.x += delta.x;
        hi.x += delta.x;
        const float maxOffset = vhi.x - hi.x, minOffset = vlo.x - lo.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        lo.y += delta.y;
        hi.y += delta.y;
        const float maxOffset = vhi.y - hi.y, minOffset = vlo.y - lo.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

// Turns a pull past the edge into a smaller visible one that approaches viewSize but does not
// reach it. For a view of 100, a pull of 100 gives (1 - 1 / 1.55) * 100, about 35.5. The sign
// follows the pull.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * Mathf::Sign(overStretching);
}

// A disabled axis keeps its present value, so callers may pass a full position. The bounds are
// measured again after a move, because later steps in the same frame read them.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    const Vector2 now = c->AnchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (position == now) return;
    c->SetAnchoredPosition(position);
    UpdateBounds();
}

// Stops content that is still gliding before a drag begins, so that it can be caught.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    m_velocity = {};
}

// Records where the pointer and the content started. OnDrag works from this pair, and without
// content m_dragging stays false, which makes OnDrag ignore the gesture.
void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left || !IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    m_pointerStartLocal = {};
    if (RectTransform* view = ViewRect())
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position, eventData.PressEventCamera(), m_pointerStartLocal);
    m_contentStartPosition = content->AnchoredPosition();
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!m_dragging || eventData.button != InputButton::Left || !IsActiveAndEnabled() || !content) return;
    RectTransform* view = ViewRect();
    Vector2 local;
    if (!view || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position, eventData.PressEventCamera(), local))
        return;
    UpdateBounds();
    // Measured from the start of the drag rather than from the last event, so the rubber
    // resistance below does not build up from event to event.
    Vector2 position = m_contentStartPosition + (local - m_pointerStartLocal);
    const Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
    // This puts the content exactly at its edge; elastic movement then gives back part of the
    // pull. Pulled 100 too far right in a view 100 wide, the offset is -100 and RubberDelta about
    // -35.5, so the content rests 35.5 past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, m_viewBounds.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, m_viewBounds.height);
    }
    SetContentAnchoredPosition(position);
}

// The velocity is kept, so LateUpdate carries the fling on from here.
void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    Vector2 delta = eventData.scrollDelta;
    // Wheel away from the user shows what lies above: the content moves down.
    delta.y *= -1;
    // With a single enabled axis the larger wheel movement drives it, so a sideways wheel still
    // scrolls a vertical list: (3, 1) becomes (0, 3).
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    if (eventData.IsScrolling()) m_scrolling = true;
    Vector2 position = content->AnchoredPosition() + delta * scrollSensitivity;
    // Only clamped content is held at its edge here; elastic content may overshoot and is sprung
    // back by LateUpdate.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->AnchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// Raising the rate to dt makes the decay independent of the frame rate: at 0.135, a speed of 1000
// is 135 after one second, however many frames that took. Speeds below 1 are cut to zero, as the
// decay alone would not end.
void ScrollRect::InertiaStep(int, float& position, float& velocity, float dt) {
    velocity *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity) < 1) velocity = 0;
    position += velocity * dt;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    // Unscaled time keeps the scrolling alive when game time is slowed or stopped.
    const float dt = Time::UnscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    if (dt > 0 && !m_dragging && (offset != Vector2{} || m_velocity != Vector2{})) {
        Vector2 position = c->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& v = m_velocity[axis];
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                // Spring back over about `elasticity` seconds (slower right after a wheel step).
                float speed = v;
                const float smoothTime = m_scrolling ? elasticity * 3.0f : elasticity;
                const float now = c->AnchoredPosition()[axis];
                // The target is the edge, which is the present position plus the offset. The
                // current velocity goes in and comes out through `speed`, so a fling runs smoothly
                // into the spring.
                position[axis] = Mathf::SmoothDamp(now, now + offset[axis], speed, smoothTime, dt);
                if (std::fabs(speed) < 1) speed = 0;
                v = speed;
            } else if (inertia) {
                InertiaStep(axis, position[axis], v, dt);
            } else {
                v = 0;
            }
        }
        // Inertia may have carried the content past its edge, so the new position is corrected
        // before it is applied.
        if (movementType == MovementType::Clamped) {
            offset = CalculateOffset(position - c->AnchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (m_dragging && inertia && dt > 0) {
        // Blends the drag's speed in over several frames so that one jerky frame does not decide
        // the fling. With dt 0.02, a move of 10 units is a speed of 500, and at a weight of 0.2 a
        // velocity of 0 becomes 100.
        const Vector2 fresh = (c->AnchoredPosition() - m_prevPosition) / dt;
        m_velocity = Vector2::Lerp(m_velocity, fresh, dt * 10);
    }
    if (!m_hasPrev || !SameRect(m_viewBounds, m_prevViewBounds) || !SameRect(m_contentBounds, m_prevContentBounds) ||
        c->AnchoredPosition() != m_prevPosition) {
        UpdateScrollbars(offset);
        onValueChanged.Invoke(NormalizedPosition());
        AfterValueChanged();
        // Saved after the listeners have run, so a move they make through SetNormalizedPosition
        // already counts as seen.
        m_prevPosition = c->AnchoredPosition();
        m_prevViewBounds = m_viewBounds;
        m_prevContentBounds = m_contentBounds;
        m_hasPrev = true;
    }
    // Runs even when nothing moved. A viewport resized here is measured by the next UpdateBounds.
    UpdateScrollbarVisibility();
    // Cleared last, so the slower spring applies to the LateUpdate that follows the wheel step.
    m_scrolling = false;
}

// The share of the hidden width lying left of the view: content from -150 to 250 in a view from 0
// to 100 gives 150 / 300 = 0.5. When nothing is hidden the division is skipped and the answer is 0
// or 1.
float ScrollRect::HorizontalNormalizedPosition() {
    UpdateBounds();
    const float hidden = m_contentBounds.width - m_viewBounds.width;
    if (hidden <= 0.001f) return m_viewBounds.Min().x > m_contentBounds.Min().x ? 1.0f : 0.0f;
    return (m_viewBounds.Min().x - m_contentBounds.Min().x) / hidden;
}

float ScrollRect::VerticalNormalizedPosition() {
    UpdateBounds();
    const float hidden = m_contentBounds.height - m_viewBounds.height;
    if (hidden <= 0.001f) return m_viewBounds.Min().y > m_contentBounds.Min().y ? 1.0f : 0.0f;
    return (m_viewBounds.Min().y - m_contentBounds.Min().y) / hidden;
}

Vector2 ScrollRect::NormalizedPosition() { return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()}; }

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalizedAxis(value.x, 0);
    SetNormalizedAxis(value.y, 1);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedAxis(value, 0); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedAxis(value, 1); }

// Finds where the content's lower edge must lie and shifts the anchored position by the
// difference. With a view from 0 to 100 and content 400 long, 0.5 puts that edge at -150. The
// value is not clamped.
void ScrollRect::SetNormalizedAxis(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float hidden = m_contentBounds.Size()[axis] - m_viewBounds.Size()[axis];
    const float wantedMin = m_viewBounds.Min()[axis] - value * hidden;
    Vector2 anchored = c->AnchoredPosition();
    const float moved = anchored[axis] + wantedMin - m_contentBounds.Min()[axis];
    // Moves of 0.01 or less are dropped, which also leaves the velocity alone; a real move ends
    // any glide on this axis.
    if (std::fabs(anchored[axis] - moved) > 0.01f) {
        anchored[axis] = moved;
        c->SetAnchoredPosition(anchored);
        m_velocity[axis] = 0;
        UpdateBounds();
    }
}

// The handle shrinks while the content is pulled past its edge: a view of 100 over content of 400
// gives 0.25, and with an offset of 20 it gives 0.2. Values are set without notifying, or the bars
// would call back into SetNormalizedAxis.
void ScrollRect::UpdateScrollbars(Vector2 offset) {
    if (IScrollbarLink* h = HorizontalScrollbar()) {
        h->SetSize(m_contentBounds.width > 0 ? Mathf::Clamp01((m_viewBounds.width - std::fabs(offset.x)) / m_contentBounds.width) : 1.0f);
        h->SetValueWithoutNotify(HorizontalNormalizedPosition());
    }
    if (IScrollbarLink* v = VerticalScrollbar()) {
        v->SetSize(m_contentBounds.height > 0 ? Mathf::Clamp01((m_viewBounds.height - std::fabs(offset.y)) / m_contentBounds.height) : 1.0f);
        v->SetValueWithoutNotify(VerticalNormalizedPosition());
    }
}

void ScrollRect::UpdateScrollbarVisibility() {
    const auto apply = [this](Component* bar, ScrollbarVisibility mode, bool needed, int axis, float spacing) {
        if (!bar || mode == ScrollbarVisibility::Permanent) return;
        SceneObject* o = bar->GetSceneObject();
        if (o->ActiveSelf() != needed) o->SetActive(needed);
        if (mode != ScrollbarVisibility::AutoHideAndExpandViewport) return;
        // The viewport gives the bar its room while the bar shows.
        RectTransform* view = viewport.Get();
        const RectTransform* barRect = o->GetComponent<RectTransform>();
        if (!view || !barRect) return;
        Vector2 sd = view->sizeDelta;
        // Room is taken across the bar's own direction: a horizontal bar 20 high with a spacing of
        // 3 sets the viewport's sizeDelta.y to -23, and hiding the bar sets it back to 0.
        const float room = needed ? -(barRect->Size()[1 - axis] + spacing) : 0.0f;
        if (sd[1 - axis] != room) {
            sd[1 - axis] = room;
            view->SetSizeDelta(sd);
            view->ApplyPosition();
        }
    };
    // The margin of 0.01 keeps rounding from showing a bar for content that just fits.
    apply(horizontalScrollbar.Get(), horizontalScrollbarVisibility, m_contentBounds.width > m_viewBounds.width + 0.01f, 0,
          horizontalScrollbarSpacing);
    apply(verticalScrollbar.Get(), verticalScrollbarVisibility, m_contentBounds.height > m_viewBounds.height + 0.01f, 1,
          verticalScrollbarSpacing);
}

}  // namespace Engine
