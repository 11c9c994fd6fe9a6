#pragma once
// The routers of one scene object, at most one per event-id type. They are enabled and
// disabled with this component and drain their asynchronous messages in its Update.
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "framework/events/event_router.h"

namespace GameFramework::EventSystem {

class EventRouterCollections : public Engine::Behaviour {
    VELMORA_TYPE(EventRouterCollections, Engine::Behaviour)
public:
    // Created on first request; enabled at once when this component is live.
    template <typename TEvent>
    EventRouter<TEvent>* GetEventRouter() {
        for (auto& [type, router] : _eventRouters)
            if (type == typeid(TEvent)) return static_cast<EventRouter<TEvent>*>(router.get());
        auto router = std::make_unique<EventRouter<TEvent>>(*GetSceneObject());
        EventRouter<TEvent>* raw = router.get();
        // Live rather than merely enabled: an object that is still inactive enables its
        // routers when it becomes active, and twice would announce interests twice.
        if (IsActiveAndEnabled()) raw->OnEnable();
        _eventRouters.emplace_back(typeid(TEvent), std::move(router));
        return raw;
    }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Few entries; walked by index because a drain may create another router.
    std::vector<std::pair<std::type_index, std::unique_ptr<IEventRouter>>> _eventRouters;
};

struct EventSystemEx {
    // The object's router for TEvent, adding the collection component when it has none.
    template <typename TEvent>
    static EventRouter<TEvent>* GetEventRouter(Engine::SceneObject* obj) {
        if (obj == nullptr) throw Engine::ArgumentNullError("obj");
        auto* collections = obj->GetComponent<EventRouterCollections>();
        if (collections == nullptr) collections = obj->AddComponent<EventRouterCollections>();
        return collections->GetEventRouter<TEvent>();
    }
};

}  // namespace GameFramework::EventSystem
