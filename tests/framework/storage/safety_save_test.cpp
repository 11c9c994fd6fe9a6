// The safety save on a booted game: each trigger asks the scripts' DataMgr and the map to save,
// once per distinct error, never during a scene change.
#include <gmock/gmock.h>

#include "engine/input/application_events.h"
#include "framework/core/routine_host.h"
#include "framework/lua/lua_manager.h"
#include "framework/scene/game_scene_manager.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_base.h"
#include "framework/storage/storeable_manager.h"
#include "tests/support/packed_game.h"

namespace VelmoraTest {
namespace {

using Engine::ApplicationEventKind;
using Game::GridMapSystem::GridMapManager;

// The fixture boots a small packed game with a loaded map and counts the saves of the two sides: a
// script counter for DataMgr, and the save file on disk for the map.
class SafetySaveTest : public PackedGameTest {
protected:
    static constexpr const char* kMain = R"({"objects": [
      {"name": "EventSystem"},
      {"name": "UICamera", "components": [{"type": "Engine.Camera"}]},
      {"name": "InitCanvas", "components": [{"type": "Engine.CanvasGroup"}]},
      {"name": "GameRoot", "components": [{"type": "Game.VelmoraGameRoot"}]},
      {"name": "SafetySave", "components": [{"type": "Game.Common.ShowScreenInfo"}]},
      {"name": "HomeMap", "components": [{"type": "Engine.GridLayout"}, {"type": "Game.GridMapSystem.MapBase", "fields": {"width": 4, "height": 4}}]}]})";

    void SetUp() override {
        PackedGameTest::SetUp();
        Pack({
            {"lua/Game.lua", "require('UIConfig')\nrequire('DataMgr')\nGame = {}\nfunction Game.Start() end\n"},
            {"lua/DataMgr.lua", "DataMgr = { saves = 0 }\nfunction DataMgr.Save(...)\n"
                                "  DataMgr.saves = DataMgr.saves + 1\n  DataMgr.args = select('#', ...)\n  DataMgr.arg = ...\nend\n"},
            LoadingWithViews(),
            {"bundles/farm/Farm.scene.json", R"({"objects": [{"name": "FarmGround"}, {"name": "FarmMap", "components": [
                {"type": "Engine.GridLayout"}, {"type": "Game.GridMapSystem.MapBase", "fields": {"width": 4, "height": 4}}]}]})"},
            {"bundles/gridmap/bundle.json", R"({"name": "gridmap"})"},
            {"bundles/gridmap/Home.json", R"({"objectDatas": [], "fogDatas": []})"},
            {"bundles/gridmap/Farm.json", R"({"objectDatas": [], "fogDatas": []})"},
        });
        Boot(kMain);
        bool loaded = false;
        // Creating the map takes several steps, so it runs as a routine while frames advance until
        // the flag is set.
        GameFramework::RoutineHost::Get().StartRoutine(LoadMap("Home", loaded));
        Engine::Runtime::RunUntil([&] { return loaded; }, 20);
        ASSERT_TRUE(loaded);
        // An error during the start would itself ask for a save and upset the counts.
        ASSERT_THAT(m_errors, ::testing::IsEmpty());
        // Removes a copy left from the start, so that MapSaves() counts only what a test causes.
        std::filesystem::remove(MapSave());
    }
    // A routine's parameters live in its frame (a lambda's captures would not outlive the call).
    static Engine::Routine LoadMap(std::string name, bool& loaded) {
        // The routine continues once the map is created, so the flag is not set early. It is the
        // caller's variable and has to outlive the routine.
        co_await GridMapManager::Instance().CreateMap(std::move(name));
        loaded = true;
    }
    // The map's save copy, written by each map save.
    static std::filesystem::path MapSave() { return GameFramework::StoreableSystem::StoreableManager::Instance().GetSavePath("Home"); }
    // Counts map saves: each writes the save copy, which the count then takes away.
    int MapSaves() {
        // The file only shows that a save took place, so two saves between calls count as one.
        // Tests therefore ask after each trigger.
        if (std::filesystem::exists(MapSave())) {
            ++mapSaves;
            std::filesystem::remove(MapSave());
        }
        return mapSaves;
    }
    int LuaSaves() {
        return GameFramework::LuaRuntimeSystem::LuaManager::Instance()->GetLuaEnv()->DoString("return DataMgr.saves", "chunk")[0].As<int>();
    }
    void Raise(ApplicationEventKind kind, bool value) { Engine::ApplicationEvents::Raise({kind, value}); }

    int mapSaves = 0;
};

TEST_F(SafetySaveTest, FocusLossPauseAndQuitEachSaveTheGameAndTheMap) {
    struct Case {
        ApplicationEventKind kind;
        bool value;
        int saves;
    };
    // Losing focus, pausing and quitting save; gaining focus and resuming do not. The running
    // total goes 0, 1, 1, 2, 3.
    const Case cases[] = {
        {ApplicationEventKind::Focus, true, 0},  {ApplicationEventKind::Focus, false, 1}, {ApplicationEventKind::Pause, false, 0},
        {ApplicationEventKind::Pause, true, 1},  {ApplicationEventKind::Quit, true, 1},
    };
    int expected = 0;
    for (const auto& c : cases) {
        Raise(c.kind, c.value);
        expected += c.saves;
        EXPECT_EQ(LuaSaves(), expected) << static_cast<int>(c.kind) << " " << c.value;
        EXPECT_EQ(MapSaves(), expected);
    }
    // "DataMgr.Save(False)": the capitalised word, which Lua reads as an unset global.
    auto env = GameFramework::LuaRuntimeSystem::LuaManager::Instance()->GetLuaEnv();
    EXPECT_EQ(env->DoString("return DataMgr.args", "chunk")[0].As<int>(), 1);
    EXPECT_TRUE(env->DoString("return DataMgr.arg", "chunk")[0].IsNil());
    EXPECT_THAT(m_errors, ::testing::IsEmpty());
}

TEST_F(SafetySaveTest, EachDistinctErrorSavesOnceWarningsAndLinesNever) {
    Engine::Debug::LogWarning("low memory");
    Engine::Debug::Log("hello");
    EXPECT_EQ(LuaSaves(), 0);
    // The numbers are running totals. An error is compared with the one just before it, not with
    // all earlier ones: the second "disk full" adds nothing, but after "network down" it saves
    // again and brings the total to 3.
    const std::pair<const char*, int> errors[] = {{"disk full", 1}, {"disk full", 1}, {"network down", 2}, {"disk full", 3}};
    for (const auto& [error, saves] : errors) {
        Engine::Debug::LogError(error);
        EXPECT_EQ(LuaSaves(), saves) << error;
        EXPECT_EQ(MapSaves(), saves) << error;
    }
    // An error from another thread saves on the main thread, in the next frame.
    std::thread([] { Engine::Debug::LogError("worker failed"); }).join();
    // The thread has been joined, so its error is already logged, yet the save must wait for the
    // next frame.
    EXPECT_EQ(LuaSaves(), 3);
    Frames(1);
    EXPECT_EQ(LuaSaves(), 4);
}

TEST_F(SafetySaveTest, NothingIsSavedWhileASceneChangeRuns) {
    bool arrived = false;
    Game::SceneSystem::GameSceneManager::Instance().ChangeGameScene("Farm", "farm", "Login", true, [&] { arrived = true; });
    // Without a scene change in progress the zero counts below would prove nothing.
    ASSERT_TRUE(Game::SceneSystem::GameSceneManager::Instance().mIsChangingScene());
    Raise(ApplicationEventKind::Pause, true);
    Raise(ApplicationEventKind::Focus, false);
    EXPECT_EQ(LuaSaves(), 0);
    EXPECT_EQ(MapSaves(), 0);
    Engine::Runtime::RunUntil([&] { return arrived; }, 40);
    ASSERT_TRUE(arrived);
    Raise(ApplicationEventKind::Pause, true);
    // The count is 1, so the two triggers refused during the change were dropped, not kept for
    // later.
    EXPECT_EQ(LuaSaves(), 1);
    EXPECT_NE(Engine::SceneObject::Find("SafetySave"), nullptr);  // it survives the change
}

TEST_F(SafetySaveTest, WithoutDataMgrTheFailureIsLoggedOnceMoreAndTheMapIsNotSaved) {
    GameFramework::LuaRuntimeSystem::LuaManager::Instance()->GetLuaEnv()->DoString("DataMgr = nil", "chunk");
    Raise(ApplicationEventKind::Pause, true);
    // The scripts are asked first, and their failure ends the save before the map's turn.
    EXPECT_EQ(MapSaves(), 0);
    // The failure's line is itself an error: it saves once more, fails alike, and stops there.
    ASSERT_EQ(m_errors.size(), 2u);
    // The first failure line is a new error and asks for another save. That one fails with the
    // same text, which equals the previous error, so no third save follows.
    EXPECT_EQ(m_errors[0], m_errors[1]);
    EXPECT_THAT(m_errors[0], ::testing::HasSubstr("DataMgr"));
}

}  // namespace
}  // namespace VelmoraTest
