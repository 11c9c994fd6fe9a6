// Map input and walk-ups: a tap on a map object logs its hit line (a double tap three times),
// a tap on the ground nothing; a walker walks up to an object and turns to face it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/physics/collider.h"
#include "framework/gridmap/map_input_system.h"
#include "framework/gridmap/object_base.h"
#include "framework/gridmap/object_walk_up.h"
#include "tests/framework/gridmap/walker_fixture.h"

using namespace GridMapTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Puts a 2 x 2 house on cells (6, 1) to (7, 2) of the walker's world and records each hit line
// together with the frame it was logged in, so the tests can check when a tap is reported as well
// as what it hit.
class MapInput : public WalkerFixture {
protected:
    void SetUp() override {
        WalkerFixture::SetUp();
        Screen::dpi = 200;
        house = SceneObject::Create("House");
        // The footprint is filled in before the ObjectBase is added, and type and id are set
        // before Init. Both of them show up in the hit line as Building_1001.
        auto* group = house->AddComponent<GridGroupData>();
        group->gridSize = {2, 2};
        group->position = {6, 1, 0};
        houseBase = house->AddComponent<ObjectBase>();
        houseBase->type = ObjectType::Building;
        houseBase->id = 1001;
        houseBase->Init(false);
        house->AddComponent<BoxCollider>();
        camera->GetSceneObject()->AddComponent<InputSystem>();
        token = Debug::AddLogListener([this](const std::string& m, const std::string&, LogType) {
            // rfind with position 0 matches only at the start, so other log lines are ignored.
            if (m.rfind("Hit target", 0) == 0) hits.push_back(fmt::format("{}@{}", m, Time::FrameCount() - base));
        });
    }
    // The listener captures this fixture, so it has to be removed before the fixture goes away.
    void TearDown() override {
        Debug::RemoveLogListener(token);
        WalkerFixture::TearDown();
    }
    // Tap i goes down on frame 1 + 2i and up on frame 2 + 2i, so two taps use frames 1 to 4. The
    // run lasts six frames beyond the last release, which leaves time for late reports and keeps
    // the next call's taps apart from these.
    void Taps(Vector3 world, int count) {
        const Vector3 p = camera->WorldToScreenPoint(world);
        std::string script;
        for (int i = 0; i < count; ++i)
            script += fmt::format(R"({{"frame": {}, "kind": "touch-down", "pos": [{}, {}]}})", 1 + 2 * i, p.x, p.y) + "\n" +
                      fmt::format(R"({{"frame": {}, "kind": "touch-up", "pos": [{}, {}]}})", 2 + 2 * i, p.x, p.y) + "\n";
        Input::Play(InputScript::Parse(script, "taps.jsonl"));
        // Taken right after Play and before any frame runs, so recorded frames use the same count
        // as the script.
        base = Time::FrameCount();
        Runtime::RunFrames(2 * count + 6);
    }

    SceneObject* house = nullptr;
    ObjectBase* houseBase = nullptr;
    std::vector<std::string> hits;
    int token = 0;
    int64_t base = 0;  // frames of the current taps count from here
};

// A hit is reported on the release: frame 2 for the first tap and frame 4 for the second, where
// the double tap adds another line in the same frame.
TEST_F(MapInput, TapsOnAnObjectLogItsHitLine) {
    Taps(house->GetTransform()->Position(), 1);
    EXPECT_THAT(hits, ElementsAre("Hit target: Building_1001@2"));
    hits.clear();
    Taps(house->GetTransform()->Position(), 2);  // once per tap, once for the double tap
    EXPECT_THAT(hits, ElementsAre("Hit target: Building_1001@2", "Hit target: Building_1001@4", "Hit target: Building_1001@4"));
    hits.clear();
    Taps({2, 0, 8}, 1);
    EXPECT_THAT(hits, IsEmpty());
}

// The walker stops at (5, 2), the cell just left of the footprint. The callbacks must come in this
// order, start before arrival, and the wait ends early once both have been called.
TEST_F(MapInput, AWalkerWalksUpToAnObjectAndFacesIt) {
    Runtime::Step();
    std::vector<std::string> told;
    AStarRun(*houseBase, walkerObject, [&](bool ok) { told.push_back(ok ? "started" : "no way"); },
             [&] { told.push_back("arrived " + Where()); });
    Runtime::RunUntil([&] { return told.size() == 2; }, 200);
    ASSERT_THAT(told, ElementsAre("started", "arrived (5,2)"));
    // Turned toward the house's centre: along +x.
    const Vector3 forward = model->GetTransform()->Forward();
    // Not exactly 1, since the house's centre isn't level with the cell's: it lies 1.5 cells along
    // x and -0.5 along z from the middle of (5, 2), which gives about 0.95.
    EXPECT_GT(forward.x, 0.8f);
    EXPECT_TRUE(CheckHaveAstarPathForObj(*houseBase, {1, 0, 1}));
}

// The loop blocks the ring of 16 - 4 = 12 cells, corners included, so no cell next to the house is
// left to stand on. The start callback gets false, the arrival callback is not called and the
// walker stays where it was.
TEST_F(MapInput, AWalkUpWithNoFreeCellReportsFalse) {
    Runtime::Step();
    CellHandler& cells = CellHandler::Instance();
    for (int x = 5; x <= 8; ++x)  // every cell around the house's footprint (6..7 x 1..2)
        for (int z = 0; z <= 3; ++z)
            if (x == 5 || x == 8 || z == 0 || z == 3) cells.SetCellBlock(cells.PosToIndex(x, z), true);
    std::vector<std::string> told;
    AStarRun(*houseBase, walkerObject, [&](bool ok) { told.push_back(ok ? "started" : "no way"); }, [&] { told.push_back("arrived"); });
    Runtime::RunFrames(3);
    EXPECT_THAT(told, ElementsAre("no way"));
    EXPECT_FALSE(CheckHaveAstarPathForObj(*houseBase, {1, 0, 1}));
    EXPECT_EQ(Where(), "(1,1)");
}

}  // namespace
