/*
 * Turns raw pointer events into Lua callbacks. Each event must pass Gate, then has its position
 * converted to canvas coordinates where needed and feeds m_press, which is handed this object as
 * its listener. The Press hooks run the matching Lua registrations through Fire, and the same raw
 * event then goes on to the bound objects. Update supplies the passing time that long presses
 * need. The registrations, m_press and bindTarget are shared by all these steps, and callbacks may
 * change them while they run, so the code works on copies.
 */
#include "framework/ui/custom_event_system_handler.h"

#include <algorithm>
#include <utility>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/selectable.h"

namespace Game::UISystem {

using namespace Engine;
using State = PointerClickHandlerState;

// Registered fields are found by these names, for instance when LuaSerializationUtil turns a
// component into a table, so renaming a string changes what scripts see.
VELMORA_DEFINE_TYPE(CustomEventSystemHandler, "Game.UISystem.CustomEventSystemHandler") {
    type.Field("longPressTime", &CustomEventSystemHandler::longPressTime)
        .Field("longPressRepeatTime", &CustomEventSystemHandler::longPressRepeatTime);
}

CustomEventSystemHandler* CustomEventSystemHandler::Get(SceneObject* go) {
    if (!go) throw ArgumentNullError("go");
    if (auto* h = go->GetComponent<CustomEventSystemHandler>()) return h;
    return go->AddComponent<CustomEventSystemHandler>();
}

// Checks tf itself because the next step dereferences it; the other overload then finds or adds
// the component.
CustomEventSystemHandler* CustomEventSystemHandler::Get(Transform* tf) {
    if (!tf) throw ArgumentNullError("tf");
    return Get(tf->GetSceneObject());
}

// --- registrations

void CustomEventSystemHandler::SetOnClick(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) { onClick = {self, fn, param}; }
// Like the other SetOn methods, this replaces the whole registration, so the last caller wins.
// Listeners that must coexist use AddClick instead.
void CustomEventSystemHandler::SetOnMultiClick(const LuaValue& self, const LuaFunction& fn, const LuaValue& param) {
    onMultiClick = {self, fn, param};
}
// Stores the times in the two registered fields, where Update reads them every frame, so a change
// made during a press counts from the next Update.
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
// Takes no param: OnDisable calls the function with self and the transform only.
void CustomEventSystemHandler::SetOnDisable(const LuaValue& self, const LuaFunction& fn) { onDisable = {self, fn, LuaValue()}; }

// Entries are keyed by self alone, so giving the same self another function needs RevemoClick
// first.
void CustomEventSystemHandler::AddClick(const LuaValue& self, const LuaFunction& fn) {
    for (const auto& [key, f] : onClickCallbacks)
        if (key.RawEquals(self)) return;
    onClickCallbacks.emplace_back(self, fn);
}

// May be called from inside a click callback: PressClick walks a snapshot and looks each key up
// again before calling it.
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
    // A duplicate entry would make Forward deliver every raw event twice to the same object.
    if (!IsBound(other)) bindTarget.emplace_back(other);
}

// Callers pass a non-null object; a null one would match any entry whose Get() returns null.
bool CustomEventSystemHandler::IsBound(const SceneObject* o) const {
    return std::any_of(bindTarget.begin(), bindTarget.end(), [o](const Ref<SceneObject>& r) { return r.Get() == o; });
}

// --- helpers

template <typename... A>
void CustomEventSystemHandler::Fire(const LuaCallback& cb, const char* name, const A&... extra) {
    if (!cb.IsSet()) return;
    // cb refers to a member that the Lua function may replace or clear while it runs, so the call
    // uses a copy.
    const LuaCallback keep = cb;
    // The script receives self, transform, param and then the extras; for onTouchUp that is self,
    // transform, param, x, y, outside, dragging.
    CallLogged(keep.func, *this, name, keep.self, GetTransform(), keep.param, extra...);
}

// When this returns false, the raw event handlers return at once, so the event is neither tracked
// nor forwarded. The canvas group state is a cached flag, while the Selectable is looked up on
// each call; an element without one depends on the flag alone.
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
    // Skips references that no longer yield an object, and this element itself, since executing
    // the event on it would enter the same handler again without end.
    for (const Ref<SceneObject>& t : targets)
        if (SceneObject* o = t.Get(); o && o != GetSceneObject()) ExecuteEvents::Execute(o, eventData, kind);
}

// --- raw events

void CustomEventSystemHandler::OnPointerDown(PointerEventData& eventData) {
    if (!Gate()) return;
    m_press.Down(CanvasPos(eventData), *this);
    Forward(eventData, EventKind::PointerDown);
}

void CustomEventSystemHandler::OnPointerEnter(PointerEventData& eventData) {
    if (!Gate()) return;
    m_press.Enter(*this);
    Forward(eventData, EventKind::PointerEnter);
}

void CustomEventSystemHandler::OnPointerExit(PointerEventData& eventData) {
    if (!Gate()) return;
    m_press.Exit(CanvasPos(eventData), *this);
    Forward(eventData, EventKind::PointerExit);
}

void CustomEventSystemHandler::OnPointerUp(PointerEventData& eventData) {
    if (!Gate()) return;
    // m_release lets PressClick read the click count, which the listener call does not carry. The
    // previous pointer is put back afterwards, so a release handled inside another one leaves the
    // outer one's data in place, and no pointer to eventData outlives the call.
    const PointerEventData* outer = std::exchange(m_release, &eventData);
    m_press.Up(CanvasPos(eventData), eventData.dragging, *this);
    m_release = outer;
    Forward(eventData, EventKind::PointerUp);
}

void CustomEventSystemHandler::OnBeginDrag(PointerEventData& eventData) {
    if (!Gate()) return;
    m_press.MoveTo(CanvasPos(eventData));
    // The search starts at the parent because this element handles drags too and would otherwise
    // find itself.
    Transform* parent = GetTransform()->Parent();
    if (SceneObject* receiver = parent ? ExecuteEvents::GetEventHandler(parent->GetSceneObject(), EventKind::Drag) : nullptr) {
        const auto* rect = receiver->GetComponent<RectTransform>();
        // Binds the receiver only if it is not bound yet, does not handle pointer down and
        // contains the pointer. Another element with this component handles pointer down, so it is
        // not bound here. The binding stays after the drag ends, and IsBound keeps the next drag
        // from adding it again.
        if (!IsBound(receiver) && !ExecuteEvents::CanHandle(receiver, EventKind::PointerDown) && rect &&
            RectTransformUtility::RectangleContainsScreenPoint(*rect, eventData.position, eventData.PressEventCamera()))
            bindTarget.emplace_back(receiver);
    }
    // Runs after the binding, so a receiver bound just now already gets this BeginDrag and can
    // follow the drags after it.
    Forward(eventData, EventKind::BeginDrag);
}

void CustomEventSystemHandler::OnDrag(PointerEventData& eventData) {
    if (!Gate()) return;
    m_press.MoveTo(CanvasPos(eventData));
    Forward(eventData, EventKind::Drag);
}

void CustomEventSystemHandler::OnEndDrag(PointerEventData& eventData) {
    if (!Gate()) return;
    m_press.MoveTo(CanvasPos(eventData));
    Forward(eventData, EventKind::EndDrag);
}

// --- what the press tells

void CustomEventSystemHandler::PressDown(Vector2 pos) { Fire(onTouchDown, "onTouchDown", pos.x, pos.y); }

void CustomEventSystemHandler::PressUp(Vector2 pos, bool outside, bool dragging) {
    Fire(onTouchUp, "onTouchUp", pos.x, pos.y, outside, dragging);
}

void CustomEventSystemHandler::PressClick(Vector2 at) {
    // Callbacks may add or remove entries, which would invalidate iteration over the live vector.
    // An entry removed by an earlier callback is skipped, and one added during the walk waits for
    // the next click.
    const auto snapshot = onClickCallbacks;
    for (const auto& [key, fn] : snapshot) {
        const bool still =
            std::any_of(onClickCallbacks.begin(), onClickCallbacks.end(), [&](const auto& e) { return e.first.RawEquals(key); });
        if (still) CallLogged(fn, *this, "onClickCallbacks", key);
    }
    Fire(onClick, "onClick", at.x, at.y);
    // Without a release in progress the click counts as single. With a clickCount of 2, onClick
    // runs first and onMultiClick follows with 2 and the position, so a double click reaches both
    // registrations.
    const int clickCount = m_release ? m_release->clickCount : 1;
    if (clickCount >= 2) Fire(onMultiClick, "onMultiClick", static_cast<int64_t>(clickCount), at.x, at.y);
}

void CustomEventSystemHandler::PressLongPress(Vector2 pressPos) { Fire(onLongPress, "onLongPress", pressPos.x, pressPos.y); }

void CustomEventSystemHandler::PressMove(Vector2 pos) { Fire(onTouchMove, "onTouchMove", pos.x, pos.y); }

void CustomEventSystemHandler::PressLeft() { Fire(onTouchOutSide, "onTouchOutSide"); }

void CustomEventSystemHandler::PressReturned() { Fire(onTouchInSide, "onTouchInSide"); }

// --- the frame

void CustomEventSystemHandler::Update() {
    // The gate is only asked while pressed: an idle element costs no component lookups.
    const bool pressed = m_press.GetState() != State::IDLE;
    // Passing false for a blocked element lets the tracker know in mid-press that the element
    // stopped being interactable, even when no pointer event arrives.
    m_press.Update(Time::DeltaTime(), longPressTime, longPressRepeatTime, pressed && Gate(), *this);
}

namespace {
// True unless the object or an ancestor carries a live canvas group that is not interactable.
bool NoGroupForbids(const SceneObject& o) {
    // Walks up to the root, so one blocking group anywhere above is enough, and an interactable
    // group nearer the element does not override it. Disabled or inactive groups are ignored.
    for (const Transform* t = o.GetTransform(); t; t = t->Parent())
        for (const CanvasGroup* g : t->GetSceneObject()->GetComponents<CanvasGroup>())
            if (g->IsActiveAndEnabled() && !g->interactable) return false;
    return true;
}
}  // namespace

void CustomEventSystemHandler::OnCanvasGroupChanged() { canvasGroupInteractable = NoGroupForbids(*GetSceneObject()); }

// Recomputes the cached flag, since the element may have been moved or its groups changed while it
// was disabled.
void CustomEventSystemHandler::OnEnable() { canvasGroupInteractable = NoGroupForbids(*GetSceneObject()); }

void CustomEventSystemHandler::OnDisable() {
    // The press is dropped before the script hears of the disable, so a callback that looks at the
    // state does not find the old press.
    m_press.Cancel();
    if (onDisable.IsSet()) {
        const LuaCallback keep = onDisable;
        CallLogged(keep.func, *this, "onDisable", keep.self, GetTransform());
    }
}

// Lets go of the Lua values held by the cleared registrations, and of the bound objects.
void CustomEventSystemHandler::OnDestroy() { ClearAll(); }

}  // namespace Game::UISystem
