#include <gmock/gmock.h>

#include <cmath>
#include <deque>

#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "framework/gridmap/astar.h"
#include "gridmap_fixture.h"

namespace GridMapTest {
namespace {

using ::testing::ElementsAre;

class AStarTest : public GridMapFixture {
protected:
    AstarMgr& astar = AstarMgr::Instance();
    std::optional<AStarPath> Find(int from, int to, bool part = false) {
        return astar.GetAStarPathBetween2CellIndex(from, to, part);
    }
};

TEST_F(AStarTest, StartEqualsEndIsThatSingleCell) {
    InitGrid(6, 6);
    for (bool part : {false, true}) {
        auto path = Find(14, 14, part);
        ASSERT_TRUE(path);
        EXPECT_THAT(*path, ElementsAre(14));
    }
}

TEST_F(AStarTest, StraightAndDiagonalRunsReadFromStartToEndEitherWay) {
    CellHandler& cells = InitGrid(10, 10);
    for (bool part : {false, true}) {
        auto straight = Find(cells.PosToIndex(1, 2), cells.PosToIndex(6, 2), part);
        ASSERT_TRUE(straight);
        EXPECT_THAT(*straight, ElementsAre(21, 22, 23, 24, 25, 26));
        auto diagonal = Find(cells.PosToIndex(0, 0), cells.PosToIndex(3, 3), part);
        ASSERT_TRUE(diagonal);
        EXPECT_THAT(*diagonal, ElementsAre(0, 11, 22, 33));
        EXPECT_FLOAT_EQ(astar.GetPathAllLenght(*diagonal), 3 * std::sqrt(2.0f));
    }
}

TEST_F(AStarTest, ABlockedGoalIsStillReached) {
    CellHandler& cells = InitDrawn({
        ".....",
        "..#..",
        ".....",
    });
    auto path = Find(5, 7);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->front(), 5);
    EXPECT_EQ(path->back(), 7);
    EXPECT_EQ(path->size(), 3u);
    EXPECT_TRUE(cells.GetCellBlock(7));
}

TEST_F(AStarTest, CellsTouchingAtACornerCannotBePassedBetween) {
    // Two rooms joined only through the corners of a diagonal wall; the outer wall keeps the
    // row wrap at the edges out of play.
    CellHandler& cells = InitDrawn({
        "######",
        "#...##",
        "#..#.#",
        "#.#..#",
        "##...#",
        "######",
    });
    // Endpoints away from the gaps: the search's own goal is admitted as a neighbour even
    // across a corner, so a goal right at a gap would slip through.
    for (bool part : {false, true}) {
        EXPECT_FALSE(Find(cells.PosToIndex(1, 3), cells.PosToIndex(4, 2), part));
        EXPECT_FALSE(Find(cells.PosToIndex(1, 4), cells.PosToIndex(4, 1), part));
    }
    EXPECT_TRUE(Find(cells.PosToIndex(1, 2), cells.PosToIndex(3, 4)));
}

TEST_F(AStarTest, RowsWrapAtTheEdgesWhereTheGridIsOpen) {
    // Column 1 walls the left strip off; a step off the left edge lands at the right end of
    // the row below.
    CellHandler& cells = InitDrawn({
        ".#..",
        ".#..",
        ".#..",
    });
    auto path = Find(cells.PosToIndex(0, 2), cells.PosToIndex(3, 1), true);
    ASSERT_TRUE(path);
    EXPECT_THAT(*path, ElementsAre(8, 7));
}

TEST_F(AStarTest, AWalledGoalGivesNull) {
    CellHandler& cells = InitDrawn({
        "........",
        "..###...",
        "..#.#...",
        "..###...",
        "........",
    });
    EXPECT_FALSE(Find(0, cells.PosToIndex(3, 2)));
    // The wall itself is a goal that can be reached.
    EXPECT_TRUE(Find(0, cells.PosToIndex(2, 2)));
}

TEST_F(AStarTest, GridAndWorldEndpointsGoThroughTheGrid) {
    MakeLayout(GridLayout::CellSwizzle::XZY);
    CellHandler& cells = InitGrid(8, 8, {-4, -4, 0});
    auto byGrid = astar.GetAStarPathBetween2GirdPos({-4, -4, 0}, {-2, -4, 0}, false);
    ASSERT_TRUE(byGrid);
    EXPECT_THAT(*byGrid, ElementsAre(0, 1, 2));
    auto byWorld = astar.GetAStarPathBetween2WorldPos({-3.5f, 0, -3.5f}, {-1.2f, 0, -3.9f}, false);
    ASSERT_TRUE(byWorld);
    EXPECT_EQ(*byWorld, *byGrid);
    // An endpoint off the grid is -1 and sits beside cell 0.
    auto off = astar.GetAStarPathBetween2GirdPos({-9, -9, 0}, {-2, -4, 0}, false);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->front(), -1);
    EXPECT_EQ(off->back(), 2);
    EXPECT_EQ(cells.PosToIndex(-9, -9), -1);
}

TEST_F(AStarTest, PartialPathsStopAtTheClosedSetBound) {
    // An unreachable goal in a large open field: only the partial search returns something.
    CellHandler& cells = InitGrid(120, 120);
    const int goal = cells.PosToIndex(110, 110);
    for (int i : cells.IndexToStruct(goal).GetAroundCellIndex(1)) cells.SetCellBlock(i, true);
    cells.SetCellBlock(goal, false);
    const int start = cells.PosToIndex(5, 5);

    EXPECT_FALSE(Find(start, goal, false));
    auto partial = Find(start, goal, true);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->front(), start);
    EXPECT_NE(partial->back(), goal);
    EXPECT_EQ(AStarHelp::Instance().GetCloseLength(), AStarHelp::kMaxCloseCount - 1);
    // It heads for the goal.
    const Vector3Int end = cells.IndexToPos(partial->back());
    EXPECT_GT(end.x + end.y, 5 + 5 + 20);
}

TEST_F(AStarTest, NodesBeyondTheHeapCapacityStayOpenButUnqueued) {
    CellHandler& cells = InitGrid(30, 30);
    AStarHelp& help = AStarHelp::Instance();
    help.InitHelp();
    for (int i = 0; i < 401; ++i) {
        AStarNode* node = help.NewNode(i);
        node->fAllCostCrossThisNode = static_cast<float>(1000 - i);
        help.PushOpenAStarNode(node);
    }
    EXPECT_EQ(help.minOpenHeap.GetLength(), help.capacity);
    EXPECT_EQ(help.GetOpenLength(), 401);
    // The 401st node is open (so never queued again) though the heap never saw it.
    AStarNode probe(400);
    EXPECT_TRUE(help.bOpenContains(&probe));
    EXPECT_EQ(help.GetFirstNode()->nCellIndex, 399);
    help.DeletFirstNode();
    AStarNode gone(399);
    EXPECT_FALSE(help.bOpenContains(&gone));
    help.PushCloseAStarNode(help.GetFirstNode());
    EXPECT_EQ(help.GetCloseLength(), 1);
    EXPECT_EQ(help.GetOpenLength(), 399);
    // A new search starts empty.
    help.InitHelp();
    EXPECT_EQ(help.GetOpenLength() + help.GetCloseLength() + help.minOpenHeap.GetLength(), 0);
    EXPECT_FALSE(help.bOpenContains(&probe));
    (void)cells;
}

TEST_F(AStarTest, FilterKeepsEndsTurnsAndEveryFourthCell) {
    CellHandler& cells = InitGrid(20, 20);
    std::vector<int> straight;
    for (int x = 0; x < 10; ++x) straight.push_back(cells.PosToIndex(x, 3));
    EXPECT_THAT(AStarHelp::Instance().FilterAStarPath(straight),
                ElementsAre(straight[0], straight[4], straight[8], straight[9]));

    // A right-angle turn is kept; a gentle one (under 20 degrees seen from the anchor) is not.
    std::vector<int> bend;
    for (Vector3Int p : {Vector3Int{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}) bend.push_back(cells.PosToIndex(p.x, p.y));
    EXPECT_THAT(AStarHelp::Instance().FilterAStarPath(bend), ElementsAre(bend[0], bend[2], bend[6], bend[7]));
    std::vector<int> gentle;
    for (Vector3Int p : {Vector3Int{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}) gentle.push_back(cells.PosToIndex(p.x, p.y));
    EXPECT_THAT(AStarHelp::Instance().FilterAStarPath(gentle), ElementsAre(gentle[0], gentle[4], gentle[5], gentle[6]));

    EXPECT_TRUE(AStarHelp::Instance().FilterAStarPath({}).empty());
    EXPECT_THAT(AStarHelp::Instance().FilterAStarPath({7}), ElementsAre(7));
    EXPECT_THAT(AStarHelp::Instance().FilterAStarPath({7, 8}), ElementsAre(7, 8));
}

TEST_F(AStarTest, StuckCellsAndAngles) {
    CellHandler& cells = InitDrawn({
        ".....",
        ".###.",
        ".#.#.",
        ".###.",
        ".....",
    });
    AStarHelp& help = AStarHelp::Instance();
    EXPECT_TRUE(help.BOnStuck(cells.PosToIndex(2, 2)));
    EXPECT_FALSE(help.BOnStuck(cells.PosToIndex(4, 4)));
    EXPECT_FLOAT_EQ(help.VectorAngle({1, 0, 0}, {0, 1, 0}), -90.0f);
    EXPECT_FLOAT_EQ(help.VectorAngle({0, 1, 0}, {1, 0, 0}), 90.0f);
    AStarNode a(0), b(cells.PosToIndex(2, 1));
    EXPECT_FLOAT_EQ(help.GetCostBetween2Node(&a, &b), std::sqrt(5.0f));
}

TEST_F(AStarTest, FirstOnScreenIgnoresTheLastCell) {
    MakeLayout(GridLayout::CellSwizzle::XZY);
    CellHandler& cells = InitGrid(100, 10);
    auto* camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographic = true;
    camera->orthographicSize = 5;  // sees x in about [-8.9, 8.9] around its own x
    camera->GetTransform()->SetPosition({90, 20, 5});
    camera->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));
    std::vector<int> path{cells.PosToIndex(10, 5), cells.PosToIndex(40, 5), cells.PosToIndex(90, 5)};
    EXPECT_EQ(astar.GetFirstInScreen(path), -1);
    path.insert(path.begin() + 2, cells.PosToIndex(85, 5));
    EXPECT_EQ(astar.GetFirstInScreen(path), 2);
    EXPECT_EQ(astar.GetFirstInScreen({}), -1);
}

TEST_F(AStarTest, GetPlayerFindsBySceneObjectName) {
    SceneObject* role = SceneObject::Create("Role");
    EXPECT_EQ(astar.GetPlayer("Role"), role);
    EXPECT_EQ(astar.GetPlayer("Nobody"), nullptr);
}

// ---- properties on generated grids

// True when `next` is one of the 8 cells around `prev` by index arithmetic (rows wrap at the
// edges), without a diagonal past an unusable cell; the goal may be blocked.
::testing::AssertionResult LegalStep(const CellHandler& cells, int prev, int next, int goal, bool checkCorner) {
    const int w = cells.width();
    const int d = next - prev;
    int dr = 0, dc = 0;
    bool found = false;
    for (int r = -1; r <= 1 && !found; ++r)
        for (int c = -1; c <= 1 && !found; ++c)
            if ((r || c) && d == r * w + c) dr = r, dc = c, found = true;
    if (!found) return ::testing::AssertionFailure() << prev << " -> " << next << " is not a neighbour step";
    if (next != goal && !cells.CheckCellCanUse(next))
        return ::testing::AssertionFailure() << "steps onto unusable cell " << next;
    if (checkCorner && dr && dc && (!cells.CheckCellCanUse(prev + dr * w) || !cells.CheckCellCanUse(prev + dc)))
        return ::testing::AssertionFailure() << prev << " -> " << next << " cuts a corner";
    return ::testing::AssertionSuccess();
}

// Whether any path exists from `from` to `to` under the same neighbour rule (breadth first,
// unbounded).
bool Reachable(const CellHandler& cells, int from, int to) {
    std::vector<char> seen(static_cast<std::size_t>(cells.width() * cells.height()), 0);
    std::deque<int> queue{from};
    seen[static_cast<std::size_t>(from)] = 1;
    while (!queue.empty()) {
        const int n = queue.front();
        queue.pop_front();
        if (n == to) return true;
        cells.IndexToStruct(n).ForEachAround(cells, 3, to, [&](int k) {
            if (k >= 0 && k < static_cast<int>(seen.size()) && !seen[static_cast<std::size_t>(k)]) {
                seen[static_cast<std::size_t>(k)] = 1;
                queue.push_back(k);
            }
        });
    }
    return false;
}

TEST_F(AStarTest, PathsOnRandomGridsAreLegalAndNullMeansNoneWithinBounds) {
    int found = 0, bounded = 0, none = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        const float density = 0.1f + 0.05f * static_cast<float>(seed % 6);
        CellHandler& cells = InitRandom(96, 72, density, seed);
        RandomGenerator rng(seed * 7919);
        for (int pair = 0; pair < 60; ++pair) {
            const int start = rng.Range(0, 96 * 72), end = rng.Range(0, 96 * 72);
            if (!cells.CheckCellCanUse(start)) continue;  // walkers stand on free cells
            const bool part = pair % 4 == 3;
            auto path = Find(start, end, part);
            AStarHelp& help = AStarHelp::Instance();
            if (!path) {
                const bool hitBound = help.GetCloseLength() >= AStarHelp::kMaxCloseCount - 1 || help.GetOpenLength() > 0;
                if (hitBound) ++bounded;
                else {
                    ++none;
                    // Searched in the search's own direction: the goal admission makes the
                    // neighbour rule one-sided at the two ends.
                    EXPECT_FALSE(part ? Reachable(cells, start, end) : Reachable(cells, end, start))
                        << "seed " << seed << ": " << start << " -> " << end;
                }
                continue;
            }
            ++found;
            ASSERT_FALSE(path->empty());
            EXPECT_EQ(path->front(), start);
            if (!part || help.GetCloseLength() < AStarHelp::kMaxCloseCount - 1) {
                EXPECT_EQ(path->back(), end);
            }
            // The search's goal (the end with partial paths, else the start, as the search
            // runs backwards) is admitted as a neighbour unconditionally, corner or not: the
            // step touching it is only checked for being a neighbour step.
            const int searchGoal = part ? end : start;
            for (std::size_t i = 1; i < path->size(); ++i) {
                const int a = (*path)[i - 1], b = (*path)[i];
                const bool touchesGoal = a == searchGoal || b == searchGoal;
                EXPECT_TRUE(LegalStep(cells, a, b, end, !touchesGoal)) << "seed " << seed;
            }
            // No cell twice.
            std::vector<int> sorted = *path;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        }
    }
    // The generator covers all three outcomes.
    EXPECT_GT(found, 100);
    EXPECT_GT(none, 0);
    EXPECT_GT(bounded, 0);
    RecordProperty("found", found), RecordProperty("bounded", bounded), RecordProperty("none", none);
}

}  // namespace
}  // namespace GridMapTest
