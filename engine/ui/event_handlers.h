#pragma once
// Handler interfaces of the UI event system. A component takes an event kind by deriving from
// its interface next to Behaviour:
//
//   class Knob : public Behaviour, public IPointerDownHandler, public IDragHandler { ... };
//
// Only live (active and enabled) behaviours receive events. Pointer events go to the first
// object at or above the hit object that has a handler of that kind (ExecuteEvents).
#include "engine/ui/event_data.h"

namespace Engine {

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
// Sent at the press to the drag handler, before any drag: it may turn the threshold off.
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
// The object under a released drag.
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& eventData) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};
// Every frame, to the selected object.
class IUpdateSelectedHandler : public virtual IEventSystemHandler {
public:
    virtual void OnUpdateSelected(BaseEventData& eventData) = 0;
};
class IMoveHandler : public virtual IEventSystemHandler {
public:
    virtual void OnMove(AxisEventData& eventData) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSubmit(BaseEventData& eventData) = 0;
};
class ICancelHandler : public virtual IEventSystemHandler {
public:
    virtual void OnCancel(BaseEventData& eventData) = 0;
};

// The kinds, for code that picks one at run time (forwarding, Lua).
enum class EventKind : int32_t {
    PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick,
    InitializePotentialDrag, BeginDrag, Drag, EndDrag, Drop, Scroll,
    Select, Deselect, UpdateSelected, Move, Submit, Cancel,
};
const char* EventKindName(EventKind kind);  // "PointerDown", ...

class SceneObject;

namespace ExecuteEvents {
// Delivers the event to every live handler of that kind on the object, in component order;
// true when there was one. A handler that fails is logged ("<type> in <Class>.On<Kind> on
// "<object>": <message>") and the others still run. The data must fit the kind (pointer data
// for pointer kinds, axis data for Move); wrong data throws ArgumentError.
bool Execute(SceneObject* target, BaseEventData& data, EventKind kind);
// The first object at or above `root` with a live handler of that kind (or null).
SceneObject* GetEventHandler(SceneObject* root, EventKind kind);
// Execute on GetEventHandler(root, kind); returns the object that handled it (or null).
SceneObject* ExecuteHierarchy(SceneObject* root, BaseEventData& data, EventKind kind);
bool CanHandle(const SceneObject* object, EventKind kind);
}  // namespace ExecuteEvents

}  // namespace Engine
