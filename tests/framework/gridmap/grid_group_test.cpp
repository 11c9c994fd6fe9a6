/*
 * Checks GridGroupData, a component that covers a block of grid cells with width x height
 * rectangles of gridSize cells each. Init builds the rectangles from the public fields and places
 * the object at the centre of its footprint, so the fields must be set first. Cell lists, blocking
 * and the neighbour search then work from those rectangles against the shared CellHandler, which
 * is why each test sets up a grid before calling Init. The tests cover moving, nesting under
 * another group, cloning and footprints that leave the grid.
 */
#include <gmock/gmock.h>

#include <set>

#include "framework/gridmap/grid_group_data.h"
#include "gridmap_fixture.h"

namespace GridMapTest {
namespace {

using ::testing::ElementsAre;

class GridGroupTest : public GridMapFixture {
protected:
    // Only fills in the fields. The caller runs Init itself, which leaves room to set a local
    // position first or to clone a group that was never initialised.
    GridGroupData* MakeGroup(int w, int h, Vector2Int size, Vector3Int pos, Transform* parent = nullptr) {
        auto* g = SceneObject::Create("Object", parent)->AddComponent<GridGroupData>();
        g->width = w;
        g->height = h;
        g->gridSize = size;
        g->position = pos;
        return g;
    }
};

TEST_F(GridGroupTest, RectanglesOfCellsInRowMajorOrder) {
    CellHandler& cells = InitGrid(10, 10);
    GridGroupData* g = MakeGroup(2, 1, {2, 2}, {3, 4, 0});
    g->Init();
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(g->gridDatas().size(), 2u);
    EXPECT_EQ(g->gridDatas()[0].position, (Vector3Int{3, 4, 0}));
    EXPECT_EQ(g->gridDatas()[1].position, (Vector3Int{5, 4, 0}));
    EXPECT_EQ(g->gridDatas()[0].center, (Vector3{1, 1, 0}));
    // On a grid 10 wide, (3, 4) is 4 * 10 + 3 = 43, so the first rectangle gives 43, 44 and, one
    // row up, 53, 54. The second starts gridSize.x = 2 columns further, at 45. The order is by
    // rectangle, not by index over the whole footprint.
    EXPECT_THAT(g->GetCellIndexList(), ElementsAre(43, 44, 53, 54, 45, 46, 55, 56));
    // The object stands at its footprint's centre.
    EXPECT_EQ(g->center(), (Vector3{2, 1, 0}));
    // The footprint is 4 x 2 cells, so its centre offset is (2, 1), and (3, 4) + (2, 1) = (5, 5).
    EXPECT_EQ(g->GetTransform()->Position(), (Vector3{5, 5, 0}));
    EXPECT_EQ(g->GetCenterGridPos(), (Vector3Int{5, 5, 0}));
    EXPECT_EQ(g->gridDatas()[1].GetWorldPosition(), (Vector3{6, 5, 0}));

    EXPECT_FALSE(g->IsBlocked());
    g->SetBlock(true);
    EXPECT_TRUE(g->IsBlocked());
    for (int i : g->GetCellIndexList()) EXPECT_TRUE(cells.GetCellBlock(i));
    EXPECT_EQ(cells.CellEntryCount(), 8u);
    g->SetBlock(false);
    EXPECT_FALSE(g->IsBlocked());
}

TEST_F(GridGroupTest, FootprintsHangingOffTheGridKeepOnlyTheirGridCells) {
    CellHandler& cells = InitGrid(4, 4);
    GridGroupData* g = MakeGroup(1, 1, {3, 3}, {2, 2, 0});
    g->Init();
    // The 3 x 3 footprint spans columns and rows 2 to 4, but the grid ends at 3. Column 4 must be
    // dropped rather than turned into an index: 2 * 4 + 4 = 12 would be the first cell of row 3.
    EXPECT_THAT(g->GetCellIndexList(), ElementsAre(10, 11, 14, 15));
    g->SetBlock(true);
    // SetCellBlock by index stores whatever index it gets, so exactly 4 entries shows that no
    // off-grid cell was written.
    EXPECT_EQ(cells.CellEntryCount(), 4u);
    g->SetBlock(false);
    EXPECT_FALSE(g->IsBlocked());
}

TEST_F(GridGroupTest, MovesShiftEveryRectangleAndOptionallyTheTransform) {
    InitGrid(10, 10);
    GridGroupData* g = MakeGroup(2, 2, {1, 1}, {1, 1, 0});
    g->Init();
    const Vector3 before = g->GetTransform()->Position();
    g->Move(Vector3Int{2, 3, 9}, false);  // z is not moved
    EXPECT_EQ(g->position, (Vector3Int{3, 4, 0}));
    EXPECT_EQ(g->gridDatas()[3].position, (Vector3Int{4, 5, 0}));
    EXPECT_EQ(g->GetTransform()->Position(), before);
    g->Move(-1, 0, true);
    // The transform is placed from the current position, not shifted by this step: (1, 1) + (2, 3)
    // + (-1, 0) = (2, 4), plus the centre (1, 1), gives (3, 5). Adding only (-1, 0) to the old
    // place would give (1, 2) and lose the earlier move.
    EXPECT_EQ(g->GetTransform()->Position(), (Vector3{3, 5, 0}));
    EXPECT_THAT(g->GetCellIndexList(), ElementsAre(42, 43, 52, 53));
}

TEST_F(GridGroupTest, ALayerGroupTakesItsPlaceFromItsOffsetUnderTheMainGroup) {
    MakeLayout(GridLayout::CellSwizzle::XZY);
    InitGrid(20, 20);
    GridGroupData* main = MakeGroup(2, 2, {1, 1}, {4, 4, 0});
    main->Init();  // stands at (5, 0, 5)
    GridGroupData* layer = MakeGroup(1, 1, {2, 2}, {0, 0, 0}, main->GetTransform());
    // Has to come before Init, which derives the layer's grid position from this offset and
    // replaces the (0, 0, 0) given above.
    layer->GetTransform()->SetLocalPosition({3, 0, 1});
    layer->Init();
    // (5 + 3, 0, 5 + 1) minus the layer's centre (1, 0, 1).
    EXPECT_EQ(layer->position, (Vector3Int{7, 5, 0}));
    EXPECT_EQ(layer->GetTransform()->Position(), (Vector3{8, 0, 6}));

    // A group whose parent has none keeps the position it was given.
    GridGroupData* loose = MakeGroup(1, 1, {1, 1}, {2, 3, 0}, SceneObject::Create("Holder")->GetTransform());
    loose->GetTransform()->SetLocalPosition({9, 0, 9});
    loose->Init();
    EXPECT_EQ(loose->position, (Vector3Int{2, 3, 0}));
}

TEST_F(GridGroupTest, NearCellsAreFreeNeighboursSmallestDetourFirst) {
    CellHandler& cells = InitGrid(12, 12);
    GridGroupData* g = MakeGroup(1, 1, {2, 2}, {5, 5, 0});
    g->Init();
    g->SetBlock(true);
    // A corner of the ring around the footprint, which runs from (4, 4) to (7, 7).
    cells.SetCellBlock(Vector3Int{4, 4, 0}, true);
    auto heap = g->GetNearCellIndex({0, 6, 0});
    // 12 cells around a 2 x 2 footprint, one blocked.
    EXPECT_EQ(heap.GetLength(), 11);
    std::vector<int> order;
    float last = -1;
    const std::vector<int> own = g->GetCellIndexList();
    const std::set<int> footprint(own.begin(), own.end());
    // GetMinItem gives null once the heap is empty, which ends the loop. The item is read in full
    // before DeleteMinItem removes it.
    while (const auto* top = heap.GetMinItem()) {
        // Equal distances are allowed, so the order among ties is left open.
        EXPECT_GE(top->nDistance, last);
        last = top->nDistance;
        EXPECT_FALSE(cells.GetCellBlock(top->nCellIndex));
        EXPECT_FALSE(footprint.contains(top->nCellIndex));
        order.push_back(top->nCellIndex);
        heap.DeteleMinItem();
    }
    // From the left, the cells on the left side cost least: (4, 6) and (4, 5).
    EXPECT_EQ(cells.IndexToPos(order[0]), (Vector3Int{4, 6, 0}));
}

TEST_F(GridGroupTest, NearCellsOfAWalledInObjectAreNone) {
    CellHandler& cells = InitGrid(8, 8);
    for (int i = 0; i < 64; ++i) cells.SetCellBlock(i, true);
    GridGroupData* g = MakeGroup(1, 1, {2, 2}, {3, 3, 0});
    g->Init();
    // Blocked neighbours are left out altogether, so the result is an empty heap and not a list of
    // the least bad cells.
    EXPECT_EQ(g->GetNearCellIndex({0, 0, 0}).GetLength(), 0);
}

TEST_F(GridGroupTest, ClonedTemplatesKeepTheirFootprint) {
    InitGrid(10, 10);
    GridGroupData* g = MakeGroup(3, 2, {2, 1}, {1, 2, 0});
    // The source never ran Init, so the copy's values can only come from the cloned fields.
    auto* copy = SceneObject::Instantiate(*g->GetSceneObject())->GetComponent<GridGroupData>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 3);
    EXPECT_EQ(copy->height, 2);
    EXPECT_EQ(copy->gridSize, (Vector2Int{2, 1}));
    EXPECT_EQ(copy->position, (Vector3Int{1, 2, 0}));
}

}  // namespace
}  // namespace GridMapTest
