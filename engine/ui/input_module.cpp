/*
 * Turns each frame's mouse, touch and key state into calls on UI event handlers. Process first
 * lets the selected object react, then feeds the touches and the mouse through the same chain: ray
 * cast, ProcessPress, ProcessMove, ProcessDrag. The steps share one PointerEventData per pointer,
 * kept in m_pointers between frames, so a press in one frame can end as a click or a drag in a
 * later one. Navigation keys come last and go to whatever is selected by then.
 */
#include "engine/ui/input_module.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"

namespace Engine {

VELMORA_DEFINE_TYPE(BaseInputModule, "Engine.BaseInputModule") {}
VELMORA_DEFINE_TYPE(PointerInputModule, "Engine.PointerInputModule") {
    type.Field("submitKey", &PointerInputModule::submitKey)
        .Field("cancelKey", &PointerInputModule::cancelKey)
        .Field("sendNavigationEvents", &PointerInputModule::sendNavigationEvents);
}

// The module finds its event system on its own scene object. Without one this is null, and Process
// does nothing.
EventSystem* BaseInputModule::GetEventSystem() const { return GetSceneObject()->GetComponent<EventSystem>(); }

namespace {

using EE = EventKind;

// The pointer press changes: the one before is remembered for click counting.
void SetPointerPress(PointerEventData& data, SceneObject* press) {
    // ProcessDrag sets null again on each further frame of a drag that took the press from another
    // object. Without this return the second call would overwrite lastPress with null and the
    // click count would be lost.
    if (data.pointerPress.Get() == press) return;
    data.lastPress = data.pointerPress;
    data.pointerPress = press;
}

// Climbs from a to the first object that is b or holds b. For Panel/Button/Label and Panel/Icon
// that is Panel. Null when either is null or they share no root; callers then walk all the way up.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* t = a->GetTransform(); t; t = t->Parent())
        if (b->GetTransform() == t || b->GetTransform()->IsChildOf(*t)) return t->GetSceneObject();
    return nullptr;
}

// Ordered by button number: the index serves as the Input button, the InputButton value and the
// place in ProcessMouse's array.
constexpr int kMouseIds[] = {PointerEventData::kMouseLeftId, PointerEventData::kMouseRightId, PointerEventData::kMouseMiddleId};

}  // namespace

PointerEventData* PointerInputModule::GetPointerData(int pointerId) const {
    auto it = m_pointers.find(pointerId);
    return it == m_pointers.end() ? nullptr : it->second.get();
}

bool PointerInputModule::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* data = GetPointerData(pointerId);
    return data && data->pointerEnter.Get() != nullptr;
}

PointerEventData& PointerInputModule::Data(int pointerId, bool& created) {
    // Indexing the map makes an empty slot for an unknown id, which is how a first use shows. The
    // data lives on the heap, so a reference stays good while other pointers are added.
    auto& slot = m_pointers[pointerId];
    created = !slot;
    if (created) {
        slot = std::make_unique<PointerEventData>(GetEventSystem());
        slot->pointerId = pointerId;
    }
    return *slot;
}

void PointerInputModule::CastAt(PointerEventData& data) {
    EventSystem* system = GetEventSystem();
    if (!system) return;
    system->RaycastAll(data, m_hits);
    data.pointerCurrentRaycast = EventSystem::FindFirstRaycast(m_hits);
    // The hit list is shared by all casts, so it is emptied once the first hit has been copied
    // out.
    m_hits.clear();
}

void PointerInputModule::HandleExitAndEnter(PointerEventData& data, SceneObject* enter) {
    // Nothing entered, or nothing before: every hovered object is left.
    if (!enter || !data.pointerEnter) {
        std::vector<Ref<SceneObject>> left;
        // The list is taken out before the handlers run, so the loop does not walk a list that a
        // handler's work could change.
        left.swap(data.hovered);
        for (auto& h : left) ExecuteEvents::Execute(h.Get(), data, EE::PointerExit);
        if (!enter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    // Still over the same object: no events, which is the usual case from frame to frame.
    if (data.pointerEnter.Get() == enter) return;
    SceneObject* common = CommonRoot(data.pointerEnter.Get(), enter);
    if (SceneObject* old = data.pointerEnter.Get()) {
        for (Transform* t = old->GetTransform(); t; t = t->Parent()) {
            SceneObject* o = t->GetSceneObject();
            if (o == common) break;
            ExecuteEvents::Execute(o, data, EE::PointerExit);
            std::erase_if(data.hovered, [o](const Ref<SceneObject>& h) { return h.Get() == o || !h; });
        }
    }
    data.pointerEnter = enter;
    for (Transform* t = enter->GetTransform(); t; t = t->Parent()) {
        SceneObject* o = t->GetSceneObject();
        if (o == common) break;
        ExecuteEvents::Execute(o, data, EE::PointerEnter);
        data.hovered.emplace_back(o);
    }
}

// The release block follows the press block, so a mouse button that went down and up within one
// frame still gets its down, up and click in order.
void PointerInputModule::ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch) {
    SceneObject* over = data.pointerCurrentRaycast.gameObject.Get();
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = {};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        if (EventSystem* system = GetEventSystem()) {
            // Pressing elsewhere than on the selected object (or what selects it) deselects it.
            if (ExecuteEvents::GetEventHandler(over, EE::Select) != system->CurrentSelectedGameObject())
                system->SetSelectedGameObject(nullptr, &data);
        }
        // A finger hovers nothing before it lands, so its enter is sent here, ahead of the pointer
        // down. The mouse gets its enter from ProcessMove.
        if (touch && data.pointerEnter.Get() != over) HandleExitAndEnter(data, over);
        // The press's click count is known before its handler hears of it (a double press selects).
        SceneObject* press = ExecuteEvents::GetEventHandler(over, EE::PointerDown);
        if (!press) press = ExecuteEvents::GetEventHandler(over, EE::PointerClick);
        const double now = Time::UnscaledTime();
        // Each press is timed against the one before, not the first: presses on one object at
        // 1.00, 1.20 and 1.45 s count 1, 2, 3, and one at 1.80 s starts again at 1. This must come
        // before SetPointerPress, which replaces lastPress.
        if (press && press == data.lastPress.Get()) {
            data.clickCount = now - data.clickTime < kMultiClickSeconds ? data.clickCount + 1 : 1;
        } else {
            data.clickCount = 1;
        }
        // Whoever handled the down owns the press and gets the matching up. If nobody did, the
        // handler found above keeps it.
        if (SceneObject* handled = ExecuteEvents::ExecuteHierarchy(over, data, EE::PointerDown)) press = handled;
        SetPointerPress(data, press);
        data.rawPointerPress = over;
        data.clickTime = now;
        data.pointerDrag = ExecuteEvents::GetEventHandler(over, EE::Drag);
        // Sent at the press, before any movement, so the drag handler can still clear
        // useDragThreshold for this press.
        if (SceneObject* drag = data.pointerDrag.Get()) ExecuteEvents::Execute(drag, data, EE::InitializePotentialDrag);
    }
    if (released) {
        ExecuteEvents::Execute(data.pointerPress.Get(), data, EE::PointerUp);
        // Looked up from what lies under the pointer now, so a press that slides off its object
        // and is released elsewhere gives no click.
        SceneObject* clickHandler = ExecuteEvents::GetEventHandler(over, EE::PointerClick);
        if (data.pointerPress.Get() && data.pointerPress.Get() == clickHandler && data.eligibleForClick)
            ExecuteEvents::Execute(clickHandler, data, EE::PointerClick);
        else if (data.pointerDrag.Get() && data.dragging)
            ExecuteEvents::ExecuteHierarchy(over, data, EE::Drop);
        data.eligibleForClick = false;
        // Clearing the press moves it into lastPress, where the next press looks for it to
        // continue the click count.
        SetPointerPress(data, nullptr);
        data.rawPointerPress = nullptr;
        // The end of the drag comes after the drop, and dragging is still true while its handler
        // runs.
        if (data.pointerDrag.Get() && data.dragging) ExecuteEvents::Execute(data.pointerDrag.Get(), data, EE::EndDrag);
        data.dragging = false;
        data.pointerDrag = nullptr;
        if (touch) {
            HandleExitAndEnter(data, nullptr);
        } else if (over != data.pointerEnter.Get()) {
            // The mouse stays: what it is over now is entered afresh.
            HandleExitAndEnter(data, nullptr);
            HandleExitAndEnter(data, over);
        }
    }
}

void PointerInputModule::ProcessMove(PointerEventData& data) {
    HandleExitAndEnter(data, data.pointerCurrentRaycast.gameObject.Get());
}

void PointerInputModule::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag) return;
    if (!data.dragging) {
        const EventSystem* system = GetEventSystem();
        const float threshold = system ? static_cast<float>(system->PixelDragThreshold()) : 0.0f;
        // Measured from the press position, not from the last frame, so slow movement adds up.
        // Squares are compared: with a threshold of 10, an offset of (6, 8) gives 100 against 100
        // and the drag begins.
        if (data.useDragThreshold && (data.pressPosition - data.position).SqrMagnitude() < threshold * threshold) return;
        ExecuteEvents::Execute(data.pointerDrag.Get(), data, EE::BeginDrag);
        data.dragging = true;
        // A drag is no click, even for an object that takes both.
        data.eligibleForClick = false;
    }
    // A drag taken by another object than the pressed one ends the press: no click.
    if (data.pointerPress.Get() != data.pointerDrag.Get()) {
        ExecuteEvents::Execute(data.pointerPress.Get(), data, EE::PointerUp);
        data.eligibleForClick = false;
        SetPointerPress(data, nullptr);
        data.rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute(data.pointerDrag.Get(), data, EE::Drag);
}

void PointerInputModule::ProcessMouse() {
    if (!Input::MousePresent()) {
        // With no mouse, its pointers leave what they hover and are forgotten, so a mouse that
        // comes back starts as new, with no jump in its delta.
        for (int id : kMouseIds)
            if (auto it = m_pointers.find(id); it != m_pointers.end()) {
                HandleExitAndEnter(*it->second, nullptr);
                m_pointers.erase(it);
            }
        return;
    }
    bool created = false;
    PointerEventData& left = Data(PointerEventData::kMouseLeftId, created);
    const Vector2 position = Input::MousePosition();
    // Needs the old position, so it is taken before the new one is stored. A new pointer has no
    // old position and gets zero.
    left.delta = created ? Vector2{} : position - left.position;
    left.position = position;
    left.scrollDelta = Input::MouseScrollDelta();
    left.button = InputButton::Left;
    left.Reset();
    CastAt(left);
    PointerEventData* buttons[3] = {&left, nullptr, nullptr};
    // Right and middle reuse the left pointer's cast, so the scene is cast once per frame for the
    // mouse. Their scroll stays zero, as the wheel is sent through the left pointer alone.
    for (int b = 1; b < 3; ++b) {
        PointerEventData& d = Data(kMouseIds[b], created);
        d.delta = left.delta;
        d.position = left.position;
        d.scrollDelta = {};
        d.button = static_cast<InputButton>(b);
        d.pointerCurrentRaycast = left.pointerCurrentRaycast;
        d.Reset();
        buttons[b] = &d;
    }
    for (int b = 0; b < 3; ++b) {
        ProcessPress(*buttons[b], Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
        if (b == 0) ProcessMove(left);
        ProcessDrag(*buttons[b]);
    }
    if (left.IsScrolling()) ExecuteEvents::ExecuteHierarchy(left.pointerCurrentRaycast.gameObject.Get(), left, EE::Scroll);
}

void PointerInputModule::ProcessTouches() {
    std::vector<int> seen;
    for (const Touch& touch : Input::Touches()) {
        seen.push_back(touch.fingerId);
        bool created = false;
        PointerEventData& data = Data(touch.fingerId, created);
        if (created)
            if (auto it = m_taps.find(touch.fingerId); it != m_taps.end()) {
                // A finger's data is erased when it lifts, so the second tap of a double tap takes
                // its click history from m_taps.
                data.lastPress = it->second.lastPress;
                data.clickTime = it->second.clickTime;
                data.clickCount = it->second.clickCount;
            }
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        data.delta = pressed || created ? Vector2{} : touch.position - data.position;
        data.position = touch.position;
        data.button = InputButton::Left;
        data.scrollDelta = {};
        data.Reset();
        CastAt(data);
        if (touch.phase == TouchPhase::Canceled) data.eligibleForClick = false;  // taken away: no click
        ProcessPress(data, pressed, released, true);
        // A lifted finger has already left everything in ProcessPress; moving it here would enter
        // the object again.
        if (!released) {
            ProcessMove(data);
            ProcessDrag(data);
        } else {
            // Stored after ProcessPress, whose release has just put the tapped object into
            // lastPress.
            m_taps[touch.fingerId] = {data.lastPress, data.clickTime, data.clickCount};
            m_pointers.erase(touch.fingerId);
        }
    }
    // Fingers that vanished without an end (input cleared): leave what they hovered.
    for (auto it = m_pointers.begin(); it != m_pointers.end();) {
        // Mouse pointers have negative ids and are kept; only fingers are checked.
        if (it->first >= 0 && std::find(seen.begin(), seen.end(), it->first) == seen.end()) {
            HandleExitAndEnter(*it->second, nullptr);
            it = m_pointers.erase(it);
        } else {
            ++it;
        }
    }
}

void PointerInputModule::Process() {
    EventSystem* system = GetEventSystem();
    if (!system) return;
    bool used = false;
    if (SceneObject* selected = system->CurrentSelectedGameObject()) {
        BaseEventData data(system);
        ExecuteEvents::Execute(selected, data, EE::UpdateSelected);
        // A selected object that uses this event keeps the navigation keys of the frame to itself.
        // Touches and the mouse run all the same.
        used = data.used;
    }
    ProcessTouches();
    ProcessMouse();
    if (!sendNavigationEvents || used) return;
    // Read again, since the pointer events above may have changed or cleared the selection.
    SceneObject* selected = system->CurrentSelectedGameObject();
    if (!selected) return;
    struct Arrow {
        const char* key;
        Vector2 vector;
        MoveDirection dir;
    };
    static const Arrow arrows[] = {{"left", {-1, 0}, MoveDirection::Left}, {"right", {1, 0}, MoveDirection::Right},
                                   {"up", {0, 1}, MoveDirection::Up}, {"down", {0, -1}, MoveDirection::Down}};
    // One move per frame at most: with left and up pressed together, left comes first in the table
    // and wins. A move that nobody used still lets submit and cancel through.
    for (const Arrow& a : arrows)
        if (Input::GetKeyDown(a.key)) {
            AxisEventData move(system);
            move.moveVector = a.vector;
            move.moveDir = a.dir;
            ExecuteEvents::Execute(selected, move, EE::Move);
            if (move.used) return;
            break;
        }
    BaseEventData data(system);
    if (Input::GetKeyDown(submitKey)) ExecuteEvents::Execute(selected, data, EE::Submit);
    // Shares its data with the submit, so a submit that was used also holds back a cancel pressed
    // in the same frame.
    if (!data.used && Input::GetKeyDown(cancelKey)) ExecuteEvents::Execute(selected, data, EE::Cancel);
}

// Gives each open press its up and each running drag its end, without click or drop, so no handler
// is left waiting. The tap memory stays.
void PointerInputModule::ReleaseAll() {
    for (auto& [id, data] : m_pointers) {
        if (data->pointerPress) ExecuteEvents::Execute(data->pointerPress.Get(), *data, EE::PointerUp);
        if (data->pointerDrag && data->dragging) ExecuteEvents::Execute(data->pointerDrag.Get(), *data, EE::EndDrag);
        HandleExitAndEnter(*data, nullptr);
    }
    m_pointers.clear();
}

void PointerInputModule::OnDisable() { ReleaseAll(); }

}  // namespace Engine
