// The grid and the path finder as scripts use them.
#include <gtest/gtest.h>

#include "engine/lua/lua.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "framework/gridmap/astar.h"
#include "framework/gridmap/gridmap_lua.h"
#include "gridmap_fixture.h"

namespace GridMapTest {
namespace {

// Adds a Lua environment to the grid fixture. The scripts and the C++ checks reach the same
// CellHandler singleton, so either side can set up state that the other one reads.
class GridMapLuaTest : public GridMapFixture {
protected:
    // The order matters: the base resets the runtime and the singletons first, and the classes are
    // registered before the environment is built.
    void SetUp() override {
        GridMapFixture::SetUp();
        RegisterLuaClasses();
        env = std::make_unique<LuaEnv>();
    }
    // The environment goes first, so that whatever the scripts still hold is released while the
    // runtime and the singletons exist.
    void TearDown() override {
        env.reset();
        GridMapFixture::TearDown();
    }
    // Gives the chunk's first return value, or an empty LuaValue when it returns nothing. A script
    // error leaves here as a LuaError, so a failed assert inside a script also fails the test.
    LuaValue Run(const std::string& code) {
        auto r = env->DoString(code);
        return r.empty() ? LuaValue() : r[0];
    }
    std::unique_ptr<LuaEnv> env;
};

// Ten by eight cells centred on the origin start at (-5, -4), so cell (2, 0) has index (2 + 5) +
// (0 + 4) * 10 = 47. World x 1.99995 lies just below a cell border and is expected to snap up to
// 2, where a plain floor would give 1. Blocked cell 45 is absent from the table around 47, while
// 47 itself is present although it is blocked too.
TEST_F(GridMapLuaTest, ScriptsSetUpTheGridAndBlockCells) {
    const auto result = Run(R"(
        local map = CS.Engine.SceneObject("Map")
        local grid = map:AddComponent(typeof(CS.Engine.GridLayout))
        grid.cellSwizzle = CS.Engine.CellSwizzle.XZY
        local cells = CS.Game.GridMapSystem.CellHandler.Instance
        cells:Init(10, 8, grid, CS.Engine.Vector3(0, 0, 0))
        assert(cells.IsInit and cells.width == 10 and cells.height == 8)
        assert(cells.position.x == -5 and cells.position.y == -4)
        local p = cells:WorldToGridMap(CS.Engine.Vector3(1.99995, 0, 0.5))
        assert(p.x == 2 and p.y == 0, tostring(p))
        cells:SetCellBlock(p, true)
        cells:SetCellBlock(0, 0, true)
        cells:SetCellBlock(3, true)
        assert(cells:IsCellBlocked(p) and cells:IsCellBlocked(0, 0) and cells:GetCellBlock(3))
        assert(not cells:IsCellBlocked(50, 50) and not cells:CheckCellCanUse(-1))
        local s = cells:IndexToStruct(cells:PosToIndex(2, 0))
        assert(s.nRow == 4 and s.nColumn == 7 and s.nCellIndex == 47)
        local around = s:GetAroundStruct(3, 47)
        assert(around[47] == 47 and around[46] == 46 and around[45] == nil)
        return #s:GetAroundCellIndex(1)
    )");
    EXPECT_EQ(result.As<int>(), 12);
    // Read from C++: the script blocked cell (0, 0), which is index 5 + 4 * 10 = 45.
    EXPECT_TRUE(CellHandler::Instance().GetCellBlock(45));
}

// Columns 4 and 7 are walls, so cell (6, 0) is enclosed and the script gets nil for it. From 0 to
// 3 the path has four cells but length 3, as it counts steps. The last call passes true and gets
// three points from (0, 0) to (2, 2), which takes diagonal steps; straight ones would need five.
TEST_F(GridMapLuaTest, ScriptsFindPathsAndGetNilWithoutOne) {
    MakeLayout();
    CellHandler& cells = InitGrid(8, 8);
    for (int y = 0; y < 8; ++y) {
        cells.SetCellBlock(4, y, true);
        // Indices run on from row to row: (7, 0) is 7 and (0, 1) is 8, so neighbours taken by
        // index alone would join the two edges.
        cells.SetCellBlock(7, y, true);  // the row wrap at the edges would lead round
    }
    const auto result = Run(R"(
        local astar = CS.Game.GridMapSystem.AstarMgr.Instance
        local path = astar:GetAStarPathBetween2CellIndex(0, 3, false)
        assert(#path == 4 and path[1] == 0 and path[4] == 3)
        assert(astar:GetPathAllLenght(path) == 3)
        assert(astar:GetAStarPathBetween2GirdPos(CS.Engine.Vector3Int(0, 0, 0), CS.Engine.Vector3Int(6, 0, 0), false) == nil)
        local world = astar:GetAStarPathBetween2WorldPos(CS.Engine.Vector3(0.5, 0.5, 0), CS.Engine.Vector3(2.5, 2.5, 0), true)
        return #world
    )");
    EXPECT_EQ(result.As<int>(), 3);
}

// With XZY cells the grid lies on the ground, and the middle of the 1280 x 720 screen looks down
// at cell (0, 0). An orthographic size of 5 shows z from -5 to 5, so (-9, -9) is out of view and
// (1, 1) is the first visible cell. The expected 1 is its zero-based place in the path, although
// the Lua table counts from 1.
TEST_F(GridMapLuaTest, ScriptsReachTheMainCameraAndScreenPoints) {
    MakeLayout(GridLayout::CellSwizzle::XZY);
    InitGrid(20, 20, {-10, -10, 0});
    auto* camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographic = true;
    camera->GetTransform()->SetPosition({0, 10, 0});
    camera->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));
    const auto result = Run(R"(
        local cam = CS.Engine.Camera.Main
        assert(cam.orthographic and cam.orthographicSize == 5)
        local ray = cam:ScreenPointToRay(CS.Engine.Vector3(640, 360, 0))
        assert(math.abs(ray.direction.y + 1) < 1e-5)
        local cells = CS.Game.GridMapSystem.CellHandler.Instance
        local g = cells:ScreenToGridMap(CS.Engine.Vector3(640, 360, 0))
        assert(g.x == 0 and g.y == 0, tostring(g))
        local astar = CS.Game.GridMapSystem.AstarMgr.Instance
        local path = { cells:PosToIndex(-9, -9), cells:PosToIndex(1, 1), cells:PosToIndex(2, 2) }
        return astar:GetFirstInScreen(path)
    )");
    EXPECT_EQ(result.As<int>(), 1);
    // Destroyed at once, not at the end of a frame, because the next script runs without a frame
    // in between and must already see nil.
    Object::DestroyImmediate(camera->GetSceneObject());
    EXPECT_TRUE(Run("return CS.Engine.Camera.Main == nil").As<bool>());
}

TEST_F(GridMapLuaTest, AnnotationsDescribeTheScriptFacingClasses) {
    const std::string cells = Lua::AnnotationsFor("Game.GridMapSystem.CellHandler");
    EXPECT_NE(cells.find("SetCellBlock"), std::string::npos);
    const std::string around = Lua::AnnotationsFor("Game.GridMapSystem.StructIndexToRowAndColumn");
    EXPECT_NE(around.find("table<integer, integer>"), std::string::npos) << around;
    EXPECT_NE(Lua::AnnotationsFor("Game.GridMapSystem.AstarMgr").find("GetAStarPathBetween2CellIndex"), std::string::npos);
}

// The grid is initialised first, so the only thing wrong with the call is its argument. The error
// text has to name the method, so that a script author can find the call.
TEST_F(GridMapLuaTest, WrongArgumentsAreLuaErrors) {
    InitGrid(4, 4);
    try {
        Run("CS.Game.GridMapSystem.CellHandler.Instance:SetCellBlock('a', true)");
        // Reached only when no error was thrown. FAIL records a failure and returns instead of
        // throwing, so the catch below can't swallow it.
        FAIL() << "no error";
    } catch (const LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("SetCellBlock"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace GridMapTest
