#pragma once
// The companion slider of a ScrollViewExtension: moving one moves the other, but not while the
// other is being dragged. It finds its list among its parents when it is enabled (Create links
// one given to it).
#include "engine/ui/event_handlers.h"
#include "engine/ui/slider.h"

namespace Game::UISystem {

class ScrollViewExtension;

class ScrollViewSlider : public Engine::Slider, public Engine::IBeginDragHandler, public Engine::IEndDragHandler {
    VELMORA_TYPE(ScrollViewSlider, Engine::Slider)
public:
    // The list moved: the slider shows it (its listeners are not told, so the list is not moved back).
    void SetValueFromList(float v) { SetValueWithoutNotify(v); }

    Engine::Ref<ScrollViewExtension> mScrollRect;
    bool mValueChangeFlag = true;            // slider changes move the list
    bool mValueChangeScrollViewFlag = true;  // list moves move the slider

    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void OnEnable() override;

private:
    void Listen();
    bool m_listening = false;
};

}  // namespace Game::UISystem
