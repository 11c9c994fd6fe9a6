// Walkers frame by frame: positions along a known path at a known speed, the walk animation's
// parameter, the speed factor from the script, a role's blocked cell, a blocked cell ahead
// ending the walk with 10013, a stuck role sending 10024, the random walk after 15 s, the
// off-screen skip, and runs refused while busy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/lua/lua.h"
#include "framework/gridmap/astar.h"
#include "tests/framework/gridmap/walker_fixture.h"

using namespace GridMapTest;
using ::testing::ElementsAre;

namespace {

class Walking : public WalkerFixture {};

// The thinned path from (1,1) to (4,1) is (1,1) (3,1) (4,1): 2 units, then 1.
TEST_F(Walking, CornerByCornerAtFourUnitsASecond) {
    walker->bRole = true;
    Runtime::Step();  // Start: the role blocks its cell
    CellHandler& cells = CellHandler::Instance();
    const int a = cells.PosToIndex(1, 1), b = cells.PosToIndex(4, 1);
    EXPECT_TRUE(cells.GetCellBlock(a));
    std::vector<std::string> started, finished;
    walker->SetMoveOverEvent([&](bool ok) { started.push_back(fmt::format("{}@{}", ok, Time::FrameCount())); });
    walker->SetFinishWalk([&] { finished.push_back(fmt::format("{}@{}", Where(), Time::FrameCount())); });
    walker->AStarRun(Vector3Int{4, 1, 0}, false);
    EXPECT_THAT(started, ElementsAre("true@1"));
    std::vector<std::string> xs;
    for (int f = 0; f < 14; ++f) {
        Runtime::Step();
        xs.push_back(fmt::format("{:g}{}", Pos().x, animator->GetBool("isWalking") ? "w" : ""));
        if (f == 5) {
            EXPECT_TRUE(cells.GetCellBlock(a) && !cells.GetCellBlock(b)) << "the start stays blocked while walking";
        }
    }
    // Arrival is judged before the step: each segment completes one frame after its end.
    EXPECT_THAT(xs, ElementsAre("1.25w", "1.5w", "1.75w", "2w", "2.25w", "2.5w", "2.75w", "3w", "3w", "3.25w", "3.5w", "3.75w", "4w", "4"));
    EXPECT_THAT(finished, ElementsAre("(4,1)@15"));
    EXPECT_FALSE(cells.GetCellBlock(a));
    EXPECT_TRUE(cells.GetCellBlock(b));
    Runtime::Step();
    EXPECT_THAT(events.lines, ElementsAre("10013 HeroRoot@16"));
    EXPECT_EQ(animator->CurrentStateName(), "idle");
}

TEST_F(Walking, TheScriptsSpeedFactorHoldsForTheRun) {
    Engine::LuaEnv env;
    walker->SetBagOverflowDownSpeedPercent(env.DoString("return function() return 0.5 end", "speed").at(0).As<Engine::LuaFunction>());
    Runtime::Step();
    walker->AStarRun(Vector3Int{4, 1, 0}, false);
    EXPECT_FLOAT_EQ(walker->GetSpeedPercent(), 2);
    Runtime::RunFrames(4);
    EXPECT_FLOAT_EQ(Pos().x, 1.5f);  // 0.125 a frame
}

TEST_F(Walking, ABlockedCellAheadEndsTheWalkBeforeIt) {
    walker->bRole = true;
    Runtime::Step();
    walker->AStarRun(Vector3Int{4, 1, 0}, false);
    Runtime::RunFrames(4);
    CellHandler::Instance().SetCellBlock(CellHandler::Instance().PosToIndex(4, 1), true);
    Runtime::RunFrames(8);  // to (3,1), where the next corner is found blocked
    EXPECT_EQ(Where(), "(3,1)");
    EXPECT_FALSE(walker->bStartMove);
    EXPECT_FALSE(walker->bForbiddenMove);
    Runtime::RunFrames(3);
    EXPECT_EQ(Where(), "(3,1)");
    EXPECT_THAT(events.lines, ElementsAre("10013 HeroRoot@11"));  // the event arrives a frame later
}

TEST_F(Walking, AStuckRoleSendsItsEventAndReportsNoWalk) {
    walker->bRole = true;
    Place({5, 5, 0});
    Runtime::Step();
    CellHandler& cells = CellHandler::Instance();
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) cells.SetCellBlock(cells.PosToIndex(5 + dx, 5 + dy), true);
    std::vector<bool> started;
    walker->SetMoveOverEvent([&](bool ok) { started.push_back(ok); });
    walker->AStarRun(Vector3Int{8, 8, 0}, false);
    Runtime::Step();
    EXPECT_THAT(started, ElementsAre(false));
    EXPECT_THAT(events.lines, ElementsAre("10024 HeroRoot@2"));
    EXPECT_EQ(Where(), "(5,5)");
}

TEST_F(Walking, AnIdleWalkerWandersAfterFifteenSeconds) {
    walker->bCanRandomRun = true;
    Runtime::RunFrames(239);
    EXPECT_FALSE(walker->bStartMove);
    Runtime::Step();  // 15 s
    EXPECT_TRUE(walker->bStartMove);
    EXPECT_TRUE(animator->GetBool("isWalking"));
    Runtime::RunUntil([&] { return !walker->bStartMove; }, 400);
    EXPECT_FALSE(animator->GetBool("isWalking"));  // its finish stops the animation
    EXPECT_NE(Where(), "(1,1)");
}

TEST_F(Walking, LongPathsOutOfViewAreSkippedShortOnesWalked) {
    InitGrid(200, 3);
    camera->GetTransform()->SetPosition({-500, 20, -500});  // nothing of the map in view
    Runtime::Step();
    std::vector<std::string> finished;
    walker->SetFinishWalk([&] { finished.push_back(Where()); });
    walker->AStarRun(Vector3Int{120, 1, 0}, false);  // 119 cells
    EXPECT_THAT(finished, ElementsAre("(1,1)"));     // ended at once, nowhere walked
    EXPECT_FALSE(walker->bStartMove);
    walker->AStarRun(Vector3Int{50, 1, 0}, false);
    EXPECT_TRUE(walker->bStartMove);
    Runtime::RunFrames(4);
    EXPECT_EQ(Where(), "(2,1)");
}

TEST_F(Walking, AWalkerLeftOffScreenWalksBackIntoView) {
    InitGrid(40, 10);
    camera->GetTransform()->SetPosition({25, 20, 5});  // sees x from about 14 to 36
    walker->bMoveScreenMid = true;
    Runtime::Step();
    walker->StartOutScreenMoveToMid();
    EXPECT_TRUE(walker->bOnMoveScreen);
    EXPECT_FLOAT_EQ(walker->GetSpeedPercent(), 4.8f);
    Runtime::Step();
    // The part of the path out of view is skipped: the walk starts at its first cell in view.
    EXPECT_GE(Pos().x, 13.5f);
    Runtime::RunUntil([&] { return !walker->bStartMove; }, 400);
    EXPECT_FALSE(walker->bOnMoveScreen);
    EXPECT_FLOAT_EQ(walker->defaultSpeed, 4);
    const Vector3 screen = camera->WorldToScreenPoint(Pos());  // a random free cell near the middle
    EXPECT_TRUE(screen.x >= 0 && screen.x <= Screen::width && screen.y >= 0 && screen.y <= Screen::height) << Where();
    // In view now: nothing more happens.
    walker->StartOutScreenMoveToMid();
    EXPECT_FALSE(walker->bStartMove);
}

TEST_F(Walking, ABusyWalkerRefusesRuns) {
    Runtime::Step();
    walker->PlayAttack(true);
    EXPECT_TRUE(walker->bOperate);
    bool told = false;
    walker->SetMoveOverEvent([&](bool) { told = true; });  // ignored while busy
    walker->AStarRun(Vector3Int{4, 1, 0}, false);
    Runtime::RunFrames(3);
    EXPECT_FALSE(told);
    EXPECT_EQ(Where(), "(1,1)");
    EXPECT_TRUE(animator->GetBool("isAttacking"));
    walker->PlayAttack(false);
    walker->AStarRun(Vector3Int{4, 1, 0}, false);
    EXPECT_TRUE(walker->bStartMove);
}

}  // namespace
