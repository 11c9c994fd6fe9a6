/*
 * Shows a value from 0 to 1 as the position of a handle within its parent's rectangle, and turns
 * presses and drags there back into values. Changes to the value go through Set, which snaps it,
 * places the handle by its anchors and then notifies if asked. Pointer input goes through
 * PointerValue, which needs m_grabOffset set first: OnPointerDown uses half the handle,
 * OnBeginDrag the point that was grabbed.
 */
#include "engine/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Scrollbar, "Engine.UI.Scrollbar") {
    // Properties are written through the setters, so outside values are clamped, the handle moves
    // and a changed value notifies listeners.
    type.Field("handleRect", &Scrollbar::handleRect)
        .Property("direction", ValueKind::Int, [](const Scrollbar& s) { return static_cast<int64_t>(s.direction); },
                  [](Scrollbar& s, const Value& v) { s.SetDirection(static_cast<ScrollbarDirection>(v.AsInteger())); })
        .Property("value", ValueKind::Float, [](const Scrollbar& s) { return static_cast<double>(s.value); },
                  [](Scrollbar& s, const Value& v) { s.SetValue(static_cast<float>(v.AsNumber())); })
        .Property("size", ValueKind::Float, [](const Scrollbar& s) { return static_cast<double>(s.size); },
                  [](Scrollbar& s, const Value& v) { s.SetSize(static_cast<float>(v.AsNumber())); })
        .Property("numberOfSteps", ValueKind::Int, [](const Scrollbar& s) { return int64_t{s.numberOfSteps}; },
                  [](Scrollbar& s, const Value& v) { s.SetNumberOfSteps(static_cast<int>(v.AsInteger())); });
}

// NaN counts as 0. Steps include both ends, so 5 steps lie 0.25 apart and 0.6 becomes round(2.4) /
// 4 = 0.5; with 0 or 1 steps the value stays continuous.
float Scrollbar::StepValue(float v) const {
    v = std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
    if (numberOfSteps > 1) v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    return v;
}

float Scrollbar::GetValue() const { return StepValue(value); }
void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::SetSize(float s) {
    size = std::isnan(s) ? 0.0f : Mathf::Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int steps) {
    numberOfSteps = std::max(0, steps);
    // The present value may not lie on the new steps; if snapping changes it, listeners are told.
    Set(value, true);
    UpdateVisuals();
}

void Scrollbar::SetDirection(ScrollbarDirection d) {
    direction = d;
    UpdateVisuals();
}

// Compares after snapping, so a drag within one step raises no event. The handle is placed before
// listeners run.
void Scrollbar::Set(float v, bool notify) {
    const float next = StepValue(v);
    if (next == value) {
        UpdateVisuals();
        return;
    }
    value = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(next);
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    value = StepValue(value);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) return;
    const auto a = static_cast<size_t>(Axis());
    // The handle can travel only 1 - size: with value 0.5 and size 0.2 it covers 0.4 to 0.6. A
    // reversed bar mirrors this span.
    float start = GetValue() * (1 - size);
    if (Reversed()) start = 1 - start - size;
    Vector2 lo{0, 0}, hi{1, 1};
    lo[a] = start;
    hi[a] = start + size;
    handle->SetAnchors(lo, hi);
}

RectTransform* Scrollbar::Area() const {
    const RectTransform* handle = handleRect.Get();
    const Transform* p = handle ? handle->GetTransform()->Parent() : nullptr;
    return p ? RectTransform::Of(*p->GetSceneObject()) : nullptr;
}

bool Scrollbar::PointerValue(const PointerEventData& eventData, float& out) const {
    RectTransform* area = Area();
    Vector2 local;
    if (!area || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, eventData.position, eventData.PressEventCamera(), local)) return false;
    const Rect r = area->GetRect();
    const auto a = static_cast<size_t>(Axis());
    const float length = a == 0 ? r.width : r.height;
    // A handle that fills the bar cannot travel, and the division by 1 - size below would fail.
    if (length <= 0 || size >= 1) return false;
    float f = (local[a] - (a == 0 ? r.x : r.y)) / length;  // 0..1 along the bar
    if (Reversed()) f = 1 - f;
    // The handle's start sits at value * (1 - size).
    out = (f - m_grabOffset) / (1 - size);
    return true;
}

void Scrollbar::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (!IsActiveAndEnabled() || !IsInteractable() || eventData.button != InputButton::Left) return;
    m_dragging = false;
    // Beside the handle: one page toward the press.
    RectTransform* handle = handleRect.Get();
    if (!handle || RectTransformUtility::RectangleContainsScreenPoint(*handle, eventData.position, eventData.PressEventCamera())) return;
    // Aims the middle of the handle at the press. The step is then limited to one page, and the
    // min or max keeps it from passing the pointer.
    m_grabOffset = size / 2;
    float target;
    if (!PointerValue(eventData, target)) return;
    const float page = numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : size;
    SetValue(target < GetValue() ? std::max(target, GetValue() - page) : std::min(target, GetValue() + page));
}

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
    if (!IsActiveAndEnabled() || !IsInteractable() || eventData.button != InputButton::Left) return;
    // Keep the point of the handle that was grabbed under the pointer.
    RectTransform* area = Area();
    RectTransform* handle = handleRect.Get();
    Vector2 local;
    // Uses the position of the press, since the pointer may have moved before the drag began.
    if (!area || !handle || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, eventData.pressPosition, eventData.PressEventCamera(), local)) return;
    const Rect r = area->GetRect();
    const auto a = static_cast<size_t>(Axis());
    const float length = a == 0 ? r.width : r.height;
    if (length <= 0) return;
    float f = (local[a] - (a == 0 ? r.x : r.y)) / length;
    if (Reversed()) f = 1 - f;
    const float start = GetValue() * (1 - size);
    // A press outside the handle is treated as a grab at its nearest end.
    m_grabOffset = std::clamp(f - start, 0.0f, size);
    m_dragging = true;
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
    if (!m_dragging || !IsActiveAndEnabled() || !IsInteractable() || eventData.button != InputButton::Left) return;
    float target;
    if (PointerValue(eventData, target)) SetValue(target);
}

// Lets the handle follow the pointer from the first movement.
void Scrollbar::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

}  // namespace Engine
