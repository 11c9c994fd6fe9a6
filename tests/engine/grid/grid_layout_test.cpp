/*
 * Converts between grid cells and world positions and checks the results against corners worked
 * out by hand. Each grid is a component on a fresh scene object, and its transform adds position,
 * rotation and scale on top of cell size and swizzle. The runtime is reset before and after each
 * test, so no grid outlives its test.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/grid/grid_layout.h"
#include "engine/math/quaternion.h"

using namespace Engine;

namespace {

class GridLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Reset(); }
    void TearDown() override { Runtime::Reset(); }
    GridLayout* Make(Vector3 cellSize, GridLayout::CellSwizzle swizzle) {
        auto* grid = SceneObject::Create("Grid")->AddComponent<GridLayout>();
        grid->SetCellSize(cellSize);
        grid->SetCellSwizzle(swizzle);
        return grid;
    }
};

void ExpectNear(Vector3 a, Vector3 b) {
    // Rotations go through floating-point sines and cosines, so exact equality would be too
    // strict.
    EXPECT_NEAR(a.x, b.x, 1e-4f) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << a << " vs " << b;
}

TEST_F(GridLayoutTest, CellCornersFollowSizeSwizzleAndPlacement) {
    auto* xyz = Make({2, 3, 1}, GridLayout::CellSwizzle::XYZ);
    // Cell times size on each axis: 1 * 2, 2 * 3, 3 * 1.
    ExpectNear(xyz->CellToWorld({1, 2, 3}), {2, 6, 3});
    ExpectNear(xyz->CellToWorld({-1, 0, 0}), {-2, 0, 0});

    // Ground grids: cell y runs along world z.
    auto* xzy = Make({2, 3, 1}, GridLayout::CellSwizzle::XZY);
    // The size belongs to the cell's axes and is applied before the swap: cell y 2 times 3 gives
    // 6, which then lands on z.
    ExpectNear(xzy->CellToWorld({1, 2, 0}), {2, 0, 6});

    // The layout's own placement: moved, turned a quarter about y, doubled.
    Transform* t = xzy->GetTransform();
    t->SetPosition({10, 1, 5});
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    t->SetLocalScale({2, 2, 2});
    // Cell x 1 is 2 units, doubled to 4 and turned to -z: 5 - 4 = 1. In the next line cell y 1 is
    // 3 units, doubled to 6 along +x: 10 + 6 = 16.
    ExpectNear(xzy->CellToWorld({1, 0, 0}), {10, 1, 1});   // local +x turns to world -z
    ExpectNear(xzy->CellToWorld({0, 1, 0}), {16, 1, 5});   // local +z turns to world +x
}

TEST_F(GridLayoutTest, WorldToCellInvertsCellToWorld) {
    auto* grid = Make({1.5f, 1, 0.5f}, GridLayout::CellSwizzle::XZY);
    grid->GetTransform()->SetPosition({-3, 0, 7});
    grid->GetTransform()->SetRotation(Quaternion::Euler(0, 30, 0));
    // Negative cells matter because the inverse must round down, not towards zero: the middle of
    // cell -4 lies at -3.5, which truncation would turn into -3.
    for (Vector3Int cell : {Vector3Int{0, 0, 0}, Vector3Int{5, -4, 0}, Vector3Int{-7, 9, 2}}) {
        // The corner itself is on a boundary; probe a little inside the cell.
        const Vector3 inside = grid->CellToWorld(cell) + (grid->CellToWorld(cell + Vector3Int{1, 1, 1}) - grid->CellToWorld(cell)) * 0.5f;
        EXPECT_EQ(grid->WorldToCell(inside), cell);
    }
}

TEST_F(GridLayoutTest, OtherSwizzlesAreNotImplemented) {
    for (auto s : {GridLayout::CellSwizzle::YXZ, GridLayout::CellSwizzle::YZX, GridLayout::CellSwizzle::ZXY,
                   GridLayout::CellSwizzle::ZYX}) {
        // Setting such a swizzle is accepted; only the conversions throw.
        auto* grid = Make({1, 1, 1}, s);
        EXPECT_THROW(grid->CellToWorld({1, 1, 1}), NotImplementedError);
        EXPECT_THROW(grid->WorldToCell({1, 1, 1}), NotImplementedError);
    }
}

TEST_F(GridLayoutTest, ClonesKeepCellSizeAndSwizzle) {
    auto* grid = Make({2, 0.5f, 4}, GridLayout::CellSwizzle::XZY);
    auto* clone = SceneObject::Instantiate(*grid->GetSceneObject())->GetComponent<GridLayout>();
    ASSERT_NE(clone, nullptr);
    // The three sizes differ, so values copied to the wrong axis would show.
    EXPECT_EQ(clone->CellSize(), (Vector3{2, 0.5f, 4}));
    EXPECT_EQ(clone->GetCellSwizzle(), GridLayout::CellSwizzle::XZY);
}

}  // namespace
