#pragma once
// A debug overlay on a camera: the map's grid drawn in red lines after the camera renders,
// while IsShowGrid is on and the grid is initialised.
#include <memory>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"

namespace Engine {
class Material;
}

namespace Game::GridMapSystem {

class GridDrawer : public Engine::Behaviour, public Engine::RenderHooks {
    VELMORA_TYPE(GridDrawer, Engine::Behaviour)
public:
    void OnPostRender(Engine::Camera& camera) override;

    bool IsShowGrid = false;
    bool isInit = false;
    int width = 0;
    int height = 0;
    Engine::Vector3Int position;

private:
    std::shared_ptr<Engine::Material> lineMaterial;
};

}  // namespace Game::GridMapSystem
