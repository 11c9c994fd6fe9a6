#include <gmock/gmock.h>

#include "engine/core/errors.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "gridmap_fixture.h"

namespace GridMapTest {
namespace {

using ::testing::ElementsAre;

class CellHandlerTest : public GridMapFixture {};

TEST_F(CellHandlerTest, IndicesAndPositionsAroundANegativeCorner) {
    CellHandler& cells = InitGrid(4, 3, {-2, -2, 0});
    EXPECT_TRUE(cells.IsInit());
    EXPECT_EQ(cells.position(), (Vector3Int{-2, -2, 0}));
    struct Case {
        int x, y, index;
    };
    for (Case c : {Case{-2, -2, 0}, Case{1, -2, 3}, Case{2, -2, -1}, Case{-3, -2, -1}, Case{-1, -1, 5}, Case{1, 0, 11},
                   Case{1, 1, -1}, Case{-2, -3, -1}}) {
        EXPECT_EQ(cells.PosToIndex(c.x, c.y), c.index) << c.x << "," << c.y;
        if (c.index >= 0) {
            EXPECT_EQ(cells.IndexToPos(c.index), (Vector3Int{c.x, c.y, 0}));
        }
    }
    EXPECT_EQ(cells.IndexToPos(5), (Vector3Int{-1, -1, 0}));
    // Out of range: zero position, all-zero struct, not legal, not usable.
    for (int bad : {-1, 12, 100}) {
        EXPECT_EQ(cells.IndexToPos(bad), (Vector3Int{0, 0, 0}));
        const auto s = cells.IndexToStruct(bad);
        EXPECT_EQ(s.nRow + s.nColumn + s.nCellIndex, 0);
        EXPECT_FALSE(cells.CheckIndexBLegal(bad));
        EXPECT_FALSE(cells.CheckCellCanUse(bad));
    }
    const auto s = cells.IndexToStruct(7);
    EXPECT_EQ(s.nRow, 1);
    EXPECT_EQ(s.nColumn, 3);
    EXPECT_EQ(s.nCellIndex, 7);
    EXPECT_EQ(StructIndexToRowAndColumn(2, 5).nCellIndex, 13);  // no range check on the column
}

TEST_F(CellHandlerTest, WorldToGridMapSnapsUpJustBelowABoundary) {
    CellHandler& cells = InitGrid(8, 8);
    struct Case {
        float x;
        int cell;
    };
    for (Case c : {Case{2.99995f, 3}, Case{2.9f, 2}, Case{3.0f, 3}, Case{0.0f, 0}, Case{-0.00001f, 0}, Case{-0.5f, -1},
                   Case{-1.00001f, -1}, Case{7.5f, 7}}) {
        EXPECT_EQ(cells.WorldToGridMap({c.x, 0.5f, 0}).x, c.cell) << c.x;
    }
}

TEST_F(CellHandlerTest, SwizzleAndCellSizeOnTheWayIn) {
    MakeLayout(GridLayout::CellSwizzle::XZY, {2, 2, 1});
    CellHandler& cells = InitGrid(10, 10);
    // Ground grid: world z is grid y.
    EXPECT_EQ(cells.WorldToGridMap({5, 0.5f, 9}), (Vector3Int{2, 4, 0}));
    EXPECT_EQ(cells.GridMapToWorld({2, 4, 0}), (Vector3{4, 0, 8}));
    layout->SetCellSwizzle(GridLayout::CellSwizzle::YZX);
    EXPECT_THROW(cells.WorldToGridMap({1, 1, 1}), NotImplementedError);

    // A failed Init keeps the grid that was there.
    layout->SetCellSwizzle(GridLayout::CellSwizzle::XZY);
    cells.SetCellBlock(7, true);
    auto* odd = SceneObject::Create("Odd")->AddComponent<GridLayout>();
    odd->SetCellSwizzle(GridLayout::CellSwizzle::ZYX);
    EXPECT_THROW(cells.Init(3, 3, odd, {}), NotImplementedError);
    EXPECT_THROW(cells.Init(3, 3, nullptr, {}), ArgumentNullError);
    EXPECT_EQ(cells.width(), 10);
    EXPECT_EQ(cells.grid(), layout);
    EXPECT_TRUE(cells.GetCellBlock(7));
}

TEST_F(CellHandlerTest, ConversionsAreInverseWhereverTheMapStands) {
    MakeLayout(GridLayout::CellSwizzle::XZY);
    layout->GetTransform()->SetPosition({100, 0, 50});
    CellHandler& cells = CellHandler::Instance();
    // The map stands at the centre of its 6 x 4 grid.
    cells.Init(6, 4, layout, {100, 0, 50});
    EXPECT_EQ(cells.GetCenter(6, 4), (Vector3{3, 0, 2}));  // an offset, not a place
    EXPECT_EQ(cells.position(), (Vector3Int{-3, -2, 0}));
    EXPECT_EQ(cells.GridMapToWorld({-3, -2, 0}), (Vector3{97, 0, 48}));
    EXPECT_EQ(cells.WorldToGridMap({97.5f, 0, 48.5f}), (Vector3Int{-3, -2, 0}));
    EXPECT_EQ(cells.GetIndexByWorldPos({97.5f, 0, 48.5f}), 0);
    // Every cell comes back from its corner, also under a turned and scaled layout.
    layout->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
    layout->GetTransform()->SetLocalScale({2, 2, 2});
    for (int x = -3; x < 3; ++x)
        for (int y = -2; y < 2; ++y) EXPECT_EQ(cells.WorldToGridMap(cells.GridMapToWorld({x, y, 0})), (Vector3Int{x, y, 0}));
}

TEST_F(CellHandlerTest, ConversionsAtTheOriginAreUnchanged) {
    MakeLayout(GridLayout::CellSwizzle::XZY, {2, 2, 1});
    CellHandler& cells = CellHandler::Instance();
    cells.Init(6, 4, layout, {0, 0, 0});
    EXPECT_EQ(cells.GetCenter(6, 4), (Vector3{6, 0, 4}));
    EXPECT_EQ(cells.position(), (Vector3Int{-3, -2, 0}));
    EXPECT_EQ(cells.WorldToGridMap({-5.5f, 0, 3.9f}), (Vector3Int{-3, 1, 0}));
    EXPECT_EQ(cells.GridMapToWorld({-3, 1, 0}), (Vector3{-6, 0, 2}));
}

TEST_F(CellHandlerTest, BlockFlagsAreSparseAndToleratePositionsOffTheGrid) {
    CellHandler& cells = InitGrid(5, 5, {-1, -1, 0});
    EXPECT_EQ(cells.CellEntryCount(), 0u);
    cells.SetCellBlock(Vector3Int{0, 0, 0}, true);      // index 6
    cells.SetCellBlock(9, 9, true);                     // off the grid: ignored
    cells.SetCellBlock(2, 2, false);                    // an entry that is free
    EXPECT_TRUE(cells.GetCellBlock(6));
    EXPECT_TRUE(cells.IsCellBlocked(0, 0));
    EXPECT_FALSE(cells.IsCellBlocked(2, 2));
    EXPECT_FALSE(cells.IsCellBlocked(9, 9));            // outside counts as free...
    EXPECT_FALSE(cells.CheckCellCanUse(cells.PosToIndex(9, 9)));  // ...but is not usable
    EXPECT_FALSE(cells.CheckCellCanUse(6));
    EXPECT_TRUE(cells.CheckCellCanUse(cells.IndexToStruct(7)));
    EXPECT_EQ(cells.CellEntryCount(), 2u);

    // The index form stores whatever it is given.
    cells.SetCellBlock(-7, true);
    cells.SetCellBlock(1000, true);
    EXPECT_TRUE(cells.GetCellBlock(-7));
    EXPECT_TRUE(cells.GetCellBlock(1000));
    EXPECT_FALSE(cells.CheckCellCanUse(1000));
    EXPECT_EQ(cells.CellEntryCount(), 4u);
    cells.SetCellBlock(6, false);
    EXPECT_FALSE(cells.GetCellBlock(6));
}

TEST_F(CellHandlerTest, DisposeOnlyClearsIsInitAndInitStartsFree) {
    CellHandler& cells = InitGrid(4, 4);
    cells.SetCellBlock(5, true);
    cells.Dispose();
    EXPECT_FALSE(cells.IsInit());
    EXPECT_TRUE(cells.GetCellBlock(5));
    InitGrid(4, 4);
    EXPECT_TRUE(cells.IsInit());
    EXPECT_FALSE(cells.GetCellBlock(5));
}

TEST_F(CellHandlerTest, AroundStructSkipsCornerCutsAndAdmitsTheGoal) {
    // Row 0 is the bottom line; the centre is (row 1, column 1) = index 6.
    CellHandler& cells = InitDrawn({
        ".....",
        "..#..",
        ".....",
    });
    const auto centre = cells.IndexToStruct(6);
    // 7 is blocked: diagonals 2 and 12 lose an orthogonal cell, 7 itself is unusable.
    EXPECT_THAT(centre.GetAroundStruct(3, -1), ElementsAre(0, 1, 5, 10, 11));
    // The goal is admitted even when blocked; a goal on a diagonal past 7 too.
    EXPECT_THAT(centre.GetAroundStruct(3, 7), ElementsAre(0, 1, 5, 7, 10, 11));
    EXPECT_THAT(centre.GetAroundStruct(3, 12), ElementsAre(0, 1, 5, 10, 11, 12));
}

TEST_F(CellHandlerTest, AroundStructWrapsRowsAtTheLeftAndRightEdges) {
    CellHandler& cells = InitGrid(4, 3);
    // Column 0 of row 1 (index 4): column -1 is the last cell of the row below and above.
    EXPECT_THAT(cells.IndexToStruct(4).GetAroundStruct(3, -100), ElementsAre(0, 1, 3, 5, 7, 8, 9));
}

TEST_F(CellHandlerTest, AroundCellIndexWalksTheRingCornersTwice) {
    CellHandler& cells = InitGrid(10, 10);
    const auto ring = cells.IndexToStruct(55).GetAroundCellIndex(1);
    EXPECT_THAT(ring, ElementsAre(44, 45, 46, 44, 54, 64, 64, 65, 66, 46, 56, 66));
    EXPECT_EQ(cells.IndexToStruct(55).GetAroundCellIndex(3).size(), 28u);
}

TEST_F(CellHandlerTest, RandomFreeCellRetriesOnlyWhileTheCounterIsSmall) {
    CellHandler& cells = InitGrid(6, 6);
    for (int i = 0; i < 36; ++i) cells.SetCellBlock(i, true);
    EXPECT_EQ(cells.GetRandomFreeCellIndex(14), 14);
    EXPECT_EQ(cells.nRandomSeed, 4);  // four attempts on a fresh handler
    EXPECT_EQ(cells.GetRandomFreeCellIndex(14), 14);
    EXPECT_EQ(cells.nRandomSeed, 5);  // never reset: one attempt from now on

    // On an open grid a single attempt finds a cell within the window.
    CellHandler& open = InitGrid(100, 100);
    const int from = 50 * 100 + 50;
    for (int i = 0; i < 50; ++i) {
        const int before = open.nRandomSeed;
        const int got = open.GetRandomFreeCellIndex(from);
        EXPECT_EQ(open.nRandomSeed, before + 1);
        const auto s = open.IndexToStruct(got);
        EXPECT_GE(s.nRow, 35);
        EXPECT_LT(s.nRow, 65);
        EXPECT_GE(s.nColumn, 35);
        EXPECT_LT(s.nColumn, 65);
    }
}

TEST_F(CellHandlerTest, RandomFreeCellIsReproducibleFromAFreshHandler) {
    auto sequence = [&] {
        GameFramework::ResetSingletonsForTests();
        CellHandler& cells = InitGrid(40, 40);
        std::vector<int> out;
        for (int i = 0; i < 5; ++i) out.push_back(cells.GetRandomFreeCellIndex(820));
        return out;
    };
    const auto first = sequence();
    EXPECT_EQ(sequence(), first);
    EXPECT_NE(first[0], first[1]);  // the seed moves on between calls
}

TEST_F(CellHandlerTest, ScreenConversionsGoThroughTheMainCamera) {
    MakeLayout(GridLayout::CellSwizzle::XZY);
    CellHandler& cells = InitGrid(20, 20, {-10, -10, 0});
    EXPECT_THROW(cells.ScreenToWorld({640, 360, 0}), NullReferenceError);

    auto* camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographic = true;
    camera->orthographicSize = 5;
    camera->GetTransform()->SetPosition({2, 30, 3});
    camera->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));
    const Vector3 ground = cells.ScreenToWorld({640, 360, 0});
    EXPECT_NEAR(ground.x, 2, 1e-4);
    EXPECT_NEAR(ground.y, 0, 1e-4);
    EXPECT_NEAR(ground.z, 3, 1e-4);
    EXPECT_EQ(cells.ScreenToGridMap({640, 360 + 180, 0}), (Vector3Int{2, 5, 0}));  // 2.5 units up the screen
    const Vector3 screen = cells.GridMapToScreen({2, 3, 0});
    EXPECT_NEAR(screen.x, 640, 1e-2);
    EXPECT_NEAR(screen.y, 360, 1e-2);

    // A tilted perspective camera still lands on the y = 0 plane, where GridMapToScreen came from.
    camera->orthographic = false;
    camera->GetTransform()->SetRotation(Quaternion::Euler(55, 30, 0));
    const Vector3 back = cells.ScreenToWorld(cells.GridMapToScreen({4, -6, 0}));
    EXPECT_NEAR(back.x, 4, 1e-2);
    EXPECT_NEAR(back.y, 0, 1e-2);
    EXPECT_NEAR(back.z, -6, 1e-2);
}

}  // namespace
}  // namespace GridMapTest
