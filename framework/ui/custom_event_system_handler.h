#pragma once
// The one pointer component the Lua game attaches to UI elements: it turns the toolkit's raw
// pointer events and a per-frame update into click, multi-click, long press (once or
// repeating), touch down / up / move, leaving and re-entering while pressed, and disable
// callbacks, with positions in the element's canvas coordinates; forwards every raw event to
// its bound objects; and binds the nearest enclosing drag receiver (a scroll view) when a drag
// starts on it, so a pressable element inside a list still scrolls the list.
#include <set>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/press_tracker.h"
#include "framework/ui/lua_callback.h"

namespace Game::UISystem {

using Engine::PointerClickHandlerState;

class CustomEventSystemHandler : public Engine::Behaviour,
                                 public Engine::IPointerDownHandler,
                                 public Engine::IPointerEnterHandler,
                                 public Engine::IPointerExitHandler,
                                 public Engine::IPointerUpHandler,
                                 public Engine::IBeginDragHandler,
                                 public Engine::IDragHandler,
                                 public Engine::IEndDragHandler,
                                 public Engine::ICanvasGroupChangeHandler,
                                 private Engine::PressListener {
    VELMORA_TYPE(CustomEventSystemHandler, Engine::Behaviour)
public:
    // Canvas units a press may travel and still click or long-press.
    static constexpr float ConstMoveDistance = Engine::PressTracker::MoveLimit;

    // The element's handler, added when it has none.
    static CustomEventSystemHandler* Get(Engine::SceneObject* go);
    static CustomEventSystemHandler* Get(Engine::Transform* tf);

    void SetOnClick(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, const Engine::LuaValue& param);
    void SetOnMultiClick(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, const Engine::LuaValue& param);
    void SetOnLongPress(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, float longPressTime,
                        const Engine::LuaValue& param, float repeatTime);
    void SetOnTouchDown(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, const Engine::LuaValue& param);
    void SetOnTouchUp(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, const Engine::LuaValue& param);
    void SetOnTouchMove(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, const Engine::LuaValue& param);
    void SetOnTouchOutSide(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, const Engine::LuaValue& param);
    void SetOnTouchInSide(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc, const Engine::LuaValue& param);
    void SetOnDisable(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc);
    // One entry per `self`: a second AddClick with the same self is ignored.
    void AddClick(const Engine::LuaValue& self, const Engine::LuaFunction& luafunc);
    void RevemoClick(const Engine::LuaValue& self);

    void RemoveOnClick() { onClick.Clear(); }
    void RemoveOnTouchDown() { onTouchDown.Clear(); }
    void RemoveOnTouchUp() { onTouchUp.Clear(); }
    void RemoveOnTouchMove() { onTouchMove.Clear(); }
    void RemoveOnTouchOutSide() { onTouchOutSide.Clear(); }
    void RemoveOnTouchInSide() { onTouchInSide.Clear(); }
    void RemoveOnLongPress();
    // Clears click, touch down / up / move / outside / inside and long press, and the bound
    // objects; keeps multi-click, the AddClick entries, disable and the long-press times.
    void ClearAll();
    // Adds the scene object of a transform, component or scene object; null empties the set.
    void SetBindTarget(Engine::SceneObject* other);

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerEnter(Engine::PointerEventData& eventData) override;
    void OnPointerExit(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void OnCanvasGroupChanged() override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    PointerClickHandlerState State() const { return m_press.GetState(); }
    // The press: current, last and press positions (canvas units), path length, hold time.
    const Engine::PressTracker& Press() const { return m_press; }
    const std::vector<Engine::Ref<Engine::SceneObject>>& BindTargets() const { return bindTarget; }

    LuaCallback onClick, onMultiClick, onTouchDown, onTouchUp, onTouchMove, onTouchOutSide, onTouchInSide, onLongPress, onDisable;
    // AddClick entries in the order added.
    std::vector<std::pair<Engine::LuaValue, Engine::LuaFunction>> onClickCallbacks;

    std::vector<Engine::Ref<Engine::SceneObject>> bindTarget;
    float longPressTime = 0;
    float longPressRepeatTime = 0;
    bool canvasGroupInteractable = true;

private:
    bool Gate() const;
    Engine::Vector2 CanvasPos(const Engine::PointerEventData& eventData) const;
    void Forward(Engine::PointerEventData& eventData, Engine::EventKind kind);
    void PressDown(Engine::Vector2 pos) override;
    void PressUp(Engine::Vector2 pos, bool outside, bool dragging) override;
    void PressClick(Engine::Vector2 pos) override;
    void PressLongPress(Engine::Vector2 pressPos) override;
    void PressMove(Engine::Vector2 pos) override;
    void PressLeft() override;
    void PressReturned() override;
    // Calls a registration with (self, transform, param, extra...).
    template <typename... A> void Fire(const LuaCallback& cb, const char* name, const A&... extra);
    bool IsBound(const Engine::SceneObject* o) const;

    Engine::PressTracker m_press;
    // The release being handled, for the click hooks.
    const Engine::PointerEventData* m_release = nullptr;
};

}  // namespace Game::UISystem
