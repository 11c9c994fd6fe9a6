#pragma once
// The process-wide forwarder: for each event id, the enabled routers that have a global
// listener for it, in the order they became interested.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/errors.h"
#include "framework/core/singleton.h"
#include "framework/events/event_log.h"
#include "framework/events/event_message.h"
#include "framework/events/event_table.h"

namespace GameFramework::EventSystem {

template <typename TEvent>
class EventRouter;

template <typename TEvent>
class EventManager : public SingletonClass<EventManager<TEvent>> {
public:
    using Router = EventRouter<TEvent>;

    bool IsInit = false;

    void Init() { IsInit = true; }
    void Destory() {
        IsInit = false;
        allRouterMap.clear();
        globalRecvRouterMap.clear();
    }

    // Adds the router and tells it every id that is forwarded today.
    void RegisterRouter(Router* router) {
        allRouterMap.insert(router);
        for (auto& [id, routers] : globalRecvRouterMap)
            if (!routers.items.empty()) router->AddNeedSendRemoteEvent(id);
    }
    void UnRegisterRouter(Router* router) { allRouterMap.erase(router); }

    void AddEventRouterInterest(Router* router, const TEvent& _eventType) {
        auto& routers = globalRecvRouterMap[_eventType];
        routers.Add(router);
        if (routers.items.size() == 1)
            for (Router* r : allRouterMap) r->AddNeedSendRemoteEvent(_eventType);
    }

    // KeyNotFoundError for an id that never had interested routers.
    void RemoveEventRouterInterest(Router* router, const TEvent& _eventType) {
        auto it = globalRecvRouterMap.find(_eventType);
        if (it == globalRecvRouterMap.end())
            throw Engine::KeyNotFoundError("no router was ever interested in event " + detail::EventIdText(_eventType));
        it->second.RemoveFirst(router);
        if (it->second.items.empty())
            for (Router* r : allRouterMap) r->RemoveNeedSendRemoteEvent(_eventType);
    }

    // Hands the message to every interested router but its sender. A change of that router
    // list during the walk (a synchronous handler adding or withdrawing interest in the same
    // id) ends the walk and fails the send with InvalidOperationError.
    void SendEvent(const EventMessagePtr<TEvent>& msg) {
        auto it = globalRecvRouterMap.find(msg->EventType());
        if (it == globalRecvRouterMap.end()) return;
        auto& routers = it->second;
        const uint32_t version = routers.version;
        for (std::size_t i = 0; i < routers.items.size(); ++i) {
            Router* r = routers.items[i];
            if (r->Id() != msg->SenderId()) r->onEvent(msg);
            if (routers.version != version)
                throw Engine::InvalidOperationError("the routers of event " + detail::EventIdText(msg->EventType()) +
                                                    " changed while it was being sent");
        }
    }

    // For tests and diagnostics.
    bool IsRegistered(const Router* router) const { return allRouterMap.count(const_cast<Router*>(router)) > 0; }
    std::size_t InterestedRouterCount(const TEvent& id) const {
        auto it = globalRecvRouterMap.find(id);
        return it == globalRecvRouterMap.end() ? 0 : it->second.items.size();
    }

private:
    std::unordered_set<Router*> allRouterMap;
    std::unordered_map<TEvent, detail::VersionedList<Router*>> globalRecvRouterMap;
};

}  // namespace GameFramework::EventSystem
