#pragma once
// A button: a selectable that calls its onClick listeners when it is clicked with the primary
// pointer (or submitted while selected) and is interactable.
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace Engine {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    VELMORA_TYPE(Button, Selectable)
public:
    UIEvent<> onClick{"Button.onClick"};

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

private:
    void Press();
};

}  // namespace Engine
