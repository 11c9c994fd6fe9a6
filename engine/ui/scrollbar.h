#pragma once
// A scrollbar: a handle of `size` (a fraction of the bar) at `value` (0 start, 1 end) in one of
// four directions, optionally in `numberOfSteps` steps. Dragging the handle moves it with the
// pointer; pressing the bar beside the handle moves a page (the handle's size) toward the press.
// A scroll rectangle drives it through IScrollbarLink.
#include "engine/ui/scrollbar_link.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace Engine {

class RectTransform;

enum class ScrollbarDirection : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Scrollbar : public Selectable,
                  public IScrollbarLink,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
    VELMORA_TYPE(Scrollbar, Selectable)
public:
    float GetValue() const override;
    void SetValue(float v);
    void SetValueWithoutNotify(float v) override;
    float GetSize() const { return size; }
    void SetSize(float s) override;
    void SetNumberOfSteps(int steps);
    void SetDirection(ScrollbarDirection d);
    int AddValueChangedListener(std::function<void(float)> listener) override { return onValueChanged.AddListener(std::move(listener)); }
    void RemoveValueChangedListener(int token) override { onValueChanged.RemoveListener(token); }

    Ref<RectTransform> handleRect;
    ScrollbarDirection direction = ScrollbarDirection::LeftToRight;
    float value = 0;
    float size = 0.2f;
    int numberOfSteps = 0;  // 0: continuous
    UIEvent<float> onValueChanged{"Scrollbar.onValueChanged"};

    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnEnable() override;

private:
    int Axis() const { return direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft ? 0 : 1; }
    bool Reversed() const { return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom; }
    float StepValue(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    RectTransform* Area() const;
    // The pointer's place along the bar as a value, with the handle's grab offset.
    bool PointerValue(const PointerEventData& eventData, float& out) const;
    float m_grabOffset = 0;  // where on the handle the drag took it, in bar fractions
    bool m_dragging = false;
};

}  // namespace Engine
