/*
 * Forwards click, down and up events from an overlay to the UI objects under the pointer. Both
 * components end in PassEventToBelow, which casts at the event's position and offers the event to
 * each hit in turn until one takes it. PassEventHandler invokes its own listeners beforehand,
 * while CircleOutMask forwards only what InsideCircle accepts.
 */
#include "framework/ui/pass_event_handler.h"

#include <vector>

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/ui/event_system.h"

namespace Game::UISystem {

using namespace Engine;

VELMORA_DEFINE_TYPE(PassEventHandler, "Game.UISystem.PassEventHandler") {}
VELMORA_DEFINE_TYPE(CircleOutMask, "Game.UISystem.CircleOutMask") {
    // Both fields hold pixels as InsideCircle uses them, without the scaling the setters apply.
    type.Field("_circleRadius", &CircleOutMask::_circleRadius).Field("_circleCenter", &CircleOutMask::_circleCenter);
}

bool PassEventToBelow(SceneObject& self, PointerEventData& eventData, EventKind kind) {
    EventSystem* system = EventSystem::Current();
    if (!system) return false;
    std::vector<RaycastResult> hits;
    system->RaycastAll(eventData, hits);
    for (const RaycastResult& hit : hits) {
        SceneObject* o = hit.gameObject.Get();
        // Hits whose object is gone are skipped. Skipping self matters because the overlay handles
        // these kinds as well: delivering to it would call back into this function without end.
        if (!o || o == &self) continue;
        // A hit that does not handle the kind lets the search go on to the next one.
        if (ExecuteEvents::Execute(o, eventData, kind)) return true;
    }
    return false;
}

void PassEventHandler::OnPointerClick(PointerEventData& eventData) {
    onClick.Invoke();
    PassEventToBelow(*GetSceneObject(), eventData, EventKind::PointerClick);
}

void PassEventHandler::OnPointerDown(PointerEventData& eventData) {
    onPointerDown.Invoke();
    PassEventToBelow(*GetSceneObject(), eventData, EventKind::PointerDown);
}

void PassEventHandler::OnPointerUp(PointerEventData& eventData) {
    onPointerUp.Invoke();
    PassEventToBelow(*GetSceneObject(), eventData, EventKind::PointerUp);
}

// The fractions become pixels at the current screen size: x = 0.25 on a 1920-wide screen stores
// 480, a point 480 pixels right of the centre. A later resolution change does not update the
// stored value.
void CircleOutMask::SetOffset(Vector2 value) {
    _circleCenter = {value.x * static_cast<float>(Screen::width), value.y * static_cast<float>(Screen::height)};
}

// The edge counts as inside. On a 1920 x 1080 screen with centre (0, 0) and radius 200, pixel
// (1060, 540) becomes (100, 0), at distance 100, and passes.
bool CircleOutMask::InsideCircle(Vector2 p) const {
    // Whole-pixel halves of the screen, as the centre is measured from them.
    const Vector2 fromCentre{p.x - static_cast<float>(Screen::width / 2), p.y - static_cast<float>(Screen::height / 2)};
    return Vector2::Distance(fromCentre, _circleCenter) <= _circleRadius;
}

void CircleOutMask::OnPointerClick(PointerEventData& eventData) {
    if (InsideCircle(eventData.position)) PassEventToBelow(*GetSceneObject(), eventData, EventKind::PointerClick);
}

// Each event is tested at its own position, so a press inside the circle can pass while its
// release outside is swallowed.
void CircleOutMask::OnPointerDown(PointerEventData& eventData) {
    if (InsideCircle(eventData.position)) PassEventToBelow(*GetSceneObject(), eventData, EventKind::PointerDown);
}

void CircleOutMask::OnPointerUp(PointerEventData& eventData) {
    if (InsideCircle(eventData.position)) PassEventToBelow(*GetSceneObject(), eventData, EventKind::PointerUp);
}

}  // namespace Game::UISystem
