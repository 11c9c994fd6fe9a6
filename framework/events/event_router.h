#pragma once
// A router delivers events to the listeners registered on one scene object, and hands events
// that other routers listen to globally to the manager. Synchronous messages are delivered
// during the send; asynchronous ones wait for the router's next Update (once per frame, from
// EventRouterCollections).
#include <cstdint>
#include <exception>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "framework/events/event_log.h"
#include "framework/events/event_manager.h"
#include "framework/events/event_message.h"
#include "framework/events/event_table.h"

namespace GameFramework::EventSystem {

// The type-erased face of a router, as the per-object collection holds it.
class IEventRouter {
public:
    virtual ~IEventRouter() = default;
    virtual int32_t Id() const = 0;
    virtual std::type_index Type() const = 0;
    virtual void OnDisable() = 0;
    virtual void OnEnable() = 0;
    virtual void Update() = 0;
};

template <typename TEvent>
class EventRouter final : public IEventRouter {
public:
    using Listener = IEventListener<TEvent>;
    using MessagePtr = EventMessagePtr<TEvent>;

    explicit EventRouter(const Engine::SceneObject& owner)
        : mEventRouterId(static_cast<int32_t>(owner.GetInstanceID())) {}
    EventRouter(const EventRouter&) = delete;
    EventRouter& operator=(const EventRouter&) = delete;
    // The manager keeps plain pointers: never leave one behind.
    ~EventRouter() override {
        if (enabled && EventManager<TEvent>::HasInstance()) OnDisable();
    }

    int32_t Id() const override { return mEventRouterId; }
    std::type_index Type() const override { return typeid(TEvent); }
    bool IsEnabled() const { return enabled; }

    // The listener is not owned; it must unregister before it goes away. The same listener may
    // be registered twice and is then called twice.
    void RegisterListener(const TEvent& EventType, Listener* listener, bool isListeningGlobalEvent = false) {
        if (listener == nullptr) throw Engine::ArgumentNullError("listener");
        Record& r = mEvents.GetOrAdd(EventType);
        r.hasListenerList = true;
        r.listeners.Add(listener);
        if (!isListeningGlobalEvent) return;
        r.hasGlobalList = true;
        r.globalListeners.Add(listener);
        if (enabled && r.globalListeners.items.size() == 1)
            EventManager<TEvent>::Instance().AddEventRouterInterest(this, EventType);
    }

    // Removes one occurrence. KeyNotFoundError for an id that never had listeners here.
    void UnRegisiterListener(const TEvent& EventType, Listener* listener) {
        Record* r = mEvents.Find(EventType);
        if (r == nullptr || !r->hasListenerList)
            throw Engine::KeyNotFoundError("no listener was ever registered for event " + detail::EventIdText(EventType));
        r->listeners.RemoveFirst(listener);
        if (r->hasGlobalList && r->globalListeners.RemoveFirst(listener) && enabled && r->globalListeners.items.empty())
            EventManager<TEvent>::Instance().RemoveEventRouterInterest(this, EventType);
    }

    // One occurrence per event id the listener is registered for.
    void RemoveListenerAllEvent(Listener* listener) {
        std::vector<TEvent> ids;
        for (std::size_t i = 0; i < mEvents.Size(); ++i)
            if (mEvents.At(i).listeners.Contains(listener)) ids.push_back(mEvents.At(i).id);
        for (const TEvent& id : ids) UnRegisiterListener(id, listener);
    }

    // Other interested routers get it first (through the manager), then this router's own
    // listeners: now for a synchronous message, at the next Update otherwise.
    void SendEvent(const MessagePtr& event, bool isEditorLog = false) {
        (void)isEditorLog;
        if (!event) throw Engine::ArgumentNullError("event");
        Record* r = mEvents.Find(event->EventType());
        if (r != nullptr && r->needSendToRemote) EventManager<TEvent>::Instance().SendEvent(event);
        if (!event->IsSync())
            mEventCache.Push(event);
        else if (r != nullptr)
            DispenseEvent(*r, event);
    }

    void SendStandardEvent(const TEvent& eventType, bool IsSync) {
        SendEvent(std::make_shared<const StandardEventMessage<TEvent>>(mEventRouterId, eventType, IsSync), false);
    }

    template <typename TEventValue>
    void SendStandardEvent(const TEvent& eventType, TEventValue&& eventValue, bool IsSync, bool isEditorLog = false) {
        using Message = StandardEventMessage<TEvent, std::decay_t<TEventValue>>;
        SendEvent(std::make_shared<const Message>(mEventRouterId, eventType, std::forward<TEventValue>(eventValue), IsSync),
                  isEditorLog);
    }

    // Messages forwarded by the manager.
    void onEvent(const MessagePtr& msg) {
        if (msg->IsSync())
            DispenseEvent(msg);
        else
            mEventCache.Push(msg);
    }

    // Drains the queue, including messages queued by handlers during the drain.
    void Update() override {
        while (!mEventCache.Empty()) {
            MessagePtr msg = mEventCache.Pop();
            DispenseEvent(msg);
        }
    }

    void OnEnable() override {
        enabled = true;
        mEventCache.Clear();
        auto& manager = EventManager<TEvent>::Instance();
        manager.RegisterRouter(this);
        for (std::size_t i = 0; i < mEvents.Size(); ++i) {
            Record& r = mEvents.At(i);
            if (!r.globalListeners.items.empty()) manager.AddEventRouterInterest(this, r.id);
        }
    }

    // Pending asynchronous messages are dropped; listeners stay registered.
    void OnDisable() override {
        enabled = false;
        mEventCache.Clear();
        auto& manager = EventManager<TEvent>::Instance();
        for (std::size_t i = 0; i < mEvents.Size(); ++i) {
            Record& r = mEvents.At(i);
            if (!r.globalListeners.items.empty()) manager.RemoveEventRouterInterest(this, r.id);
        }
        for (std::size_t i = 0; i < mEvents.Size(); ++i) mEvents.At(i).needSendToRemote = false;
        manager.UnRegisterRouter(this);
    }

    void AddNeedSendRemoteEvent(const TEvent& eventType) { mEvents.GetOrAdd(eventType).needSendToRemote = true; }
    void RemoveNeedSendRemoteEvent(const TEvent& eventType) {
        if (Record* r = mEvents.Find(eventType)) r->needSendToRemote = false;
    }

    // For tests and diagnostics.
    bool IsSendingToRemote(const TEvent& eventType) const {
        const Record* r = mEvents.Find(eventType);
        return r != nullptr && r->needSendToRemote;
    }
    std::size_t PendingCount() const { return mEventCache.Size(); }
    std::size_t ListenerCount(const TEvent& eventType) const {
        const Record* r = mEvents.Find(eventType);
        return r == nullptr ? 0 : r->listeners.items.size();
    }

private:
    // Everything the router knows about one event id: its delivery list (every listener),
    // the global subset (interest bookkeeping only) and whether sends go to the manager.
    struct Record {
        explicit Record(TEvent id_) : id(std::move(id_)) {}
        TEvent id;
        detail::VersionedList<Listener*> listeners;
        detail::VersionedList<Listener*> globalListeners;
        bool hasListenerList = false;
        bool hasGlobalList = false;
        bool needSendToRemote = false;
    };

    void DispenseEvent(const MessagePtr& msg) {
        if (Record* r = mEvents.Find(msg->EventType())) DispenseEvent(*r, msg);
    }

    // A failing listener, or a change of the list under the walk, ends the walk and logs one
    // line; the sender never sees it.
    void DispenseEvent(Record& r, const MessagePtr& msg) {
        auto& list = r.listeners;
        const uint32_t version = list.version;
        try {
            for (std::size_t i = 0; i < list.items.size(); ++i) {
                list.items[i]->onRecvEvent(msg);
                if (list.version != version)
                    throw Engine::InvalidOperationError("the listeners of event " + detail::EventIdText(r.id) + " changed during delivery");
            }
        } catch (...) {
            detail::LogDeliveryFailure(detail::EventIdText(r.id), std::current_exception());
        }
    }

    int32_t mEventRouterId;
    bool enabled = false;
    detail::RingQueue<MessagePtr> mEventCache;
    // lisenterMap, globalLisenterMap and mNeedSendToRemoteEventMap, kept per id in one table
    // so that a send costs a single lookup.
    detail::EventTable<TEvent, Record> mEvents;
};

}  // namespace GameFramework::EventSystem
