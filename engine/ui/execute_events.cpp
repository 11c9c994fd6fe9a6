/*
 * Maps each event kind to its handler interface and delivers events to the components of an
 * object. One switch both asks whether a component takes a kind and makes the call, depending on
 * whether data is passed. Execute first checks that the data fits, then collects the live handlers
 * and calls them one by one. The hierarchy functions find the nearest object that can handle the
 * kind and deliver there.
 */
#include <stdexcept>

#include "engine/core/detail/guarded.h"
#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/event_handlers.h"

namespace Engine {

const char* EventKindName(EventKind kind) {
    // Indexed by the enum's value, so the names must stay in the order of EventKind; a value past
    // the end gives "?".
    static const char* const names[] = {
        "PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick",
        "InitializePotentialDrag", "BeginDrag", "Drag", "EndDrag", "Drop", "Scroll",
        "Select", "Deselect", "UpdateSelected", "Move", "Submit", "Cancel",
    };
    const auto i = static_cast<size_t>(kind);
    return i < std::size(names) ? names[i] : "?";
}

namespace {

// Relies on the enum listing the pointer kinds first, with Scroll as the last of them.
bool IsPointerKind(EventKind kind) { return kind <= EventKind::Scroll; }

// Whether the component takes the kind; with data, also delivers it.
bool Offer(Component& c, EventKind kind, BaseEventData* data) {
// The dynamic_cast goes sideways from Component to an interface the concrete class also derives
// from. The static_cast of the data is unchecked, so whoever passes data must have matched its
// type to the kind, as Execute does.
#define VELMORA_OFFER(Kind, Interface, Method, Data)                                  \
    case EventKind::Kind:                                                            \
        if (auto* h = dynamic_cast<Interface*>(&c)) {                                \
            if (data) h->Method(static_cast<Data&>(*data));                          \
            return true;                                                             \
        }                                                                            \
        return false;
    switch (kind) {
        VELMORA_OFFER(PointerEnter, IPointerEnterHandler, OnPointerEnter, PointerEventData)
        VELMORA_OFFER(PointerExit, IPointerExitHandler, OnPointerExit, PointerEventData)
        VELMORA_OFFER(PointerDown, IPointerDownHandler, OnPointerDown, PointerEventData)
        VELMORA_OFFER(PointerUp, IPointerUpHandler, OnPointerUp, PointerEventData)
        VELMORA_OFFER(PointerClick, IPointerClickHandler, OnPointerClick, PointerEventData)
        VELMORA_OFFER(InitializePotentialDrag, IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
        VELMORA_OFFER(BeginDrag, IBeginDragHandler, OnBeginDrag, PointerEventData)
        VELMORA_OFFER(Drag, IDragHandler, OnDrag, PointerEventData)
        VELMORA_OFFER(EndDrag, IEndDragHandler, OnEndDrag, PointerEventData)
        VELMORA_OFFER(Drop, IDropHandler, OnDrop, PointerEventData)
        VELMORA_OFFER(Scroll, IScrollHandler, OnScroll, PointerEventData)
        VELMORA_OFFER(Select, ISelectHandler, OnSelect, BaseEventData)
        VELMORA_OFFER(Deselect, IDeselectHandler, OnDeselect, BaseEventData)
        VELMORA_OFFER(UpdateSelected, IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
        VELMORA_OFFER(Move, IMoveHandler, OnMove, AxisEventData)
        VELMORA_OFFER(Submit, ISubmitHandler, OnSubmit, BaseEventData)
        VELMORA_OFFER(Cancel, ICancelHandler, OnCancel, BaseEventData)
    }
#undef VELMORA_OFFER
    return false;
}

// A component that isn't a Behaviour is never live, so it gets no events even if it implements a
// handler interface.
bool Live(const Component& c) {
    auto* b = dynamic_cast<const Behaviour*>(&c);
    return b && b->IsActiveAndEnabled();
}

}  // namespace

namespace ExecuteEvents {

bool CanHandle(const SceneObject* object, EventKind kind) {
    // An inactive object handles nothing, which lets the upward search pass on to its parents.
    if (!object || !object->ActiveInHierarchy()) return false;
    for (const auto& c : object->Components())
        if (Live(*c) && Offer(*c, kind, nullptr)) return true;
    return false;
}

bool Execute(SceneObject* target, BaseEventData& data, EventKind kind) {
    if (!target) return false;
    // Guards the unchecked cast in Offer. Drag with plain base data throws, while Submit accepts
    // any event data. It runs before handlers are looked for, so a mismatch throws even on an
    // object without any.
    if (IsPointerKind(kind) ? !dynamic_cast<PointerEventData*>(&data)
                            : (kind == EventKind::Move && !dynamic_cast<AxisEventData*>(&data)))
        throw ArgumentError(std::string("event data does not fit ") + EventKindName(kind));
    // Handlers may add or remove components: collect first, deliver to those still live.
    std::vector<Ref<Behaviour>> handlers;
    // The static_cast holds because Live has already shown the component to be a Behaviour.
    for (const auto& c : target->Components())
        if (Live(*c) && Offer(*c, kind, nullptr)) handlers.emplace_back(static_cast<Behaviour*>(c.get()));
    const std::string handler = std::string("On") + EventKindName(kind);
    for (const Ref<Behaviour>& ref : handlers) {
        Behaviour* b = ref.Get();
        // An earlier handler may have destroyed or disabled this one; the weak handle then reads
        // null or the live check fails, and it is skipped.
        if (!b || !b->IsActiveAndEnabled()) continue;
        detail::Guarded(*b, handler.c_str(), [&] { Offer(*b, kind, &data); });
    }
    // Counts the handlers collected, not those that ran: still true if the first one disabled the
    // rest or failed.
    return !handlers.empty();
}

SceneObject* GetEventHandler(SceneObject* root, EventKind kind) {
    // Starts at the root object itself, so its own handler wins over a parent's.
    for (Transform* t = root ? root->GetTransform() : nullptr; t; t = t->Parent())
        if (CanHandle(t->GetSceneObject(), kind)) return t->GetSceneObject();
    return nullptr;
}

SceneObject* ExecuteHierarchy(SceneObject* root, BaseEventData& data, EventKind kind) {
    // The target is settled before delivery and the event stops there; objects further up don't
    // receive it, even if they handle the kind.
    SceneObject* handler = GetEventHandler(root, kind);
    if (handler) Execute(handler, data, kind);
    return handler;
}

}  // namespace ExecuteEvents
}  // namespace Engine
