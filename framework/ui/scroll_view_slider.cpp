#include "framework/ui/scroll_view_slider.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "framework/ui/scroll_view_extension.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(ScrollViewSlider, "Game.UISystem.ScrollViewSlider") {}

void ScrollViewSlider::Listen() {
    if (m_listening) return;
    m_listening = true;
    onValueChanged.AddListener([this](float v) {
        if (!mValueChangeFlag) return;
        if (ScrollViewExtension* list = mScrollRect.Get()) list->SetVerticalNormalizedPosition(1 - v);
    });
}

void ScrollViewSlider::OnEnable() {
    Slider::OnEnable();
    if (!mScrollRect)
        if (Engine::Transform* parent = GetTransform()->Parent())
            if (auto* list = parent->GetSceneObject()->GetComponentInParent<ScrollViewExtension>()) list->LinkSlider(this);
    Listen();
}

void ScrollViewSlider::OnBeginDrag(Engine::PointerEventData&) { mValueChangeScrollViewFlag = false; }
void ScrollViewSlider::OnEndDrag(Engine::PointerEventData&) { mValueChangeScrollViewFlag = true; }

}  // namespace Game::UISystem
