/*
 * Turns a left click or a submit into onClick through one shared check, so neither fires while the
 * button is inactive or not interactable.
 */
#include "engine/ui/button.h"

#include "engine/ui/graphic.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Button, "Engine.UI.Button") {}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData& eventData) {
    Press();
    eventData.Use();
}

}  // namespace Engine
