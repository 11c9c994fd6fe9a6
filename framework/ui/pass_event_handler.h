#pragma once
// Overlays that let pointer events through to what lies below them. PassEventHandler first runs
// its own event of the kind (click, down, up), then casts the event into the UI (every hit,
// front to back), skips its own object and delivers it to the first hit that handles that kind.
// CircleOutMask, a guide mask with a circular hole, does the same only for pointers inside its
// circle and swallows the rest.
#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/ui_event.h"

namespace Game::UISystem {

// Delivers the event to the first UI hit under its position, other than `self`, that takes the
// kind; returns whether one did.
bool PassEventToBelow(Engine::SceneObject& self, Engine::PointerEventData& eventData, Engine::EventKind kind);

class PassEventHandler : public Engine::Behaviour,
                         public Engine::IPointerClickHandler,
                         public Engine::IPointerDownHandler,
                         public Engine::IPointerUpHandler {
    VELMORA_TYPE(PassEventHandler, Engine::Behaviour)
public:
    Engine::UIEvent<> onClick{"PassEventHandler.onClick"};
    Engine::UIEvent<> onPointerDown{"PassEventHandler.onPointerDown"};
    Engine::UIEvent<> onPointerUp{"PassEventHandler.onPointerUp"};

    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
};

class CircleOutMask : public Engine::Behaviour,
                      public Engine::IPointerClickHandler,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler {
    VELMORA_TYPE(CircleOutMask, Engine::Behaviour)
public:
    // Stores value x 100 as the radius in pixels.
    void SetRadius(float value) { _circleRadius = value * 100.0f; }
    // Stores (x x screen width, y x screen height) as the centre, from the screen's centre.
    void SetOffset(Engine::Vector2 value);
    // Whether a screen pixel lies inside the hole.
    bool InsideCircle(Engine::Vector2 screenPosition) const;

    float _circleRadius = 0;
    Engine::Vector2 _circleCenter;

    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
};

}  // namespace Game::UISystem
