/*
 * Turns pointer drags, directional moves and setter calls into one clamped number, and shows that
 * number by moving the anchors of two rectangles. Input handlers compute a target and go through
 * SetValue to Set, which clamps, stores, redraws and then tells the listeners. The visuals are
 * derived from the value and the range, so setters that change the range or direction redraw even
 * when the number stays the same.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Slider, "Engine.UI.Slider") {
    // The rectangles are plain fields, while the numbers go through the setters and so are clamped
    // as they arrive. Order matters: a value of 50 applied while maxValue is still 1 is stored as
    // 1.
    type.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Property("direction", ValueKind::Int, [](const Slider& s) { return static_cast<int64_t>(s.direction); },
                  [](Slider& s, const Value& v) { s.SetDirection(static_cast<SliderDirection>(v.AsInteger())); })
        .Property("minValue", ValueKind::Float, [](const Slider& s) { return static_cast<double>(s.minValue); },
                  [](Slider& s, const Value& v) { s.SetMinValue(static_cast<float>(v.AsNumber())); })
        .Property("maxValue", ValueKind::Float, [](const Slider& s) { return static_cast<double>(s.maxValue); },
                  [](Slider& s, const Value& v) { s.SetMaxValue(static_cast<float>(v.AsNumber())); })
        .Property("wholeNumbers", ValueKind::Bool, [](const Slider& s) { return s.wholeNumbers; },
                  [](Slider& s, const Value& v) { s.SetWholeNumbers(v.As<bool>()); })
        .Property("value", ValueKind::Float, [](const Slider& s) { return static_cast<double>(s.value); },
                  [](Slider& s, const Value& v) { s.SetValue(static_cast<float>(v.AsNumber())); });
}

float Slider::ClampValue(float v) const {
    // The bounds may be given in reverse, and std::clamp needs lo <= hi.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN fails both comparisons inside std::clamp and would come through unchanged, so it becomes
    // the lower bound first.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::GetValue() const { return wholeNumbers ? std::round(value) : value; }

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::NormalizedValue() const {
    // An empty range would divide by zero below.
    if (minValue == maxValue) return 0;
    // Reversed bounds work too, as both differences change sign: with min 10, max 0 and value 7.5,
    // -2.5 / -10 gives 0.25.
    return Mathf::Clamp01((GetValue() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float v) { SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(v)); }

void Slider::SetMinValue(float v) {
    minValue = v;
    Set(value, true);
    // Set returns early when the value still fits, yet its place in the range has moved: 5 in
    // 0..10 sits at 0.5, and with a minimum of 4 at about 0.17.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    maxValue = v;
    Set(value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers = v;
    Set(value, true);
    UpdateVisuals();
}

void Slider::SetDirection(SliderDirection d) {
    direction = d;
    UpdateVisuals();
}

void Slider::Set(float v, bool notify) {
    const float next = ClampValue(v);
    // An unchanged value ends here, so a listener that sets the same value again does not start a
    // loop.
    if (next == value) return;
    value = next;
    UpdateVisuals();
    // Comes last, so listeners find the value stored and the anchors already moved.
    if (notify) onValueChanged.Invoke(next);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // The public fields can be written without the setters, so the value is brought into range
    // here, without telling the listeners.
    value = ClampValue(value);
    UpdateVisuals();
}

void Slider::Start() { UpdateVisuals(); }

void Slider::UpdateVisuals() {
    const auto a = static_cast<size_t>(Axis());
    const float n = NormalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        // Reversed, the fill hangs from the far edge: n = 0.25 gives anchors 0.75 to 1 along the
        // axis.
        if (Reversed()) lo[a] = 1 - n;
        else hi[a] = n;
        fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        // Both anchors meet at one point along the axis; across it they keep spanning 0 to 1.
        lo[a] = hi[a] = Reversed() ? 1 - n : n;
        handle->SetAnchors(lo, hi);
    }
}

void Slider::UpdateDrag(const PointerEventData& eventData, const Camera* camera) {
    // The area the value spans: the handle's parent, or the fill's.
    RectTransform* area = nullptr;
    // The handle is tried first; the fill is used when the handle is unset or yields no parent
    // rectangle.
    for (RectTransform* inner : {handleRect.Get(), fillRect.Get()})
        if (inner && !area)
            if (const Transform* p = inner->GetTransform()->Parent()) area = RectTransform::Of(*p->GetSceneObject());
    if (!area) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, eventData.position, camera, local)) return;
    const Rect r = area->GetRect();
    const auto a = static_cast<size_t>(Axis());
    const float size = a == 0 ? r.width : r.height;
    if (size <= 0) return;
    // The rectangle's origin need not be zero: with x = -100, width 200 and a local point of 50, n
    // = 150 / 200 = 0.75. Points outside are held to the ends.
    const float n = Mathf::Clamp01((local[a] - (a == 0 ? r.x : r.y)) / size);
    SetNormalizedValue(Reversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    if (!IsActiveAndEnabled() || !IsInteractable() || eventData.button != InputButton::Left) return;
    Selectable::OnPointerDown(eventData);
    UpdateDrag(eventData, eventData.PressEventCamera());
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (!IsActiveAndEnabled() || !IsInteractable() || eventData.button != InputButton::Left) return;
    UpdateDrag(eventData, eventData.PressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::OnMove(AxisEventData& eventData) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    // With whole numbers a tenth of a small range would be rounded away: in 0..3 a step of 0.3
    // from 1 lands on 1 again.
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    const bool horizontal = Axis() == 0;
    float sign = 0;
    switch (eventData.moveDir) {
        case MoveDirection::Left: sign = horizontal ? -1.0f : 0.0f; break;
        case MoveDirection::Right: sign = horizontal ? 1.0f : 0.0f; break;
        case MoveDirection::Up: sign = horizontal ? 0.0f : 1.0f; break;
        case MoveDirection::Down: sign = horizontal ? 0.0f : -1.0f; break;
        default: break;
    }
    // A move across the slider's axis leaves the event unused.
    if (sign == 0) return;
    if (Reversed()) sign = -sign;
    SetValue(GetValue() + sign * step);
    eventData.Use();
}

}  // namespace Engine
