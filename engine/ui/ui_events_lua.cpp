/*
 * Exposes pointer input, raycasting, selection, buttons and scroll rectangles to Lua through
 * chained class and enumeration registrations. BindUIEvents does this inside the initialiser of a
 * function-local static, after the core, camera and input bindings, with BaseEventData,
 * BaseRaycaster and Selectable registered ahead of the classes derived from them. Pointer events
 * reach scripts as shared PointerEventData objects, which Lua can also create and hand to
 * EventSystem's RaycastAll. Widget events reach them as handles made by EventOf, for which two
 * signatures are registered here. BindPointerClickHandlerState stands apart and may be called with
 * several names.
 */
#include "engine/ui/ui_events_lua.h"

#include "engine/input/input_lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/render/camera.h"
#include "engine/render/camera_lua.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/press_tracker.h"
#include "engine/lua/detail/class_info.h"
#include "engine/ui/event_system.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/scroll_rect.h"

namespace Engine::Lua {
namespace {
// Empty type whose only role is to give Class<> a distinct C++ type to attach the static functions
// to; it holds no state.
struct RectTransformUtilityApi {};

// Backs the script constructor of PointerEventData. A null system, which is also the default when
// Lua passes no argument, is replaced by EventSystem::Current(). The count starts at 1, so a
// handler fed with a script-made event sees a single click unless the script sets clickCount
// itself.
std::shared_ptr<PointerEventData> NewPointerEvent(EventSystem* system) {
    auto data = std::make_shared<PointerEventData>(system ? system : EventSystem::Current());
    data->clickCount = 1;
    return data;
}
}  // namespace

// The first call registers the enumeration under fullName and later calls only add names. Called
// with "A" and then "B", it registers the six values under A, then finds the class and makes B an
// alias of it.
void BindPointerClickHandlerState(const std::string& fullName) {
    using S = PointerClickHandlerState;
    // The lookup goes by C++ type, not by script name, so an enumeration that is already
    // registered is found whatever name it was given. Returning here keeps the same type from
    // being registered twice.
    if (const Detail::ClassInfo* cls = Detail::FindClass(typeid(S))) {
        Detail::AddAlias(*cls, fullName);
        return;
    }
    // Reached only while the type is still unknown to the registry. The value names are what
    // scripts spell, so renaming one breaks the scripts that use it.
    Enum<S>(fullName)
        .Value("IDLE", S::IDLE)
        .Value("TOUCHED", S::TOUCHED)
        .Value("TOUCH_OUTSIDE", S::TOUCH_OUTSIDE)
        .Value("TOUCH_INSIDE", S::TOUCH_INSIDE)
        .Value("LONGPRESS_TRIGGERED", S::LONGPRESS_TRIGGERED)
        .Value("LONGPRESS_REPEAT", S::LONGPRESS_REPEAT);
}

void BindUIEvents() {
    // The static's initialiser runs once, even if two threads make the first call together. If a
    // registration throws, the static stays uninitialised and the next call starts again from the
    // top. Nothing called from inside the lambda may call BindUIEvents again, because re-entering
    // the initialisation of a static is undefined behaviour.
    static const bool done = [] {
        // The prerequisites come first: the classes below name Behaviour as their base and use
        // Camera in their signatures.
        BindEngineCore();
        BindCamera();
        BindInput();  // what the pointer events come from
        Enum<InputButton>("Engine.InputButton")
            .Value("Left", InputButton::Left)
            .Value("Right", InputButton::Right)
            .Value("Middle", InputButton::Middle);
        Enum<MoveDirection>("Engine.MoveDirection")
            .Value("Left", MoveDirection::Left)
            .Value("Up", MoveDirection::Up)
            .Value("Right", MoveDirection::Right)
            .Value("Down", MoveDirection::Down)
            .Value("None", MoveDirection::None);
        // The gameObject getter resolves the stored reference with Get(), so scripts receive the
        // object itself and not the reference wrapper. The hit data is exposed for reading only.
        Class<RaycastResult>("Engine.RaycastResult")
            .ValueType()
            .Property("gameObject", [](const RaycastResult& r) { return r.gameObject.Get(); })
            .ReadOnly("distance", &RaycastResult::distance)
            .ReadOnly("depth", &RaycastResult::depth)
            .ReadOnly("sortingLayer", &RaycastResult::sortingLayer)
            .ReadOnly("sortingOrder", &RaycastResult::sortingOrder)
            .ReadOnly("worldPosition", &RaycastResult::worldPosition)
            .ReadOnly("worldNormal", &RaycastResult::worldNormal)
            .ReadOnly("screenPosition", &RaycastResult::screenPosition)
            .Property("isValid", &RaycastResult::IsValid);
        Class<BaseEventData>("Engine.BaseEventData")
            .Field("used", &BaseEventData::used)
            .Method("Use", &BaseEventData::Use);
        // Plain input values such as position and button are writable, so a script can fill in an
        // event it created. The objects and raycasts tied to the pointer have getters only, and
        // the two raycast getters return copies, so changing a returned result does not alter the
        // event.
        Class<PointerEventData>("Engine.PointerEventData")
            .Base<BaseEventData>()
            .Factory([](EventSystem* system) { return NewPointerEvent(system); }, Defaults(static_cast<EventSystem*>(nullptr)),
                     Names{"eventSystem"})
            .Field("pointerId", &PointerEventData::pointerId)
            .Field("button", &PointerEventData::button)
            .Field("position", &PointerEventData::position)
            .Field("delta", &PointerEventData::delta)
            .Field("pressPosition", &PointerEventData::pressPosition)
            .Field("scrollDelta", &PointerEventData::scrollDelta)
            .Field("eligibleForClick", &PointerEventData::eligibleForClick)
            .Field("useDragThreshold", &PointerEventData::useDragThreshold)
            .Field("dragging", &PointerEventData::dragging)
            .Field("clickCount", &PointerEventData::clickCount)
            .Field("clickTime", &PointerEventData::clickTime)
            .Property("pointerEnter", [](const PointerEventData& d) { return d.pointerEnter.Get(); })
            .Property("pointerPress", [](const PointerEventData& d) { return d.pointerPress.Get(); })
            .Property("rawPointerPress", [](const PointerEventData& d) { return d.rawPointerPress.Get(); })
            .Property("pointerDrag", [](const PointerEventData& d) { return d.pointerDrag.Get(); })
            .Property("pointerCurrentRaycast", [](const PointerEventData& d) { return d.pointerCurrentRaycast; })
            .Property("pointerPressRaycast", [](const PointerEventData& d) { return d.pointerPressRaycast; })
            .Property("enterEventCamera", &PointerEventData::EnterEventCamera)
            .Property("pressEventCamera", &PointerEventData::PressEventCamera)
            .Method("IsPointerMoving", &PointerEventData::IsPointerMoving)
            .Method("IsScrolling", &PointerEventData::IsScrolling);
        // SetSelectedGameObject is wrapped in a lambda to offer scripts a form with a single
        // argument. IsPointerOverGameObject called without an argument asks about kMouseLeftId.
        Class<EventSystem>("Engine.EventSystem")
            .Base<Behaviour>()
            .StaticProperty("current", [] { return EventSystem::Current(); })
            .Property("currentSelectedGameObject", &EventSystem::CurrentSelectedGameObject)
            .Method("SetSelectedGameObject", [](EventSystem& s, SceneObject* o) { s.SetSelectedGameObject(o); }, Names{"selected"})
            .Property("pixelDragThreshold", &EventSystem::PixelDragThreshold)
            .Property("alreadySelecting", &EventSystem::AlreadySelecting)
            .Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject, Defaults(PointerEventData::kMouseLeftId),
                    Names{"pointerId"})
            .Method("RaycastAll", [](EventSystem& s, const PointerEventData& data) {
                // The C++ call fills an output vector, which Lua has no counterpart for, so the
                // wrapper returns the list instead. A fresh vector for each call keeps hits of an
                // earlier call out of the result.
                std::vector<RaycastResult> results;
                s.RaycastAll(data, results);
                return results;
            }, Names{"eventData"});
        // eventCamera is bound on the base, and the two concrete raycasters below add no members
        // of their own.
        Class<BaseRaycaster>("Engine.BaseRaycaster").Base<Behaviour>().Property("eventCamera", &BaseRaycaster::EventCamera);
        Class<GraphicRaycaster>("Engine.GraphicRaycaster").Base<BaseRaycaster>();
        Class<PhysicsRaycaster>("Engine.PhysicsRaycaster").Base<BaseRaycaster>();
        // Functions that take a camera default it to null, so scripts may leave out the last
        // argument.
        Class<RectTransformUtilityApi>("Engine.RectTransformUtility")
            .Static("RectangleContainsScreenPoint", [](const RectTransform& rt, Vector2 p, const Camera* cam) {
                return RectTransformUtility::RectangleContainsScreenPoint(rt, p, cam);
            }, Defaults(static_cast<const Camera*>(nullptr)), Names{"rect", "screenPoint", "cam"})
            .Static("ScreenPointToLocalPointInRectangle", [](const RectTransform& rt, Vector2 p, const Camera* cam) -> std::optional<Vector2> {
                // Turns the bool plus output parameter into an optional value. This keeps a miss
                // apart from a real hit at the origin: the hit returns (0, 0), the miss returns no
                // value at all. The local vector is read only after the conversion has succeeded.
                Vector2 local;
                if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, p, cam, local)) return std::nullopt;
                return local;
            }, Defaults(static_cast<const Camera*>(nullptr)), Names{"rect", "screenPoint", "cam"})
            .Static("UIHitTest", [](Vector2 p) { return UIHitTest(p); }, Names{"screenPoint"});

        Enum<SelectableTransition>("Engine.UI.SelectableTransition")
            .Value("None", SelectableTransition::None)
            .Value("ColorTint", SelectableTransition::ColorTint)
            .Value("SpriteSwap", SelectableTransition::SpriteSwap);
        Enum<SelectionState>("Engine.UI.SelectionState")
            .Value("Normal", SelectionState::Normal)
            .Value("Highlighted", SelectionState::Highlighted)
            .Value("Pressed", SelectionState::Pressed)
            .Value("Selected", SelectionState::Selected)
            .Value("Disabled", SelectionState::Disabled);
        Enum<MovementType>("Engine.UI.MovementType")
            .Value("Unrestricted", MovementType::Unrestricted)
            .Value("Elastic", MovementType::Elastic)
            .Value("Clamped", MovementType::Clamped);
        Enum<ScrollbarVisibility>("Engine.UI.ScrollbarVisibility")
            .Value("Permanent", ScrollbarVisibility::Permanent)
            .Value("AutoHide", ScrollbarVisibility::AutoHide)
            .Value("AutoHideAndExpandViewport", ScrollbarVisibility::AutoHideAndExpandViewport);
        // Each event signature needs its own handle class, registered once. These two cover events
        // without arguments and events carrying a Vector2; the bool, float, int and string handles
        // are registered in ui_widgets_lua.cpp.
        BindUIEventHandle<>("Engine.UI.UIEvent");
        BindUIEventHandle<Vector2>("Engine.UI.UIEventVector2");
        // Reads take the fields directly while writes go through the setters, so a script
        // assignment runs the same code as a C++ caller of the setter. BindUIGraphics binds this
        // class under the same script name, there with lower-case alpha and effectiveAlpha.
        Class<CanvasGroup>("Engine.CanvasGroup")
            .Base<Behaviour>()
            .Property("Interactable", [](const CanvasGroup& g) { return g.interactable; }, &CanvasGroup::SetInteractable)
            .Property("BlocksRaycasts", [](const CanvasGroup& g) { return g.blocksRaycasts; }, &CanvasGroup::SetBlocksRaycasts)
            .Property("IgnoreParentGroups", [](const CanvasGroup& g) { return g.ignoreParentGroups; }, &CanvasGroup::SetIgnoreParentGroups)
            .Property("Alpha", &CanvasGroup::GetAlpha, &CanvasGroup::SetAlpha);
        // Interactable is the property a script can set, while IsInteractable is a separate query
        // with no setter. CurrentSelectionState is likewise read-only and yields a SelectionState
        // value.
        Class<Selectable>("Engine.UI.Selectable")
            .Base<Behaviour>()
            .Property("Interactable", &Selectable::Interactable, &Selectable::SetInteractable)
            .Method("IsInteractable", &Selectable::IsInteractable)
            .Method("Select", &Selectable::Select)
            .Property("CurrentSelectionState", &Selectable::CurrentSelectionState);
        // Reading onClick builds a new handle holding a reference to the button, not a pointer to
        // the event. The handle looks the event up again on each use, so a script may keep it
        // after the button is destroyed and gets an ObjectDisposedError instead of touching freed
        // memory.
        Class<Button>("Engine.UI.Button").Base<Selectable>().Property("onClick", EventOf(&Button::onClick));
        // Position and velocity are written through setters, both for the whole vector and for a
        // single axis. The onValueChanged handle works as the one for Button does.
        Class<ScrollRect>("Engine.UI.ScrollRect")
            .Base<Behaviour>()
            .Property("onValueChanged", EventOf(&ScrollRect::onValueChanged))
            .Property("normalizedPosition", &ScrollRect::NormalizedPosition, &ScrollRect::SetNormalizedPosition)
            .Property("horizontalNormalizedPosition", &ScrollRect::HorizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition)
            .Property("verticalNormalizedPosition", &ScrollRect::VerticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition)
            .Property("velocity", &ScrollRect::Velocity, &ScrollRect::SetVelocity)
            .Method("StopMovement", &ScrollRect::StopMovement)
            .Method("SetHorizontalScrollbar", &ScrollRect::SetHorizontalScrollbar, Names{"scrollbar"})
            .Method("SetVerticalScrollbar", &ScrollRect::SetVerticalScrollbar, Names{"scrollbar"});
        // The value has no meaning beyond giving the static something to be initialised with.
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
