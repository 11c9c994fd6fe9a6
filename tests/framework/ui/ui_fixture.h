#pragma once
// A running UI system on the simulated clock: the packed fixture game's bundles, Lua scripts
// written per test into a folder, a "UICamera" in the scene, and a root component that updates
// the managers each frame the way the application root does (and hosts the switch routine).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/lua/lua.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/assets/obb_manager.h"
#include "framework/core/routine_host.h"
#include "framework/core/singleton.h"
#include "framework/loading/preloading_manager.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/loading_ui_context.h"
#include "framework/ui/lua_ui_view.h"
#include "framework/ui/models.h"
#include "framework/ui/ui_lua.h"
#include "framework/ui/ui_manager.h"
#include "tests/support/temp_dir.h"
#include "tools/pack/packer.h"

namespace UITest {

using namespace Game::UISystem;
namespace Assets = GameFramework::AssetSystem;

class TestRoot : public Engine::Behaviour {
    VELMORA_TYPE(TestRoot, Engine::Behaviour)
public:
    void Update() override {
        Assets::AssetBundleManager::GetInstance().Update();
        Assets::AssetManager::GetInstance().Update();
        GameFramework::Loading::PreloadingManager::Instance().Update();
        ModelManager::Instance().Update();
        UIManager::Instance().Update();
    }
};

inline const std::string kFixture = std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/uigame";

class UITestBase : public ::testing::Test {
protected:
    static constexpr double kStep = 0.05;

    static void SetUpTestSuite() {
        packed = new VelmoraTest::TempDir();
        VelmoraPack::PackOptions options;
        options.gameDir = kFixture;
        options.outDir = *packed / "out";
        VelmoraPack::Pack(options);
    }
    static void TearDownTestSuite() {
        delete packed;
        packed = nullptr;
    }

    void SetUp() override {
        Engine::Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        Engine::Runtime::UseSimulatedClock(kStep);
        Engine::Debug::SetConsoleOutput(getenv("UI_TEST_LOG") != nullptr);
        token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType t) {
            logs.push_back(m);
            if (t == Engine::LogType::Error) errors.push_back(m);
        });
        Engine::PlatformSettings s;
        s.assetsFolder = *packed / "out";
        s.writableDataFolder = scripts / "data";
        Engine::Platform::Configure(s);
        Assets::ObbManager::GetInstance().Reset();
        (void)Engine::AssetTypes::Find(0);
        auto manifest = Assets::AssetBundleManager::GetInstance().Initialize();
        for (int i = 0; i < 50 && !manifest->IsDone(); ++i) AssetFrame();
        manifest->LoadAssetBundleManifestAsync();
        for (int i = 0; i < 50 && !manifest->IsAssetBundleManifestReady(); ++i) AssetFrame();
        manifest->DoSetAssetBundleManifest();
        Assets::AssetManager::GetInstance().Init();
        GameFramework::LuaRuntimeSystem::LuaManager::SetScriptSource(
            std::make_shared<GameFramework::LuaRuntimeSystem::FolderScriptSource>(scripts.Path().string()));
        Engine::SceneObject::Create("UICamera")->AddComponent<Engine::Camera>();
        RegisterLuaClasses();  // the application root does it before the Lua environment starts
    }
    void TearDown() override {
        GameFramework::ResetSingletonsForTests();
        Assets::AssetManager::ResetInstance();
        Assets::AssetBundleManager::ResetInstance();
        Engine::WorkerPool::WaitIdle();
        Engine::Runtime::Reset();
        Engine::MainThread::Deliver();
        GameFramework::RoutineHost::Set(nullptr);
        Engine::Debug::RemoveLogListener(token);
        Engine::Debug::SetConsoleOutput(true);
        Engine::Platform::Configure({});
    }

    // A module the loader finds by its last name part ("ui.login.LoginView" -> LoginView).
    void Script(const std::string& module, const std::string& text) {
        std::ofstream(scripts.Path() / (module + ".lua.bytes"), std::ios::binary) << text;
    }
    // The boot's UI steps: Lua up (the game module defines the configuration), models loaded,
    // the UI manager initialised and started, the root updating managers from the next frame.
    void Boot(const std::string& gameModule) {
        Script("Game", gameModule);
        Lua().DoInit();
        ModelManager::Instance().Load();
        UI().Init();
        UI().Start();
        root = Engine::SceneObject::Create("GameRoot")->AddComponent<TestRoot>();
        GameFramework::RoutineHost::Set(root);
    }
    void AssetFrame() {
        Engine::WorkerPool::WaitIdle();
        Engine::Runtime::Step();
        Assets::AssetBundleManager::GetInstance().Update();
        Assets::AssetManager::GetInstance().Update();
    }
    void Frame() {
        Engine::WorkerPool::WaitIdle();  // background reads of the last frame are in
        Engine::Runtime::Step();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs a chunk in the game's environment (errors fail the test with their message).
    void Lua(const std::string& code) {
        try {
            Lua().GetLuaEnv()->DoString(code);
        } catch (const Engine::LuaError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    std::string LuaError(const std::string& code) {
        try {
            Lua().GetLuaEnv()->DoString(code);
        } catch (const Engine::LuaError& e) {
            return e.what();
        }
        return "(no error)";
    }
    template <typename T>
    T Eval(const std::string& expr) {
        return Lua().GetLuaEnv()->DoString("return " + expr).at(0).As<T>();
    }
    // The Lua global "trace" (a list of strings the fixture scripts append to), joined by spaces.
    std::string Trace() {
        std::string out;
        Engine::LuaTable t = Lua().GetTable("trace");
        if (!t) return out;
        for (int64_t i = 1; i <= t.Length(); ++i) out += (i > 1 ? " " : "") + t.Get<std::string>(i);
        return out;
    }
    void ClearTrace() { Lua("trace = {}"); }
    bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }

    static GameFramework::LuaRuntimeSystem::LuaManager& Lua() { return *GameFramework::LuaRuntimeSystem::LuaManager::Instance(); }
    static UIManager& UI() { return UIManager::Instance(); }
    IUIContext& Context(const std::string& key) {
        IUIContext* c = UI().FindContext(key);
        if (!c) throw std::runtime_error("no context " + key);
        return *c;
    }
    BaseUIContext& Base(const std::string& key) {
        if (UI().loadingContext() && UI().loadingContext()->mKey() == key) return *UI().loadingContext();
        return dynamic_cast<BaseUIContext&>(Context(key));
    }
    LuaUIView& View(const std::string& contextKey, const std::string& viewKey) {
        for (auto& v : Base(contextKey).allViews())
            if (v->mKey() == viewKey) return dynamic_cast<LuaUIView&>(*v);
        throw std::runtime_error("no view " + viewKey);
    }

    static inline VelmoraTest::TempDir* packed = nullptr;
    VelmoraTest::TempDir scripts;
    std::vector<std::string> logs, errors;
    TestRoot* root = nullptr;
    int token = 0;
};

// Lua helpers every fixture script may use: trace(...) appends a word, and Ctx/View build a
// script context or view from a peer table, recording each hook as "<key>.<Hook>".
inline const std::string kPrelude = R"(
trace = {}
function T(s) trace[#trace + 1] = s end
local UI = CS.Game.UISystem
function Hooks(key, names, extra)
  local peer = extra or {}
  for _, n in ipairs(names) do
    if peer[n] == nil then peer[n] = function(self) T(key .. '.' .. n) end end
  end
  return peer
end
function Ctx(key, extra, names)
  local c = UI.LuaUIContext(key)
  c:ConnectLua(Hooks(key, names or {'Init', 'Awake', 'Sleep'}, extra))
  return c
end
function NewView(key, extra, names)
  local v = UI.LuaUIView(key)
  v:ConnectLua(Hooks(key, names or {'Create', 'Open', 'Dismiss'}, extra))
  return v
end
function View(ctx, key, defaultOpen, extra, names)
  local v = NewView(key, extra, names)
  ctx:RegisterView(v, defaultOpen or false)
  return v
end
function Loading()
  local l = UI.LoadingUIContext('Loading')
  local peer = {}
  function peer.Init(self)
    self:RegisterLoadingView(NewView('Full', {OnViewMessage = function(v, msg) T('progress=' .. msg.value) end}, {'Open'}))
    self:RegisterTinyLoadingView(NewView('Tiny', nil, {'Open'}))
  end
  l:ConnectLua(peer)
  return l
end
)";

}  // namespace UITest
