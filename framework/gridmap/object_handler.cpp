/*
 * Turns pointer events on an object into callbacks and passes the same events on to bound objects.
 * One macro makes each entry point in two forms, for the event system and for direct calls; both
 * hand the event to a Handle method that feeds the press tracker m_press. The tracker answers
 * through the Press methods, which call whichever callbacks are set. Forwarding to the bind
 * targets follows the handler's own work, and Update supplies the frame time for long presses.
 */
#include "framework/gridmap/object_handler.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/event_data.h"

namespace Game::GridMapSystem {

using Engine::Vector2;

VELMORA_DEFINE_TYPE(ObjectHandler, "Game.GridMapSystem.ObjectHandler") {
    type.Field("longPressTime", &ObjectHandler::longPressTime).Field("longPressRepeatTime", &ObjectHandler::longPressRepeatTime);
}

ObjectHandler* ObjectHandler::Get(Engine::SceneObject* target) {
    if (!target) return nullptr;
    auto* handler = target->GetComponent<ObjectHandler>();
    return handler ? handler : target->AddComponent<ObjectHandler>();
}

// Adds to the set rather than replacing it: after calls with A, B and A again it holds A and B, so
// each target gets an event once.
void ObjectHandler::SetBindTarget(Engine::SceneObject* target) {
    if (!target) {
        bindTarget.clear();
        return;
    }
    for (const auto& t : bindTarget)
        if (t.Get() == target) return;
    bindTarget.emplace_back(target);
}

// An owner already listed keeps its first function and the new one is dropped; to change it, call
// RevemoClick first.
void ObjectHandler::AddClick(const Engine::LuaValue& self, const Engine::LuaFunction& luaFunc) {
    for (const auto& c : onClickCallbacks)
        if (c.owner.RawEquals(self)) return;
    onClickCallbacks.push_back({self, luaFunc});
}

void ObjectHandler::RevemoClick(const Engine::LuaValue& self) {
    std::erase_if(onClickCallbacks, [&](const OwnerClick& c) { return c.owner.RawEquals(self); });
}

void ObjectHandler::SetOnLongPress(PosCallback callback, float pressTime, float repeatTime) {
    onLongPress = std::move(callback);
    longPressTime = pressTime;
    longPressRepeatTime = repeatTime;
}

void ObjectHandler::RemoveOnLongPress() {
    onLongPress = nullptr;
    longPressTime = 0;
    longPressRepeatTime = 0;
}

void ObjectHandler::ClearAll() {
    onClick = nullptr;
    onTouchDown = nullptr;
    onTouchUp = nullptr;
    onTouchMove = nullptr;
    onTouchOutSide = nullptr;
    onTouchInSide = nullptr;
    onLongPress = nullptr;
    bindTarget.clear();
}

// Calls the targets' handlers directly, for events without a PointerEventData. The count belongs
// to this handler: with A and B bound to each other, an event on A goes to B and back to A, where
// A's count of 1 ends the chain.
void ObjectHandler::Forward(Handler handler, const ObjectPointerEvent& e) {
    if (bindTarget.empty() || m_forwarding) return;
    ++m_forwarding;
    const auto targets = bindTarget;  // a callback may change the set
    for (const auto& t : targets) {
        Engine::SceneObject* o = t.Get();
        if (!o) continue;
        for (ObjectHandler* h : o->GetComponents<ObjectHandler>())
            if (h != this) (h->*handler)(e);
    }
    --m_forwarding;
}

void ObjectHandler::HandleDown(const ObjectPointerEvent& e) { m_press.Down(e.position, *this); }

void ObjectHandler::HandleEnter(const ObjectPointerEvent&) { m_press.Enter(*this); }

void ObjectHandler::HandleExit(const ObjectPointerEvent& e) { m_press.Exit(e.position, *this); }

// PressClick is told only a position, so the click count waits in m_releaseClickCount while
// m_press.Up runs. Restoring the old value keeps nested releases apart: if a callback of a release
// with count 2 triggers one with count 1, the 2 is back before the outer one goes on.
void ObjectHandler::HandleUp(const ObjectPointerEvent& e) {
    const int outer = std::exchange(m_releaseClickCount, e.clickCount);
    m_press.Up(e.position, e.dragging, *this);
    m_releaseClickCount = outer;
}

void ObjectHandler::PressDown(Vector2 pos) {
    if (onTouchDown) onTouchDown(pos.x, pos.y);
}

void ObjectHandler::PressUp(Vector2 pos, bool outside, bool dragging) {
    if (onTouchUp) onTouchUp(pos.x, pos.y, outside, dragging);
}

// Owner functions run first, then onClick, then onMultiClick. A double click therefore reaches
// onClick too, followed by onMultiClick with the count 2.
void ObjectHandler::PressClick(Vector2 at) {
    // Owners may remove themselves or others while being called.
    const auto callbacks = onClickCallbacks;
    for (const auto& c : callbacks) {
        // The loop walks a copy, so the live list is asked again before each call: an owner
        // removed by an earlier one is skipped, and one added meanwhile waits for the next click.
        const bool present =
            std::any_of(onClickCallbacks.begin(), onClickCallbacks.end(), [&](const OwnerClick& k) { return k.owner.RawEquals(c.owner); });
        if (!present) continue;
        // A failing Lua function is logged, and the remaining owners and onClick still get the
        // click.
        try {
            c.func.Invoke<void>(c.owner);
        } catch (const std::exception& ex) {
            Engine::Debug::LogError(std::string("ObjectHandler click: ") + ex.what());
        }
    }
    if (onClick) onClick(at.x, at.y);
    if (onMultiClick && m_releaseClickCount >= 2) onMultiClick(m_releaseClickCount, at.x, at.y);
}

void ObjectHandler::PressLongPress(Vector2 pressPos) {
    if (onLongPress) onLongPress(pressPos.x, pressPos.y);
}

void ObjectHandler::PressMove(Vector2 pos) {
    if (onTouchMove) onTouchMove(pos.x, pos.y);
}

void ObjectHandler::PressLeft() {
    if (onTouchOutSide) onTouchOutSide();
}

void ObjectHandler::PressReturned() {
    if (onTouchInSide) onTouchInSide();
}

// Runs before Forward, so a dragger bound here already receives this BeginDrag. It stays bound
// after the drag ends, until SetBindTarget(nullptr) or ClearAll empties the set.
void ObjectHandler::HandleBeginDrag(const ObjectPointerEvent& e) {
    m_press.MoveTo(e.position);
    // A drag that starts on an object goes on to the draggable thing behind it (the map's
    // camera drag, say): the nearest drag handler above that takes no presses of its own and
    // whose box holds the point under the pointer.
    Engine::Transform* parent = GetTransform()->Parent();
    Engine::SceneObject* dragger = parent ? Engine::ExecuteEvents::GetEventHandler(parent->GetSceneObject(), Engine::EventKind::Drag) : nullptr;
    if (!dragger || Engine::ExecuteEvents::CanHandle(dragger, Engine::EventKind::PointerDown)) return;
    for (const auto& t : bindTarget)
        if (t.Get() == dragger) return;
    auto* box = dragger->GetComponent<Engine::BoxCollider>();
    if (!box || !e.pressEventCamera) return;
    const Engine::Vector3 world = e.pressEventCamera->ScreenToWorldPoint({e.position.x, e.position.y, 0});
    if (box->GetBounds().Contains(world)) bindTarget.emplace_back(dragger);
}

void ObjectHandler::HandleMove(const ObjectPointerEvent& e) { m_press.MoveTo(e.position); }

ObjectPointerEvent ObjectHandler::From(const Engine::PointerEventData& e) {
    return {e.position, e.dragging, e.clickCount, e.PressEventCamera()};
}

// Goes through ExecuteEvents so that a target needs no ObjectHandler, as with the dragger bound in
// HandleBeginDrag. The handler's own object is skipped, since the dispatch would bring the event
// back here.
void ObjectHandler::Forward(Engine::PointerEventData& e, Engine::EventKind kind) {
    if (bindTarget.empty() || m_forwarding) return;
    ++m_forwarding;
    const auto targets = bindTarget;
    for (const auto& t : targets)
        if (Engine::SceneObject* o = t.Get(); o && o != GetSceneObject()) Engine::ExecuteEvents::Execute(o, e, kind);
    --m_forwarding;
}

// The flag is read once, at the top: a disabled handler neither reacts nor forwards, but one
// disabled by its own callback during Handle still forwards that event.
#define VELMORA_OBJECT_HANDLER_ENTRY(Name, Handle, Kind)                   \
    void ObjectHandler::Name(Engine::PointerEventData& e) {                 \
        if (!_interactable) return;                                         \
        Handle(From(e));                                                    \
        Forward(e, Engine::EventKind::Kind);                                \
    }                                                                       \
    void ObjectHandler::Name(const ObjectPointerEvent& e) {                 \
        if (!_interactable) return;                                         \
        Handle(e);                                                          \
        Forward(&ObjectHandler::Name, e);                                   \
    }
VELMORA_OBJECT_HANDLER_ENTRY(OnPointerDown, HandleDown, PointerDown)
VELMORA_OBJECT_HANDLER_ENTRY(OnPointerEnter, HandleEnter, PointerEnter)
VELMORA_OBJECT_HANDLER_ENTRY(OnPointerExit, HandleExit, PointerExit)
VELMORA_OBJECT_HANDLER_ENTRY(OnPointerUp, HandleUp, PointerUp)
VELMORA_OBJECT_HANDLER_ENTRY(OnBeginDrag, HandleBeginDrag, BeginDrag)
VELMORA_OBJECT_HANDLER_ENTRY(OnDrag, HandleMove, Drag)
VELMORA_OBJECT_HANDLER_ENTRY(OnEndDrag, HandleMove, EndDrag)
#undef VELMORA_OBJECT_HANDLER_ENTRY

void ObjectHandler::Disable() {
    // onDisable comes last, with the flag down and the press cancelled, so a call to Enable from
    // inside it holds.
    _interactable = false;
    m_press.Cancel();
    if (onDisable) onDisable();
}

void ObjectHandler::Update() { m_press.Update(Engine::Time::DeltaTime(), longPressTime, longPressRepeatTime, _interactable, *this); }

}  // namespace Game::GridMapSystem
