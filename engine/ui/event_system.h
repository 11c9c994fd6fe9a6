#pragma once
// The UI event system: once per frame, right after the frame's input has taken effect (step 1 of
// docs/frame-order.md), the current event system's input module turns the mouse and the touches
// of engine/input into pointer events (ray casts through every raycaster, dispatch up the
// hierarchy), sends the selected object its update, submit, cancel and move events, and keeps
// the current selection.
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/event_data.h"

namespace Engine {

class BaseInputModule;
class Component;

class EventSystem : public Behaviour {
    VELMORA_TYPE(EventSystem, Behaviour)
public:
    // The live event system that was enabled first (null when there is none).
    static EventSystem* Current();

    SceneObject* CurrentSelectedGameObject() const { return m_selected.Get(); }
    // Deselects the old object (deselect event), then selects the new one (select event). A
    // selection made from inside a select or deselect handler is refused (logged).
    void SetSelectedGameObject(SceneObject* selected, BaseEventData* eventData = nullptr);
    // Set while a select or deselect handler runs.
    bool AlreadySelecting() const { return m_selecting; }
    // The object that is selected when the system starts.
    Ref<SceneObject> firstSelectedGameObject;

    // Pixels a pointer must move from its press before a drag begins: 10 at 96 dpi, scaled by
    // the screen's dpi (Screen::dpi).
    int PixelDragThreshold() const;
    static constexpr float kDragThresholdAt96Dpi = 10.0f;

    // Every raycaster's results under eventData.position, front to back: raycasters by event
    // camera depth (higher first, when both have one), sort order priority, render order
    // priority; then results by sorting layer, sorting order, depth (higher first), distance
    // (nearer first) and their order within the raycaster.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
    // The first result, or an invalid one.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);

    // Whether the given pointer (a finger id or a mouse pointer id, -1 for the mouse) is over
    // a UI object now (an object the last ray cast of that pointer hit).
    bool IsPointerOverGameObject(int pointerId = PointerEventData::kMouseLeftId) const;

    // The input module on this object that runs (the first live one; a PointerInputModule is
    // added at the first processing when the object has none).
    BaseInputModule* CurrentInputModule() const;

    // Runs one frame of event processing now (the frame step calls it; tests may too).
    void Process();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    ~EventSystem() override;

private:
    Ref<SceneObject> m_selected;
    bool m_selecting = false;
};

// The UI hit test: every component of every object that a ray cast at the screen point (one
// pointer, click count 1, through all raycasters of the current event system) hits, the
// frontmost object first, each object's components in their order. Empty when there is no
// current event system.
std::vector<Component*> UIHitTest(Vector2 screenPosition);

}  // namespace Engine
