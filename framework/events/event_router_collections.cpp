/*
 * Forwards this component's enable, disable, update and destroy events to the routers it owns, in
 * creation order.
 */
#include "framework/events/event_router_collections.h"

namespace GameFramework::EventSystem {

VELMORA_DEFINE_TYPE(EventRouterCollections, "GameFramework.EventSystem.EventRouterCollections") {}

void EventRouterCollections::OnEnable() {
    for (std::size_t i = 0; i < _eventRouters.size(); ++i) _eventRouters[i].second->OnEnable();
}

void EventRouterCollections::OnDisable() {
    for (std::size_t i = 0; i < _eventRouters.size(); ++i) _eventRouters[i].second->OnDisable();
}

void EventRouterCollections::Update() {
    // The size is read again on each pass, so a router created during a drain is updated in the
    // same frame.
    for (std::size_t i = 0; i < _eventRouters.size(); ++i) _eventRouters[i].second->Update();
}

void EventRouterCollections::OnDestroy() { _eventRouters.clear(); }

}  // namespace GameFramework::EventSystem
