#pragma once
// What a map object is; the map decides blocking, markers and saving by it.
#include <cstdint>

namespace Game::GridMapSystem {

enum class ObjectType : int32_t {
    Block = -1,
    None = 0,
    Building = 1,
    Decoration = 2,
    Bomb = 3,
    StaminaBuilding = 4,
    Farmland = 5,
    Pasture = 6,
    OrderBuilding = 7,
    Resource = 8,
    Monster = 9,
    SecendOrderBuilding = 10,
    School = 11,
    Dispatch = 12,
};

}  // namespace Game::GridMapSystem
