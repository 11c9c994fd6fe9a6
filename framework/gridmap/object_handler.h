#pragma once
// The pointer component of map objects (and anything else that takes taps in the world): turns
// pointer down/up/enter/exit/drag into click, multi-click, long press, touch and disable
// callbacks, with a 30-pixel move threshold and a long-press state machine run each frame.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/lua/lua.h"
#include "engine/math/vector.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/press_tracker.h"

namespace Engine {
class Camera;
class SceneObject;
class Transform;
}  // namespace Engine

namespace Game::GridMapSystem {

// What a pointer entry point is told: the screen position, whether the pointer drags, the
// click count of a release, and the camera that saw the press.
struct ObjectPointerEvent {
    Engine::Vector2 position;
    bool dragging = false;
    int clickCount = 1;
    Engine::Camera* pressEventCamera = nullptr;
};

using Engine::PointerClickHandlerState;

class ObjectHandler : public Engine::Behaviour,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerEnterHandler,
                      public Engine::IPointerExitHandler,
                      public Engine::IPointerUpHandler,
                      public Engine::IBeginDragHandler,
                      public Engine::IDragHandler,
                      public Engine::IEndDragHandler,
                      private Engine::PressListener {
    VELMORA_TYPE(ObjectHandler, Engine::Behaviour)
public:
    static constexpr float ConstMoveDistance = Engine::PressTracker::MoveLimit;

    using PosCallback = std::function<void(float x, float y)>;
    using MultiClickCallback = std::function<void(int count, float x, float y)>;
    using TouchUpCallback = std::function<void(float x, float y, bool isOutSide, bool dragging)>;
    using PlainCallback = std::function<void()>;

    // The handler on the object, added when missing.
    static ObjectHandler* Get(Engine::SceneObject* target);

    // null clears the set.
    void SetBindTarget(Engine::SceneObject* target);
    const std::vector<Engine::Ref<Engine::SceneObject>>& BindTargets() const { return bindTarget; }

    // Owner-keyed Lua click functions, called with the owner only; a key is added once.
    void AddClick(const Engine::LuaValue& self, const Engine::LuaFunction& luaFunc);
    void RevemoClick(const Engine::LuaValue& self);

    void SetOnLongPress(PosCallback callback, float longPressTime, float repeatTime);
    void RemoveOnLongPress();
    // Clears the click, touch and long-press callbacks and the bind targets (not the multi-click,
    // owner clicks or disable callbacks).
    void ClearAll();

    // The event system's entry points: each handles the event, then passes the same event to
    // the bind targets through the event dispatch.
    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerEnter(Engine::PointerEventData& e) override;
    void OnPointerExit(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override;
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;

    // The same without the event system (scripts and tests): bind targets' handlers get it too.
    void OnPointerDown(const ObjectPointerEvent& e);
    void OnPointerEnter(const ObjectPointerEvent& e);
    void OnPointerExit(const ObjectPointerEvent& e);
    void OnPointerUp(const ObjectPointerEvent& e);
    void OnBeginDrag(const ObjectPointerEvent& e);
    void OnDrag(const ObjectPointerEvent& e);
    void OnEndDrag(const ObjectPointerEvent& e);

    // Not interactable: no entry point reacts; the state returns to IDLE and onDisable runs.
    void Disable();
    void Enable() { _interactable = true; }
    bool Interactable() const noexcept { return _interactable; }
    PointerClickHandlerState State() const noexcept { return m_press.GetState(); }
    float MovedDistance() const noexcept { return m_press.MovedDistance(); }

    void Update() override;

    PosCallback onClick;
    MultiClickCallback onMultiClick;
    PosCallback onTouchDown;
    TouchUpCallback onTouchUp;
    PosCallback onTouchMove;
    PlainCallback onTouchOutSide;
    PlainCallback onTouchInSide;
    PosCallback onLongPress;
    PlainCallback onDisable;

    float longPressTime = 0;
    float longPressRepeatTime = 0;

private:
    using Handler = void (ObjectHandler::*)(const ObjectPointerEvent&);
    // The same event to the handlers of every bind target.
    void Forward(Handler handler, const ObjectPointerEvent& e);
    void Forward(Engine::PointerEventData& e, Engine::EventKind kind);
    static ObjectPointerEvent From(const Engine::PointerEventData& e);
    void HandleDown(const ObjectPointerEvent& e);
    void HandleEnter(const ObjectPointerEvent& e);
    void HandleExit(const ObjectPointerEvent& e);
    void HandleUp(const ObjectPointerEvent& e);
    void HandleBeginDrag(const ObjectPointerEvent& e);
    void HandleMove(const ObjectPointerEvent& e);

    void PressDown(Engine::Vector2 pos) override;
    void PressUp(Engine::Vector2 pos, bool outside, bool dragging) override;
    void PressClick(Engine::Vector2 pos) override;
    void PressLongPress(Engine::Vector2 pressPos) override;
    void PressMove(Engine::Vector2 pos) override;
    void PressLeft() override;
    void PressReturned() override;

    struct OwnerClick {
        Engine::LuaValue owner;
        Engine::LuaFunction func;
    };
    std::vector<OwnerClick> onClickCallbacks;
    std::vector<Engine::Ref<Engine::SceneObject>> bindTarget;
    Engine::PressTracker m_press;  // positions in screen pixels
    int m_releaseClickCount = 1;     // of the release being handled, for the click hooks
    bool _interactable = true;
    int m_forwarding = 0;  // bind targets that bind back do not loop
};

}  // namespace Game::GridMapSystem
