#pragma once
// A fresh world with a grid layout and an initialised CellHandler; helpers to draw obstacles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/grid/grid_layout.h"
#include "engine/math/random.h"
#include "framework/core/singleton.h"
#include "framework/gridmap/cell_handler.h"

namespace GridMapTest {

using namespace Engine;
using namespace Game::GridMapSystem;

class GridMapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        Screen::width = 1280;
        Screen::height = 720;
    }
    void TearDown() override {
        Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
    }

    // A grid layout at the world origin: XYZ cells of size 1 unless asked otherwise.
    GridLayout* MakeLayout(GridLayout::CellSwizzle swizzle = GridLayout::CellSwizzle::XYZ, Vector3 cellSize = Vector3::One()) {
        layout = SceneObject::Create("Map")->AddComponent<GridLayout>();
        layout->SetCellSwizzle(swizzle);
        layout->SetCellSize(cellSize);
        return layout;
    }

    // width x height cells whose first cell is at grid position `corner`.
    CellHandler& InitGrid(int width, int height, Vector3Int corner = {0, 0, 0}) {
        if (!layout) MakeLayout();
        CellHandler& cells = CellHandler::Instance();
        // Init takes the map's centre: the corner cell's world position plus the half size.
        const Vector3 origin = layout->CellToWorld(corner);
        const Vector3 half = (layout->CellToWorld({width, height, 0}) - layout->CellToWorld({0, 0, 0})) * 0.5f;
        cells.Init(width, height, layout, origin + half);
        return cells;
    }

    // Rows top to bottom as text: '#' blocked, '.' free. Row 0 is the last line.
    CellHandler& InitDrawn(const std::vector<std::string>& rows) {
        const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows.front().size());
        CellHandler& cells = InitGrid(w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (rows[static_cast<std::size_t>(h - 1 - r)][static_cast<std::size_t>(c)] == '#') cells.SetCellBlock(c + r * w, true);
        return cells;
    }

    // Random obstacles with a fixed seed.
    CellHandler& InitRandom(int width, int height, float density, int seed) {
        CellHandler& cells = InitGrid(width, height);
        RandomGenerator rng(seed);
        for (int i = 0; i < width * height; ++i)
            if (rng.Value() < density) cells.SetCellBlock(i, true);
        return cells;
    }

    GridLayout* layout = nullptr;
};

}  // namespace GridMapTest
