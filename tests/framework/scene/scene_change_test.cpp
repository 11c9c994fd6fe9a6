// Scene changes frame by frame on a real package: the loading screen, the scene's bundle and
// scene, the map, the UI framework switch, the preloading domain and the callback.
#include <gmock/gmock.h>

#include "engine/core/scene_object.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/lua/lua_manager.h"
#include "framework/scene/game_scene_manager.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_base.h"
#include "framework/ui/loading_ui_context.h"
#include "framework/ui/ui_manager.h"
#include "tests/support/packed_game.h"

namespace VelmoraTest {
namespace {

using Game::SceneSystem::GameSceneManager;
using Game::GridMapSystem::GridMapManager;
using Game::UISystem::UIContextState;
using Game::UISystem::UIManager;

// Packs a tiny game with two scenes, each with its own bundle, ground object and map size, so a
// test can tell by object name which scene is loaded. FarmHud belongs to the Farm framework and
// shows whether the UI switch took place.
class SceneChangeTest : public PackedGameTest {
protected:
    void SetUp() override {
        PackedGameTest::SetUp();
        // The package must be complete before Boot, which starts the game from it. Each scene has
        // a map data file of the same name in the gridmap bundle.
        Pack({
            {"lua/Game.lua", "require('UIConfig')\nGame = {}\nfunction Game.Start() end\n"},
            {"lua/UIConfig.lua", "UIConfig = { Contexts = {'Loading', 'FarmHud'}, Frameworks = { Login = {}, Farm = {'FarmHud'} } }\n"
                                 "ModelConfig = {}\n"},
            LoadingWithViews(),
            {"lua/FarmHud.lua", "local c = CS.Game.UISystem.LuaUIContext('FarmHud')\nc:ConnectLua({})\nreturn c\n"},
            {"bundles/farm/Farm.scene.json", R"({"objects": [{"name": "FarmGround"}, {"name": "FarmMap", "components": [
                {"type": "Engine.GridLayout"}, {"type": "Game.GridMapSystem.MapBase", "fields": {"width": 8, "height": 6}}]}]})"},
            {"bundles/town/Town.scene.json", R"({"objects": [{"name": "TownSquare"}, {"name": "TownMap", "components": [
                {"type": "Engine.GridLayout"}, {"type": "Game.GridMapSystem.MapBase", "fields": {"width": 4, "height": 4}}]}]})"},
            {"bundles/gridmap/bundle.json", R"({"name": "gridmap"})"},
            {"bundles/gridmap/Farm.json", R"({"objectDatas": [], "fogDatas": []})"},
            {"bundles/gridmap/Town.json", R"({"objectDatas": [], "fogDatas": []})"},
        });
        Boot();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a game
        // that booted with errors.
        ASSERT_THAT(m_errors, ::testing::IsEmpty());
    }
    // Dereferences the context unchecked, so FarmHud has to be registered before this is called.
    static UIContextState Hud() { return UIManager::Instance().FindContext("FarmHud")->mState(); }
    // A count rather than a flag: overlapping changes each show the screen, and it returns to 0
    // once each has hidden it.
    static int Loading() { return UIManager::Instance().loadingContext()->LoadingCount(); }
    static bool Changing() { return GameSceneManager::Instance().mIsChangingScene(); }

    // The map the change built, if it is loaded.
    static std::string LoadedMap() {
        // An empty name covers both no map at all and a map that is still loading.
        auto* map = GridMapManager::Instance().GetCurMap();
        return map && map->IsLoaded() ? map->GetSceneObject()->GetName() : "";
    }
};

TEST_F(SceneChangeTest, ChangesFrameByFrameAndCallsBackLast) {
    const int64_t start = Engine::Time::FrameCount();
    // Stays at -1 until the callback runs, which lets the wait below tell "not called" from any
    // real frame number.
    int64_t calledAt = -1;
    bool changingAtCallback = true;
    int loadingAtCallback = -1;
    std::string mapAtCallback;
    // The state is copied inside the callback because the point is what a caller sees at that
    // moment, not after further frames. The bundle is passed as "Farm" although its visitor
    // reports "farm", so case does not matter here.
    GameSceneManager::Instance().ChangeGameScene("Farm", "Farm", "Farm", true, [&] {
        calledAt = Engine::Time::FrameCount();
        changingAtCallback = Changing();
        loadingAtCallback = Loading();
        mapAtCallback = LoadedMap();
    });
    // Flag and loading screen are both up as soon as the call returns, before a frame has run.
    EXPECT_TRUE(Changing());
    EXPECT_EQ(Loading(), 1);
    // The limit of 40 turns a change that never ends into a failed assertion instead of an endless
    // loop.
    Engine::Runtime::RunUntil([&] { return calledAt >= 0; }, 40);
    ASSERT_GE(calledAt, 0);

    // The bundle opens in the next frame, the scene replaces the old one at that frame's end, the
    // map loads from its file, then the framework switch and its two frames.
    EXPECT_EQ(mapAtCallback, "FarmMap");
    EXPECT_EQ(calledAt, start + 7);
    // The flag has fallen and the screen is hidden before the callback runs, so a callback may
    // look at both.
    EXPECT_FALSE(changingAtCallback);
    EXPECT_EQ(loadingAtCallback, 0);
    EXPECT_EQ(Hud(), UIContextState::STATE_AWAKED);
    EXPECT_NE(Engine::SceneObject::Find("FarmGround"), nullptr);
    EXPECT_NE(Engine::SceneObject::Find("GameRoot"), nullptr);  // the root survives the change
    ASSERT_TRUE(GameSceneManager::Instance().currentSceneAssetBundleVisitor());
    EXPECT_EQ(GameSceneManager::Instance().currentSceneAssetBundleVisitor()->AssetBundleName(), "farm");
    EXPECT_THAT(m_errors, ::testing::IsEmpty());

    // The next change gives the farm's bundle visitor back.
    std::weak_ptr farm = GameSceneManager::Instance().currentSceneAssetBundleVisitor();
    bool town = false;
    // The scene is Town but the UI framework stays Farm: the two are chosen separately. The bundle
    // name in capitals still finds the town bundle.
    GameSceneManager::Instance().ChangeGameScene("Town", "TOWN", "Farm", true, [&] { town = true; });
    Engine::Runtime::RunUntil([&] { return town; }, 40);
    ASSERT_TRUE(town);
    // The test holds just a weak pointer, since a shared one would itself keep the visitor alive.
    // Expiry shows that nothing else holds it once the second change is over.
    EXPECT_TRUE(farm.expired());
    EXPECT_EQ(Engine::SceneObject::Find("FarmGround"), nullptr);
    EXPECT_NE(Engine::SceneObject::Find("TownSquare"), nullptr);
    EXPECT_EQ(LoadedMap(), "TownMap");
}

TEST_F(SceneChangeTest, TwoChangesAtOnceBothRunAndTheFlagFallsWhenTheLastEnds) {
    std::vector<std::string> arrived;
    GameSceneManager::Instance().ChangeGameScene("Farm", "farm", "Farm", true, [&] {
        arrived.push_back("Farm");
        EXPECT_TRUE(Changing());  // the town's change still runs
    });
    // One frame puts the first change under way before the second is requested.
    Frames(1);
    GameSceneManager::Instance().ChangeGameScene("Town", "town", "Farm", true, [&] {
        arrived.push_back("Town");
        EXPECT_FALSE(Changing());
    });
    Engine::Runtime::RunUntil([&] { return arrived.size() == 2; }, 40);
    // The changes finish in the order they were asked for, and the later scene is the one left
    // standing.
    EXPECT_EQ(arrived, (std::vector<std::string>{"Farm", "Town"}));
    EXPECT_FALSE(Changing());
    EXPECT_EQ(Loading(), 0);  // each change hid the screen it showed
    EXPECT_NE(Engine::SceneObject::Find("TownSquare"), nullptr);
}

TEST_F(SceneChangeTest, WithoutCloseLoadingTheScreenStaysUpForTheScriptToHide) {
    auto& lua = *GameFramework::LuaRuntimeSystem::LuaManager::Instance();
    // Changing is read right after the call, while the change is still running. Arrived is
    // assigned in the callback and is true only if the flag had already fallen by then.
    lua.SafeDoString(R"(
        local M = CS.Game.SceneSystem.GameSceneManager.Instance
        M:ChangeGameScene("Farm", "farm", "Farm", false, function() Arrived = not M.mIsChangingScene end)
        Changing = M.mIsChangingScene
    )");
    auto g = lua.GetLuaEnv()->Global();
    EXPECT_TRUE(g.Get<bool>("Changing"));
    // Waits for Arrived to be set at all, not to be true, so a wrong value ends the wait and fails
    // the next check.
    Engine::Runtime::RunUntil([&] { return !g.Get<Engine::LuaValue>("Arrived").IsNil(); }, 40);
    EXPECT_TRUE(g.Get<bool>("Arrived"));
    EXPECT_EQ(Loading(), 1);
    // Extra frames make sure that nothing hides the screen late, after the callback.
    Frames(3);
    EXPECT_EQ(Loading(), 1);
    lua.SafeDoString("CS.Game.UISystem.UIManager.Instance:HideLoading()");
    EXPECT_EQ(Loading(), 0);
}

TEST_F(SceneChangeTest, AChangeThatCannotLoadSaysWhyAndGivesTheScreenBack) {
    struct Case {
        const char* scene;
        const char* bundle;
        const char* error;
    };
    // The two cases fail at different steps: the first has no such bundle, while the second opens
    // the farm bundle and finds no scene of that name in it. The first pattern stops before the
    // reason, leaving its wording open.
    const Case cases[] = {
        {"Farm", "nowhere", "Scene change to Farm failed: "},
        {"Nowhere", "farm", "Scene change to Nowhere failed: the scene Nowhere could not be loaded"},
    };
    for (const auto& c : cases) {
        m_errors.clear();
        bool called = false;
        GameSceneManager::Instance().ChangeGameScene(c.scene, c.bundle, "Farm", false, [&] { called = true; });
        // Waits on the flag, because a failed change does not call back.
        Engine::Runtime::RunUntil([&] { return !Changing(); }, 20);
        EXPECT_FALSE(Changing()) << c.scene;
        EXPECT_FALSE(called);
        // The change was asked not to close the loading screen, yet a failure takes it down
        // anyway; otherwise it would stay up with no callback to hide it.
        EXPECT_EQ(Loading(), 0);
        // Contains allows other errors to be logged alongside the one from the scene change.
        EXPECT_THAT(m_errors, ::testing::Contains(::testing::StartsWith(c.error)));
        EXPECT_EQ(GridMapManager::Instance().GetCurMap(), nullptr);
        EXPECT_EQ(Engine::SceneObject::Find("FarmGround"), nullptr);
        EXPECT_NE(Engine::SceneObject::Find("UICamera"), nullptr);  // the main scene stays
    }
}

}  // namespace
}  // namespace VelmoraTest
