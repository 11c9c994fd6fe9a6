/*
 * Draws the grid through its cell corners after the camera renders, copying size and corner from
 * CellHandler on the first drawn frame and keeping that copy, so a later Init with another size
 * shows only once isInit is cleared.
 */
#include "framework/gridmap/grid_drawer.h"

#include "engine/math/color.h"
#include "engine/render/render_system.h"
#include "framework/gridmap/cell_handler.h"

namespace Game::GridMapSystem {

using Engine::Vector3Int;

VELMORA_DEFINE_TYPE(GridDrawer, "Game.GridMapSystem.GridDrawer") { type.Field("IsShowGrid", &GridDrawer::IsShowGrid); }

void GridDrawer::OnPostRender(Engine::Camera&) {
    if (!IsShowGrid || !IsActiveAndEnabled() || !CellHandler::HasInstance()) return;
    CellHandler& cells = CellHandler::Instance();
    if (!cells.IsInit()) return;
    if (!isInit) {
        lineMaterial = Engine::DefaultMaterial("Standard");
        width = cells.width();
        height = cells.height();
        position = cells.position();
        isInit = true;
    }
    const Engine::Color red = Engine::Color::Red();
    // The bound is inclusive because n cells have n + 1 edges: a 3 x 2 grid takes 4 lines here and
    // 3 in the loop below.
    for (int c = 0; c <= width; ++c)
        Engine::Lines::Draw(cells.GridMapToWorld(position + Vector3Int{c, 0, 0}), cells.GridMapToWorld(position + Vector3Int{c, height, 0}),
                            red, lineMaterial.get());
    for (int r = 0; r <= height; ++r)
        Engine::Lines::Draw(cells.GridMapToWorld(position + Vector3Int{0, r, 0}), cells.GridMapToWorld(position + Vector3Int{width, r, 0}),
                            red, lineMaterial.get());
}

}  // namespace Game::GridMapSystem
