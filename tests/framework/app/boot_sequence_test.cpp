// The start-up sequence on a real package made by velmora-pack, frame by frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/android/sdk_emulator.h"
#include "engine/core/application.h"
#include "engine/input/application_events.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"
#include "engine/bundle/scene_description.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas_group.h"
#include "framework/app/game_info_helper.h"
#include "framework/app/game_root.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/core/singleton.h"
#include "engine/lua/lua.h"
#include "framework/lua/lua_manager.h"
#include "tests/support/startup_scripts.h"

namespace fs = std::filesystem;
using namespace GameFramework;

namespace {

// The alpha of 0.25 differs from the 1.0 that the start-up test expects, so that check fails if
// nothing sets the opacity. GameRoot carries the component that drives the start-up, so building
// this scene is what sets it going.
constexpr const char* kMainScene = R"({"objects": [
  {"name": "EventSystem"},
  {"name": "UICamera", "components": [{"type": "Engine.Camera"}]},
  {"name": "InitCanvas", "components": [{"type": "Engine.CanvasGroup", "fields": {"alpha": 0.25}}]},
  {"name": "GameRoot", "components": [{"type": "Game.VelmoraGameRoot"}]}]})";

// The folders are created first because an output stream does not make them. The stream is a
// temporary, closed at the end of its statement, so the file is complete before the packer or
// anything else reads it.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test packs a small game of its own and runs the engine on it in this process. The engine's
// state and the singletons are global, so they are reset both before and after a test.
class BootTest : public ::testing::Test {
protected:
    fs::path dir;
    std::vector<std::pair<int64_t, std::string>> logs;  // frame, message
    std::vector<std::string> errors;                    // every message logged at the error level
    int token = 0;

    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders; a leftover folder with the same id is removed before use.
        dir = fs::temp_directory_path() / ("velmora-boot-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // The message logged by Game.Start is how the tests see, through FrameOf, in which frame
        // the game's own script ran.
        Write(dir / "game/lua/Game.lua",
              "require('UIConfig')\nGame = {}\nfunction Game.Start() CS.Engine.Debug.Log('started') end\n");
        for (const auto& [file, text] : VelmoraTest::StartupScripts()) Write(dir / "game" / file, text);
        Write(dir / "game/bundles/items/Item.prefab.json", R"({"name": "Item", "children": [{"name": "Icon"}]})");
        const std::string cmd = std::string(VELMORA_BIN_DIR) + "/velmora-pack build -q " + (dir / "game").string() +
                                " -o " + (dir / "out").string() + " --package game.apk";
        // A fatal failure here leaves SetUp and skips the test body, but TearDown still runs, with
        // token at its initial 0.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

        Engine::Runtime::Reset();
        ResetSingletonsForTests();
        AssetSystem::AssetBundleManager::ResetInstance();
        AssetSystem::AssetManager::ResetInstance();
        // Each step advances the clock by 0.125 s whatever the real speed, so eight frames make
        // one second and durations can be checked by counting frames.
        Engine::Runtime::UseSimulatedClock(0.125);
        Engine::BackgroundWork::SetLockstep(true);
        Engine::PlatformSettings settings;
        settings.profile = Engine::PlatformProfile::Package;
        settings.packagePath = (dir / "out/game.apk").string();
        settings.writableDataFolder = (dir / "writable").string();
        settings.version = "1.2.3";
        Engine::Platform::Configure(settings);
        Engine::Debug::SetConsoleOutput(false);
        // The listener captures this, so it must be removed before the fixture goes away; TearDown
        // does that first. Messages of every type go into logs, and errors are kept a second time
        // for the checks that none occurred.
        token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType type) {
            logs.emplace_back(Engine::Time::FrameCount(), m);
            if (type == Engine::LogType::Error) errors.push_back(m);
        });
    }
    void TearDown() override {
        Engine::Debug::RemoveLogListener(token);
        Engine::Debug::SetConsoleOutput(true);
        Engine::BackgroundWork::SetLockstep(false);
        Engine::Runtime::Reset();
        ResetSingletonsForTests();
        AssetSystem::AssetBundleManager::ResetInstance();
        AssetSystem::AssetManager::ResetInstance();
        // Work still queued may be using the package or the writable folder, so the pool is
        // drained before the folder is deleted.
        Engine::WorkerPool::WaitIdle();
        fs::remove_all(dir);
    }
    // Gives the frame of the first message equal to the whole text, not merely containing it, and
    // -1 when it was never logged.
    int64_t FrameOf(const std::string& message) const {
        for (auto& [frame, m] : logs)
            if (m == message) return frame;
        return -1;
    }
    // In lockstep, as in a --fixed-step run, background reads finish between frames, so every
    // wait costs its minimum.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Runtime::Step();
    }
};

}  // namespace

TEST_F(BootTest, StartUpSpreadsOverFramesAndStartsTheGameLast) {
    Engine::Scene& scene = Engine::SceneManager::GetActiveScene();
    // Building the scene is enough to create GameRoot and move it to the persistent scene: the
    // checks below run before any frame.
    Engine::SceneAsset("Main", kMainScene).BuildInto(scene);
    EXPECT_TRUE(GameRoot::HasInstance());
    EXPECT_EQ(GameRoot::Instance().GetSceneObject()->GetScene(), &Engine::SceneManager::PersistentScene());
    EXPECT_EQ(Engine::SceneObject::Find("EventSystem")->GetScene(), &Engine::SceneManager::PersistentScene());

    // The sixth step is the frame in which the game starts, so the overlay is read just as its
    // fade begins.
    Frames(6);
    // The start-up overlay's fade starts from full opacity (not from its own 0.25) in the frame
    // the game starts, and does not hold the game up.
    auto* overlay = Engine::SceneObject::Find("InitCanvas");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FLOAT_EQ(overlay->GetComponent<Engine::CanvasGroup>()->GetAlpha(), 1.0f);
    Frames(2);
    EXPECT_EQ(FrameOf("Game start."), 1);
    EXPECT_EQ(FrameOf("AndroidAssetHelper Init"), 1);
    // One yield after step 0 and after each of steps 1 to 3, one after the second step of Init.
    EXPECT_EQ(FrameOf("初始化Lua环境!"), 5);
    EXPECT_EQ(FrameOf("Game load login ui."), 5);
    // The map manager came up with the UI, before the game starts: its root lives on.
    Engine::SceneObject* mapRoot = Engine::SceneObject::Find("MapRoot");
    ASSERT_NE(mapRoot, nullptr);
    EXPECT_EQ(mapRoot->GetScene(), &Engine::SceneManager::PersistentScene());
    // Counting from frame 1, four yields bring the Lua environment to frame 5, and the fifth puts
    // Game.Start in frame 6.
    EXPECT_EQ(FrameOf("started"), 6);
    EXPECT_TRUE(GameRoot::GameStarted());
    EXPECT_THAT(errors, ::testing::IsEmpty());
    EXPECT_EQ(Engine::Screen::sleepTimeout, Engine::Screen::kNeverSleep);
    EXPECT_EQ(Engine::Application::targetFrameRate, 60);
    EXPECT_FALSE(Engine::Screen::autorotateToPortrait);

    // 0.5 s after the game started the overlay is gone.
    EXPECT_LT(overlay->GetComponent<Engine::CanvasGroup>()->GetAlpha(), 1.0f);
    // Eight frames have run; two more end at frame 10, which is four steps of 0.125 s, or 0.5 s,
    // after frame 6.
    Frames(2);
    EXPECT_EQ(Engine::SceneObject::Find("InitCanvas"), nullptr);
}

TEST_F(BootTest, ScriptsInstantiateTemplatesThroughGameAPI) {
    Engine::SceneAsset("Main", kMainScene).BuildInto(Engine::SceneManager::GetActiveScene());
    // The game starts in frame 6, so after eight frames the Lua environment is ready for the
    // test's script.
    Frames(8);
    auto& lua = *LuaRuntimeSystem::LuaManager::Instance();
    // The callback stores its results in the globals Placed and PlacedAt, where the C++ side reads
    // them. Releasing an asset that was never loaded must be harmless, which the check for logged
    // errors at the end covers.
    lua.SafeDoString(R"(
        local parent = CS.Engine.SceneObject("Parent")
        parent.Transform.LocalPosition = CS.Engine.Vector3(5, 0, 0)
        CS.GameFramework.GameAPI.InstantiateAsync("Item", "items", parent.Transform, function(instance)
            Placed = instance
            PlacedAt = instance.Transform.Position.x
        end)
        CS.GameFramework.GameAPI.ReleaseAsset("never", "loaded")
    )");
    EXPECT_TRUE(lua.GetLuaEnv()->Global().Get<Engine::LuaValue>("Placed").IsNil());  // a later frame
    Frames(3);
    auto g = lua.GetLuaEnv()->Global();
    ASSERT_FALSE(g.Get<Engine::LuaValue>("Placed").IsNil());
    EXPECT_FLOAT_EQ(g.Get<float>("PlacedAt"), 5.0f);  // at the parent's origin
    // The path shows both that the instance hangs under the given parent and that the template's
    // child came with it.
    EXPECT_NE(Engine::SceneObject::Find("Parent/Item/Icon"), nullptr);
    EXPECT_THAT(errors, ::testing::IsEmpty());
}

// Guards against a damaged manifest bundle leaving the start-up waiting forever.
TEST_F(BootTest, ADamagedManifestBundleEndsTheStartUp) {
    {
        // Opening for both reading and writing keeps the existing contents, so only bytes 256 to
        // 319 are overwritten. The inner block closes the file before the start-up reads it.
        std::fstream file(dir / "out/GameRes/GameRes.abws", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(256);  // past the file header: the engine's bundle itself
        file << std::string(64, '\x5a');
    }
    // The package was built before the damage and still holds a good copy, so the run is switched
    // to the loose output folder. Starting from the current settings keeps the version and the
    // writable folder.
    Engine::PlatformSettings settings = Engine::Platform::Settings();
    settings.profile = Engine::PlatformProfile::Folder;
    settings.assetsFolder = (dir / "out").string();
    Engine::Platform::Configure(settings);
    Engine::SceneAsset("Main", kMainScene).BuildInto(Engine::SceneManager::GetActiveScene());
    Frames(3);
    ASSERT_TRUE(GameRoot::StartupFailed().has_value());
    EXPECT_EQ(GameRoot::StartupFailed()->stage, StartupStage::Managers);
    EXPECT_THAT(GameRoot::StartupFailed()->reason, ::testing::HasSubstr("the manifest bundle \"GameRes\" cannot be loaded"));
    EXPECT_EQ(GameRoot::StartupFailed()->reason.find('\n'), std::string::npos);
    EXPECT_FALSE(GameRoot::GameStarted());
    // -1 means the message never appeared: the start-up stopped before the Lua step.
    EXPECT_EQ(FrameOf("初始化Lua环境!"), -1);
}

TEST_F(BootTest, GoingToTheBackgroundReportsALogOutEachTimeAndComingBackNothing) {
    auto emulator = std::make_shared<Engine::Android::SdkEmulator>();
    Engine::Android::Player::SetCurrentActivity(emulator);
    Engine::SceneAsset("Main", kMainScene).BuildInto(Engine::SceneManager::GetActiveScene());
    Frames(8);
    auto& lua = *LuaRuntimeSystem::LuaManager::Instance();
    // Login is called from Init's callback, so it starts only once Init has answered. LoggedIn
    // records the outcome for the check below.
    lua.SafeDoString(R"(
        local SDK = CS.Game.SDK.SDKManager.Instance
        SDK:Init(function(ok) SDK:Login(function(ok2) LoggedIn = ok2 end) end)
    )");
    Frames(3);
    ASSERT_TRUE(lua.GetLuaEnv()->Global().Get<bool>("LoggedIn"));
    // Counts the event reports whose third argument holds login mode 2, and on every call also
    // checks that the SDK's own logout was never called.
    auto logOuts = [&] {
        int n = 0;
        for (const auto& c : emulator->Calls()) {
            EXPECT_NE(c.method, "logout");
            if (c.method == "eventReport" && c.args[2].find("\"loginMode\":2") != std::string::npos) ++n;
        }
        return n;
    };
    EXPECT_EQ(logOuts(), 0);
    // Pause, resume, pause: the two pauses give the expected count of 2, and the resume between
    // them adds nothing.
    for (bool paused : {true, false, true}) {
        Engine::ApplicationEvents::Raise({Engine::ApplicationEventKind::Pause, paused});
        Frames(1);
    }
    EXPECT_EQ(logOuts(), 2);
    EXPECT_THAT(errors, ::testing::IsEmpty());
    // Calls still pending on the UI thread are finished before the emulator is detached.
    Engine::Android::WaitForUiThread();
    Engine::Android::Player::SetCurrentActivity(nullptr);
}

TEST_F(BootTest, RootInstanceBeforeTheMainSceneIsAnError) {
    // No scene is built here and SetUp has reset the singletons, so no root exists. FAIL is
    // reached only if nothing is thrown.
    try {
        GameRoot::Instance();
        FAIL();
    } catch (const Engine::InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "GameRoot未加载");
    }
}

TEST(GameInfoHelperTest, VersionCodeFromTheVersionString) {
    struct Case {
        const char* version;
        int code;
    };
    // The first three parts take two decimal digits each: 2.10.7 gives 2 * 10000 + 10 * 100 + 7 =
    // 21007. A fourth part, even with a suffix as in 4-beta, changes nothing.
    for (const Case& c : {Case{"1.2.3", 10203}, Case{"2.10.7", 21007}, Case{"1.2.3.4-beta", 10203}}) {
        Engine::PlatformSettings s;
        s.version = c.version;
        Engine::Platform::Configure(s);
        GameInfoHelper::ResetForTests();
        EXPECT_EQ(GameInfoHelper::VersionCode(), c.code) << c.version;
    }
    Engine::PlatformSettings bad;
    bad.version = "v1.2";
    Engine::Platform::Configure(bad);
    GameInfoHelper::ResetForTests();
    try {
        GameInfoHelper::VersionCode();
        FAIL();
    } catch (const Engine::FormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid Version : v1.2");
    }
}
