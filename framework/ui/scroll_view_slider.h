#pragma once
// The companion slider of a ScrollViewExtension: moving one moves the other, but not while the
// other is being dragged. Found among the slider's parents when it is enabled.
#include "engine/core/component.h"

namespace Game::UISystem {

class ScrollViewExtension;

class ScrollViewSlider : public Engine::Behaviour {
    VELMORA_TYPE(ScrollViewSlider, Engine::Behaviour)
public:
    // The list moved: the slider shows it (without telling the list back).
    void SetValueFromList(float value);
    // The player moved the slider: the list follows unless it is being dragged.
    void OnSliderValueChanged(float value);

    Engine::Ref<ScrollViewExtension> mScrollRect;
    bool mValueChangeFlag = true;
    bool mValueChangeScrollViewFlag = true;
    float value = 0;

    void OnEnable() override;
};

}  // namespace Game::UISystem
