#pragma once
// Input modules turn a frame of engine/input into UI events. PointerInputModule handles the
// mouse (one pointer per button: ids -1 left, -2 right, -3 middle; hover follows the left
// pointer; the wheel scrolls what lies under it) and every touch (its finger id), and the keys:
// "return" submits, "escape" cancels, the arrow keys move, to the selected object.
//
// Per pointer and frame: ray cast at its position; on a press: pointer down (to the first
// handler up the hierarchy; the click handler takes the press when none handles the down), the
// click count (a press on the same object within kMultiClickSeconds of the last continues it),
// and the potential-drag notification to the drag handler; hover: exit / enter to every object
// that the pointer left / entered, up to their common ancestor; a drag begins once the pointer
// moved EventSystem::PixelDragThreshold() pixels from its press, and the press no longer clicks;
// the pressed object, when it is not the drag handler, gets its pointer up at once; on release: pointer up, click when
// released over the pressed object's click handler and no drag took it, else drop on what lies
// under a drag, then end drag. A finger's pointer exits everything when it lifts.
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/event_data.h"

namespace Engine {

class EventSystem;

class BaseInputModule : public Behaviour {
    VELMORA_TYPE(BaseInputModule, Behaviour)
public:
    virtual void Process() = 0;
    // The pointer's last ray cast hit a UI object.
    virtual bool IsPointerOverGameObject(int pointerId) const = 0;
    EventSystem* GetEventSystem() const;
};

class PointerInputModule : public BaseInputModule {
    VELMORA_TYPE(PointerInputModule, BaseInputModule)
public:
    static constexpr double kMultiClickSeconds = 0.3;

    void Process() override;
    bool IsPointerOverGameObject(int pointerId) const override;
    // The data of a pointer that is down or hovering (null when there is none).
    PointerEventData* GetPointerData(int pointerId) const;

    // Names of the keys (docs/input.md) that submit and cancel.
    std::string submitKey = "return";
    std::string cancelKey = "escape";
    bool sendNavigationEvents = true;

    void OnDisable() override;

private:
    PointerEventData& Data(int pointerId, bool& created);
    void ProcessMouse();
    void ProcessTouches();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void HandleExitAndEnter(PointerEventData& data, SceneObject* enter);
    void CastAt(PointerEventData& data);
    void ReleaseAll();

    // What a finger's last press leaves for its next one (double taps), by finger id.
    struct TapMemory {
        Ref<SceneObject> lastPress;
        double clickTime = 0;
        int clickCount = 0;
    };
    std::map<int, std::unique_ptr<PointerEventData>> m_pointers;
    std::map<int, TapMemory> m_taps;
    std::vector<RaycastResult> m_hits;
};

}  // namespace Engine
