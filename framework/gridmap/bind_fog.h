#pragma once
// Marks a part of a map object as belonging to a fog slot: the fog to clear before the part can
// be used. Written by the map loader from the file's bind-fog records and saved back by path.
#include "engine/core/component.h"

namespace Game::GridMapSystem {

class BindFog : public Engine::Behaviour {
    VELMORA_TYPE(BindFog, Engine::Behaviour)
public:
    int fogIndex = -1;
};

}  // namespace Game::GridMapSystem
