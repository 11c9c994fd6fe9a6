#include "framework/gridmap/object_handler.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/event_data.h"

namespace Game::GridMapSystem {

using Engine::Vector2;
using State = PointerClickHandlerState;

VELMORA_DEFINE_TYPE(ObjectHandler, "Game.GridMapSystem.ObjectHandler") {
    type.Field("longPressTime", &ObjectHandler::longPressTime).Field("longPressRepeatTime", &ObjectHandler::longPressRepeatTime);
}

ObjectHandler* ObjectHandler::Get(Engine::SceneObject* target) {
    if (!target) return nullptr;
    auto* handler = target->GetComponent<ObjectHandler>();
    return handler ? handler : target->AddComponent<ObjectHandler>();
}

void ObjectHandler::SetBindTarget(Engine::SceneObject* target) {
    if (!target) {
        bindTarget.clear();
        return;
    }
    for (const auto& t : bindTarget)
        if (t.Get() == target) return;
    bindTarget.emplace_back(target);
}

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

void ObjectHandler::HandleDown(const ObjectPointerEvent& e) {
    if (mState == State::IDLE) {
        deltaTime = 0;
        mState = State::TOUCHED;
        mTouchPressPos = curTouchPos = mLastTouchPos = e.position;
        if (onTouchDown) onTouchDown(e.position.x, e.position.y);
    }
}

void ObjectHandler::HandleEnter(const ObjectPointerEvent&) {
    if (mState == State::TOUCH_OUTSIDE) {
        mState = State::TOUCH_INSIDE;
        if (onTouchInSide) onTouchInSide();
    }
}

void ObjectHandler::HandleExit(const ObjectPointerEvent& e) {
    curTouchPos = e.position;
    if (mState == State::TOUCHED || mState == State::TOUCH_INSIDE || mState == State::LONGPRESS_TRIGGERED) {
        mState = State::TOUCH_OUTSIDE;
        if (onTouchOutSide) onTouchOutSide();
    }
}

void ObjectHandler::HandleUp(const ObjectPointerEvent& e) {
    if (mState == State::TOUCHED) {
        curTouchPos = e.position;
        if (onTouchUp) onTouchUp(e.position.x, e.position.y, false, e.dragging);
        if (!e.dragging && mMovedDistance < ConstMoveDistance) {
            // Owners may remove themselves or others while being called.
            const auto callbacks = onClickCallbacks;
            for (const auto& c : callbacks) {
                const bool present = std::any_of(onClickCallbacks.begin(), onClickCallbacks.end(),
                                                 [&](const OwnerClick& k) { return k.owner.RawEquals(c.owner); });
                if (!present) continue;
                try {
                    c.func.Invoke<void>(c.owner);
                } catch (const std::exception& ex) {
                    Engine::Debug::LogError(std::string("ObjectHandler click: ") + ex.what());
                }
            }
            if (onClick) onClick(curTouchPos.x, curTouchPos.y);
            if (onMultiClick && e.clickCount >= 2) onMultiClick(e.clickCount, curTouchPos.x, curTouchPos.y);
        }
        mState = State::IDLE;
    } else if (mState != State::IDLE) {
        curTouchPos = e.position;
        const bool outside = mState == State::TOUCH_OUTSIDE;
        if (onTouchUp) onTouchUp(e.position.x, e.position.y, outside, e.dragging);
        mState = State::IDLE;
    }
}

void ObjectHandler::HandleBeginDrag(const ObjectPointerEvent& e) {
    curTouchPos = e.position;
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

void ObjectHandler::HandleMove(const ObjectPointerEvent& e) { curTouchPos = e.position; }

ObjectPointerEvent ObjectHandler::From(const Engine::PointerEventData& e) {
    return {e.position, e.dragging, e.clickCount, e.PressEventCamera()};
}

void ObjectHandler::Forward(Engine::PointerEventData& e, Engine::EventKind kind) {
    if (bindTarget.empty() || m_forwarding) return;
    ++m_forwarding;
    const auto targets = bindTarget;
    for (const auto& t : targets)
        if (Engine::SceneObject* o = t.Get(); o && o != GetSceneObject()) Engine::ExecuteEvents::Execute(o, e, kind);
    --m_forwarding;
}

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
    _interactable = false;
    mState = State::IDLE;
    if (onDisable) onDisable();
}

void ObjectHandler::FireLongPress() {
    deltaTime = 0;
    if (onLongPress) onLongPress(mTouchPressPos.x, mTouchPressPos.y);
}

void ObjectHandler::Update() {
    if (mState == State::IDLE) {
        mMovedDistance = 0;
        return;
    }
    if (!_interactable) return;
    mMovedDistance += Vector2::Distance(curTouchPos, mLastTouchPos);
    const float dt = Engine::Time::DeltaTime();
    if (mState == State::TOUCHED && longPressTime > 0) {
        deltaTime += dt;
        if (deltaTime >= longPressTime && mMovedDistance < ConstMoveDistance) {
            FireLongPress();
            mState = longPressRepeatTime > 0 ? State::LONGPRESS_REPEAT : State::LONGPRESS_TRIGGERED;
        }
    }
    if (mState == State::LONGPRESS_REPEAT) {
        deltaTime += dt;
        if (deltaTime >= longPressRepeatTime) FireLongPress();
    }
    if (mState == State::LONGPRESS_REPEAT) {
        if (Vector2::Distance(curTouchPos, mLastTouchPos) > ConstMoveDistance) {
            if (onTouchUp) onTouchUp(curTouchPos.x, curTouchPos.y, false, true);
            mState = State::IDLE;
        }
    } else if (onTouchMove && (curTouchPos - mLastTouchPos).SqrMagnitude() > 1.0f) {
        onTouchMove(curTouchPos.x, curTouchPos.y);
    }
    mLastTouchPos = curTouchPos;
}

}  // namespace Game::GridMapSystem
