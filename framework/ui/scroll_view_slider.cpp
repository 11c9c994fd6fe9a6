/*
 * Passes values between a slider and its list: OnSliderValueChanged stores the value first, then
 * scrolls the list to 1 - v, so 0.25 becomes 0.75.
 */
#include "framework/ui/scroll_view_slider.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "framework/ui/scroll_view_extension.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(ScrollViewSlider, "Game.UISystem.ScrollViewSlider") {}

void ScrollViewSlider::SetValueFromList(float v) { value = v; }

void ScrollViewSlider::OnSliderValueChanged(float v) {
    value = v;
    if (!mValueChangeFlag) return;
    if (ScrollViewExtension* list = mScrollRect.Get()) list->SetVerticalNormalizedPosition(1 - v);
}

void ScrollViewSlider::OnEnable() {
    // A link already made is kept; otherwise the search begins at the parent.
    if (mScrollRect) return;
    if (Engine::Transform* parent = GetTransform()->Parent())
        if (auto* list = parent->GetSceneObject()->GetComponentInParent<ScrollViewExtension>()) list->LinkSlider(this);
}

}  // namespace Game::UISystem
