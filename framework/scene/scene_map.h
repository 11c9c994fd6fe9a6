#pragma once
// How a scene change builds the map world of the new scene, and how the safety save saves it:
// the grid-map manager's CreateMap and SaveMap. The map subsystem plugs them in at start-up;
// until it does, a scene has no map to build or save.
#include <functional>
#include <string>

#include "engine/core/routine.h"

namespace Game::SceneSystem {

class SceneMap {
public:
    using CreateMap = std::function<Engine::Routine(std::string sceneName)>;
    using SaveMap = std::function<void(bool isAsync)>;
    static void Use(CreateMap create, SaveMap save);
    // Runs the map's creation to its end (nothing without a map subsystem).
    static Engine::Routine Create(std::string sceneName);
    static void Save(bool isAsync);
};

}  // namespace Game::SceneSystem
