#include "framework/ui/custom_event_system_handler.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/selectable.h"

namespace Game::UISystem {

using namespace Engine;
using State = PointerClickHandlerState;

VELMORA_DEFINE_TYPE(CustomEventSystemHandler, "Game.UISystem.CustomEventSystemHandler") {
    type.Field("longPressTime", &CustomEventSystemHandler::longPressTime)
        .Field("longPressRepeatTime", &CustomEventSystemHandler::longPressRepeatTime);
}

CustomEventSystemHandler* CustomEventSystemHandler::Get(SceneObject* go) {
    if (!go) throw ArgumentNullError("go");
    if (auto* h = go->GetComponent<CustomEventSystemHandler>()) return h;
    return go->AddComponent<CustomEventSystemHandler>();
}

CustomEventSystemHandler* CustomEventSystemHandler::Get(Transform* tf) {
    if (!tf) throw ArgumentNullError("tf");
    return Get(tf->GetSceneObject());
}

// --- registrations

void CustomEventSystemHandler::SetOnClick(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) { onClick = {self, fn, param}; }
void CustomEventSystemHandler::SetOnMultiClick(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) {
    onMultiClick = {self, fn, param};
}
void CustomEventSystemHandler::SetOnLongPress(const LuaValue& self, const LuaFunction& fn, float pressTime, const LuaValue& param,
                                              float repeatTime) {
    onLongPress = {self, fn, param};
    longPressTime = pressTime;
    longPressRepeatTime = repeatTime;
}
void CustomEventSystemHandler::SetOnTouchDown(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) {
    onTouchDown = {self, fn, param};
}
void CustomEventSystemHandler::SetOnTouchUp(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) { onTouchUp = {self, fn, param}; }
void CustomEventSystemHandler::SetOnTouchMove(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) {
    onTouchMove = {self, fn, param};
}
void CustomEventSystemHandler::SetOnTouchOutSide(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) {
    onTouchOutSide = {self, fn, param};
}
void CustomEventSystemHandler::SetOnTouchInSide(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) {
    onTouchInSide = {self, fn, param};
}
void CustomEventSystemHandler::SetOnDisable(const LuaValue& self, const LuaFunction& fn) { onDisable = {self, fn, LuaValue()}; }

void CustomEventSystemHandler::AddClick(const LuaValue& self, const LuaFunction& fn) {
    for (const auto& [key, f] : onClickCallbacks)
        if (key.RawEquals(self)) return;
    onClickCallbacks.emplace_back(self, fn);
}

void CustomEventSystemHandler::RevemoClick(const LuaValue& self) {
    std::erase_if(onClickCallbacks, [&](const auto& entry) { return entry.first.RawEquals(self); });
}

void CustomEventSystemHandler::RemoveOnLongPress() {
    onLongPress.Clear();
    longPressTime = 0;
    longPressRepeatTime = 0;
}

void CustomEventSystemHandler::ClearAll() {
    onClick.Clear();
    onTouchDown.Clear();
    onTouchUp.Clear();
    onTouchMove.Clear();
    onTouchOutSide.Clear();
    onTouchInSide.Clear();
    onLongPress.Clear();
    bindTarget.clear();
}

void CustomEventSystemHandler::SetBindTarget(SceneObject* other) {
    if (!other) {
        bindTarget.clear();
        return;
    }
    if (!IsBound(other)) bindTarget.emplace_back(other);
}

bool CustomEventSystemHandler::IsBound(const SceneObject* o) const {
    return std::any_of(bindTarget.begin(), bindTarget.end(), [o](const Ref<SceneObject>& r) { return r.Get() == o; });
}

// --- helpers

template <typename... A>
void CustomEventSystemHandler::Fire(const LuaCallback& cb, const char* name, const A&... extra) {
    if (!cb.IsSet()) return;
    const LuaCallback keep = cb;
    CallLogged(keep.func, *this, name, keep.self, GetTransform(), keep.param, extra...);
}

bool CustomEventSystemHandler::Gate() const {
    if (!canvasGroupInteractable) return false;
    if (const auto* s = GetSceneObject()->GetComponent<Selectable>(); s && !s->IsInteractable()) return false;
    return true;
}

Vector2 CustomEventSystemHandler::CanvasPos(const PointerEventData& eventData) const {
    return RectTransformUtility::ScreenToCanvasLocal(*GetSceneObject(), eventData.position);
}

void CustomEventSystemHandler::Forward(PointerEventData& eventData, EventKind kind) {
    // A bound object may unbind others or be destroyed by what it runs: walk a copy.
    const std::vector<Ref<SceneObject>> targets = bindTarget;
    for (const Ref<SceneObject>& t : targets)
        if (SceneObject* o = t.Get(); o && o != GetSceneObject()) ExecuteEvents::Execute(o, eventData, kind);
}

// --- raw events

void CustomEventSystemHandler::OnPointerDown(PointerEventData& eventData) {
    if (!Gate()) return;
    if (mState == State::IDLE) {
        const Vector2 pos = CanvasPos(eventData);
        deltaTime = 0;
        // A press starts its own path (the one of a release in this same frame is over).
        mMovedDistance = 0;
        mState = State::TOUCHED;
        curTouchCanvasPos = mLastTouchCanvasPos = mTouchPressCanvasPos = pos;
        Fire(onTouchDown, "onTouchDown", pos.x, pos.y);
    }
    Forward(eventData, EventKind::PointerDown);
}

void CustomEventSystemHandler::OnPointerEnter(PointerEventData& eventData) {
    if (!Gate()) return;
    if (mState == State::TOUCH_OUTSIDE) {
        mState = State::TOUCH_INSIDE;
        Fire(onTouchInSide, "onTouchInSide");
    }
    Forward(eventData, EventKind::PointerEnter);
}

void CustomEventSystemHandler::OnPointerExit(PointerEventData& eventData) {
    if (!Gate()) return;
    curTouchCanvasPos = CanvasPos(eventData);
    if (mState == State::TOUCHED || mState == State::TOUCH_INSIDE || mState == State::LONGPRESS_TRIGGERED) {
        mState = State::TOUCH_OUTSIDE;
        Fire(onTouchOutSide, "onTouchOutSide");
    }
    Forward(eventData, EventKind::PointerExit);
}

void CustomEventSystemHandler::OnPointerUp(PointerEventData& eventData) {
    if (!Gate()) return;
    const Vector2 pos = CanvasPos(eventData);
    if (mState == State::TOUCHED) {
        curTouchCanvasPos = pos;
        Fire(onTouchUp, "onTouchUp", pos.x, pos.y, false, eventData.dragging);
        if (!eventData.dragging && mMovedDistance < ConstMoveDistance) {
            const auto snapshot = onClickCallbacks;
            for (const auto& [key, fn] : snapshot) {
                const bool still = std::any_of(onClickCallbacks.begin(), onClickCallbacks.end(),
                                               [&](const auto& e) { return e.first.RawEquals(key); });
                if (still) CallLogged(fn, *this, "onClickCallbacks", key);
            }
            const Vector2 at = curTouchCanvasPos;
            Fire(onClick, "onClick", at.x, at.y);
            if (eventData.clickCount >= 2) Fire(onMultiClick, "onMultiClick", static_cast<int64_t>(eventData.clickCount), at.x, at.y);
        }
        mState = State::IDLE;
    } else if (mState != State::IDLE) {
        const bool outside = mState == State::TOUCH_OUTSIDE;
        curTouchCanvasPos = pos;
        Fire(onTouchUp, "onTouchUp", pos.x, pos.y, outside, eventData.dragging);
        mState = State::IDLE;
    }
    Forward(eventData, EventKind::PointerUp);
}

void CustomEventSystemHandler::OnBeginDrag(PointerEventData& eventData) {
    if (!Gate()) return;
    curTouchCanvasPos = CanvasPos(eventData);
    Transform* parent = GetTransform()->Parent();
    if (SceneObject* receiver = parent ? ExecuteEvents::GetEventHandler(parent->GetSceneObject(), EventKind::Drag) : nullptr) {
        const auto* rect = receiver->GetComponent<RectTransform>();
        if (!IsBound(receiver) && !ExecuteEvents::CanHandle(receiver, EventKind::PointerDown) && rect &&
            RectTransformUtility::RectangleContainsScreenPoint(*rect, eventData.position, eventData.PressEventCamera()))
            bindTarget.emplace_back(receiver);
    }
    Forward(eventData, EventKind::BeginDrag);
}

void CustomEventSystemHandler::OnDrag(PointerEventData& eventData) {
    if (!Gate()) return;
    curTouchCanvasPos = CanvasPos(eventData);
    Forward(eventData, EventKind::Drag);
}

void CustomEventSystemHandler::OnEndDrag(PointerEventData& eventData) {
    if (!Gate()) return;
    curTouchCanvasPos = CanvasPos(eventData);
    Forward(eventData, EventKind::EndDrag);
}

// --- the frame

void CustomEventSystemHandler::FireLongPress() {
    deltaTime = 0;
    Fire(onLongPress, "onLongPress", mTouchPressCanvasPos.x, mTouchPressCanvasPos.y);
}

void CustomEventSystemHandler::Update() {
    if (mState == State::IDLE) {
        mMovedDistance = 0;
        return;
    }
    if (!Gate()) return;
    const float dt = Time::DeltaTime();
    mMovedDistance += Vector2::Distance(curTouchCanvasPos, mLastTouchCanvasPos);
    if (mState == State::TOUCHED && longPressTime > 0) {
        deltaTime += dt;
        if (deltaTime >= longPressTime && mMovedDistance < ConstMoveDistance) {
            FireLongPress();
            if (longPressRepeatTime > 0) {
                mState = State::LONGPRESS_REPEAT;
            } else {
                mState = State::LONGPRESS_TRIGGERED;
            }
        }
    }
    if (mState == State::LONGPRESS_REPEAT) {
        deltaTime += dt;
        if (deltaTime >= longPressRepeatTime) FireLongPress();
        if (mState == State::LONGPRESS_REPEAT && Vector2::Distance(curTouchCanvasPos, mLastTouchCanvasPos) > ConstMoveDistance) {
            Fire(onTouchUp, "onTouchUp", curTouchCanvasPos.x, curTouchCanvasPos.y, false, true);
            mState = State::IDLE;
        }
    }
    // The repeat state never reports moves.
    if (onTouchMove.IsSet() &&
        (mState == State::TOUCHED || mState == State::TOUCH_OUTSIDE || mState == State::TOUCH_INSIDE ||
         mState == State::LONGPRESS_TRIGGERED) &&
        (curTouchCanvasPos - mLastTouchCanvasPos).SqrMagnitude() > 1.0f)
        Fire(onTouchMove, "onTouchMove", curTouchCanvasPos.x, curTouchCanvasPos.y);
    mLastTouchCanvasPos = curTouchCanvasPos;
}

namespace {
// True unless the object or an ancestor carries a live canvas group that is not interactable.
bool NoGroupForbids(const SceneObject& o) {
    for (const Transform* t = o.GetTransform(); t; t = t->Parent())
        for (const CanvasGroup* g : t->GetSceneObject()->GetComponents<CanvasGroup>())
            if (g->IsActiveAndEnabled() && !g->interactable) return false;
    return true;
}
}  // namespace

void CustomEventSystemHandler::OnCanvasGroupChanged() { canvasGroupInteractable = NoGroupForbids(*GetSceneObject()); }

void CustomEventSystemHandler::OnEnable() { canvasGroupInteractable = NoGroupForbids(*GetSceneObject()); }

void CustomEventSystemHandler::OnDisable() {
    mState = State::IDLE;
    if (onDisable.IsSet()) {
        const LuaCallback keep = onDisable;
        CallLogged(keep.func, *this, "onDisable", keep.self, GetTransform());
    }
}

void CustomEventSystemHandler::OnDestroy() { ClearAll(); }

}  // namespace Game::UISystem
