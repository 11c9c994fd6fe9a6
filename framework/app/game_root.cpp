/*
 * Brings the game up step by step and then drives its managers every frame. Awake registers the
 * root and the asset sources, Start launches the Init routine, and Init waits for DoInitGameRoot,
 * checks the scripts, sets up models and UI, and finally calls the Lua game's start function.
 * Failures on the way go through FailStartup, which logs them and keeps the first in a global that
 * StartupFailed returns. Update calls each manager through a guard, base managers first.
 */
#include "framework/app/game_root.h"

#include "framework/gridmap/grid_map_manager.h"

#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/lua/lua.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/assets/asset_sync_manager.h"
#include "framework/assets/obb_manager.h"
#include "framework/config/configure_manager.h"
#include "framework/core/guarded_update.h"
#include "framework/core/routine_host.h"
#include "framework/core/scene_object_pool.h"
#include "framework/events/event_manager.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/app/script_classes.h"
#include "framework/loading/preloading_manager.h"
#include "framework/lua/asset_script_source.h"
#include "framework/lua/lua_manager.h"
#include "framework/sdk/sdk_manager.h"
#include "framework/ui/models.h"
#include "framework/ui/ui_manager.h"

namespace GameFramework {

using namespace AssetSystem;

VELMORA_DEFINE_TYPE(GameRoot, "GameFramework.GameRoot") {}

namespace {
Engine::Ref<GameRoot> g_instance;
std::optional<StartupFailure> g_startupFailure;
bool g_gameStarted = false;

// Lua messages span lines (the searchers' notes, tracebacks): the reason is the first one.
std::string FirstLine(const std::string& text) {
    // Text without a newline is taken whole. The loop below then trims the end: "module 'a' not
    // found:" followed by more lines becomes "module 'a' not found".
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ':' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}
}  // namespace

const std::optional<StartupFailure>& GameRoot::StartupFailed() { return g_startupFailure; }
bool GameRoot::GameStarted() { return g_gameStarted; }
void GameRoot::SetGameStarted() { g_gameStarted = true; }

// The log gets the full reason and trace of every failure, while only the first failure is kept,
// cut to its first line. Later ones are often consequences and do not replace it.
void GameRoot::FailStartup(StartupStage stage, const std::string& reason, const std::string& trace) {
    std::string line = FirstLine(reason);
    Engine::Debug::Write(Engine::LogType::Error, "Game start-up failed: " + reason, trace);
    if (!g_startupFailure) g_startupFailure = StartupFailure{stage, std::move(line)};
}

// Throws before a root's Awake and after its OnDestroy; HasInstance lets a caller test first.
GameRoot& GameRoot::Instance() {
    GameRoot* root = g_instance.Get();
    if (!root) throw Engine::InvalidOperationError("GameRoot未加载");
    return *root;
}

bool GameRoot::HasInstance() { return static_cast<bool>(g_instance); }

namespace {
// Scripts and configuration tables are text assets of their bundles.
void UseAssetSources() {
    LuaRuntimeSystem::LuaManager::SetScriptSource(std::make_shared<LuaRuntimeSystem::AssetScriptSource>());
    ConfigureSystem::ConfigureManager::SetTextAssetSource(
        [](const std::string& assetName, const std::string& bundleName, const ConfigureSystem::ConfigureManager::TextConsumer& use) {
            auto text = AssetManager::GetInstance().LoadTextAsset(assetName, bundleName);
            if (!text) return false;
            const auto& bytes = text->Bytes();
            // The view refers to memory owned by the text asset, which is let go on return, so the
            // consumer must copy whatever it keeps.
            use(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            return true;
        });
}
}  // namespace

void GameRoot::Awake() {
    RegisterScriptClasses();
    g_instance = this;
    // These globals outlive a root, so a new one must clear what the last start-up left behind.
    g_startupFailure.reset();
    g_gameStarted = false;
    RoutineHost::Set(this);
    UseAssetSources();
    if (Engine::SceneObject* eventSystem = Engine::SceneObject::Find("EventSystem"))
        Engine::SceneManager::DontDestroyOnLoad(eventSystem);
}

void GameRoot::OnDestroy() {
    // A newer root may have registered itself since; destroying the older one must not unregister
    // it.
    if (g_instance.Get() != this) return;
    g_instance = nullptr;
    RoutineHost::Set(nullptr);
}

void GameRoot::UpdateManager(const char* name, const std::function<void()>& update) {
    // One manager's failure is logged and never skips the managers after it.
    GuardedUpdate(name, update);
}

void GameRoot::Update() {
    UpdateManager("AssetBundleManager", [] { AssetBundleManager::GetInstance().Update(); });
    UpdateManager("AssetManager", [] { AssetManager::GetInstance().Update(); });
    UpdateManager("PreloadingManager", [] { Loading::PreloadingManager::Instance().Update(); });
}

// Runs the set-up in a fixed order, giving a frame back to the engine at each NextFrame. An
// exception thrown here reaches the routine that awaits this one, so Init reports it as a Managers
// failure.
Engine::Routine GameRoot::DoInitGameRoot() {
    AndroidAssetHelper::Initialize();
    Engine::Debug::Log("AndroidAssetHelper Init");
    ObbManager::GetInstance().InitObbManager();
    AssetSyncManager::GetInstance().Init();
    m_manifestVisitor = AssetBundleManager::GetInstance().Initialize();
    co_await Engine::NextFrame{};

    // A manifest bundle that can never load ends the start-up instead of waiting forever.
    auto waitForManifest = [this](auto ready) -> bool {
        // Readiness is tested before failure, so a visitor that has finished is never rejected.
        if (ready()) return true;
        if (auto why = m_manifestVisitor->LoadFailure())
            throw Engine::IOError("the manifest bundle \"" + m_manifestVisitor->AssetBundleName() + "\" cannot be loaded: " + *why);
        return false;
    };
    while (!waitForManifest([this] { return m_manifestVisitor->IsDone(); })) co_await Engine::NextFrame{};
    // The manifest is asked for only once its bundle is done, and is set below only when it is
    // ready itself.
    m_manifestVisitor->LoadAssetBundleManifestAsync();
    co_await Engine::NextFrame{};

    while (!waitForManifest([this] { return m_manifestVisitor->IsAssetBundleManifestReady(); })) co_await Engine::NextFrame{};
    m_manifestVisitor->DoSetAssetBundleManifest();
    AssetManager::GetInstance().Init();
    co_await Engine::NextFrame{};

    EventSystem::EventManager<int>::Instance().Init();
    co_await Engine::NextFrame{};

    // The table source set in Awake reads through AssetManager, and so do script assets, so
    // configuration and Lua come after its Init.
    ConfigureSystem::ConfigureManager::Instance().Init();
    LuaRuntimeSystem::LuaManager::Instance()->DoInit();
}

// Init calls this twice: a failure at the first call stops the start-up, while the second only
// records what the UI and models brought in.
bool GameRoot::ScriptsLoaded() {
    using LuaRuntimeSystem::LuaManager;
    const auto& failure = LuaManager::Instance()->FirstScriptLoadFailure();
    if (!failure) return true;
    // Empty when the error is not about a missing module; the script's own error is then reported
    // instead.
    const std::string missing = LuaManager::MissingModuleName(failure->error);
    if (!missing.empty())
        FailStartup(StartupStage::MissingModule, "script module '" + missing + "' not found");
    else
        FailStartup(StartupStage::Scripts, "the script \"" + failure->script + "\" failed to load: " + failure->error);
    return false;
}

void GameRoot::StartLuaGame() {
    auto& lua = *LuaRuntimeSystem::LuaManager::Instance();
    Engine::LuaTable game = lua.GetTable(LuaRuntimeSystem::LuaManager::LuaMainScriptName);
    // The table is tested first, so Start is never looked up in a missing one.
    if (!game || game.Get<Engine::LuaValue>("Start").Type() != LUA_TFUNCTION) {
        FailStartup(StartupStage::GameStart, "the scripts define no function Game.Start");
        return;
    }
    try {
        lua.StartGame();
    } catch (const Engine::LuaError& e) {
        // The Lua traceback goes to the log only; the kept reason stays one line.
        FailStartup(StartupStage::GameStart, std::string("Game.Start failed: ") + e.what(), e.Traceback());
        return;
    } catch (const std::exception& e) {
        FailStartup(StartupStage::GameStart, std::string("Game.Start failed: ") + Engine::ErrorTypeName(e) + ": " + e.what());
        return;
    }
    // This can be true together with a recorded failure, when the second script check in Init
    // found one but Start still succeeded.
    SetGameStarted();
}

}  // namespace GameFramework

namespace Game {

using namespace GameFramework;

VELMORA_DEFINE_TYPE(VelmoraGameRoot, "Game.VelmoraGameRoot") {}

void VelmoraGameRoot::Awake() {
    // The base goes first, so the root is registered before anything else happens here.
    GameRoot::Awake();
    isGamePlaying = true;
    Engine::SceneManager::DontDestroyOnLoad(GetSceneObject());
}

// Init spans several frames, so Update can run while managers are still being set up.
void VelmoraGameRoot::Start() { StartRoutine(Init()); }

Engine::Routine VelmoraGameRoot::Init() {
    Engine::Debug::Log("Game start.");
    try {
        co_await StartRoutine(DoInitGameRoot());
    } catch (const std::exception& e) {
        // Without its managers the game cannot run: say why once and stop here.
        FailStartup(StartupStage::Managers, std::string(Engine::ErrorTypeName(e)) + ": " + e.what());
        // GameStarted stays false, and no UI or Lua start is attempted.
        co_return;
    }
    // Scripts are checked before the models and UI are loaded, so a broken script is reported as
    // the cause rather than through later errors.
    if (!ScriptsLoaded()) co_return;

    SceneObjectPool::Instance().Init();
    Game::UISystem::ModelManager::Instance().Load();
    Game::UISystem::UIManager::Instance().Init();
    Game::UISystem::UIManager::Instance().Start();
    Game::GridMapSystem::GridMapManager::Instance().Init();
    InitAppEnv();
    Engine::Debug::Log("Game load login ui.");
    Game::UISystem::UIManager::Instance().ChangeUIFramework("Login");
    co_await Engine::NextFrame{};

    if (Engine::SceneObject* initCanvas = Engine::SceneObject::Find("InitCanvas")) {
        // The callbacks run over the next half second, so they hold references they can test
        // instead of bare pointers.
        Engine::Ref<Engine::SceneObject> canvas(initCanvas);
        Engine::Ref<Engine::CanvasGroup> group(initCanvas->GetComponent<Engine::CanvasGroup>());
        // The fade always starts from full opacity, whatever the group shows now.
        Engine::Tween::To([group] { return group ? group->GetAlpha() : 0.0f; },
                          [group](float v) {
                              // Without a group nothing is faded, but the tween still runs its
                              // time and its completion destroys the canvas.
                              if (group) group->SetAlpha(v);
                          },
                          0.0f, 0.5f)
            .From(1.0f)
            .SetLink(initCanvas)
            .OnComplete([canvas] { Engine::Object::Destroy(canvas.Get()); });
    }
    // The UI contexts and models loaded since are the game's scripts too: a failure among them is
    // reported, and the game still starts as it would on a phone.
    ScriptsLoaded();
    // The fade has only been started at this point; the Lua game does not wait for it to end.
    StartLuaGame();
}

// Init calls this before it opens "Login", so the first screen already runs with these settings.
void VelmoraGameRoot::InitAppEnv() {
    Engine::Screen::autorotateToLandscapeLeft = false;
    Engine::Screen::autorotateToLandscapeRight = false;
    Engine::Screen::autorotateToPortrait = false;
    Engine::Screen::autorotateToPortraitUpsideDown = false;
    Engine::Screen::sleepTimeout = Engine::Screen::kNeverSleep;
    Engine::QualitySettings::vSyncCount = -1;
    Engine::Application::targetFrameRate = 60;
}

void VelmoraGameRoot::Update() {
    // Bundles and assets are updated before the models, UI and pool that follow.
    GameRoot::Update();
    UpdateManager("ModelManager", [] { Game::UISystem::ModelManager::Instance().Update(); });
    UpdateManager("UIManager", [] { Game::UISystem::UIManager::Instance().Update(); });
    UpdateManager("SceneObjectPool", [] { SceneObjectPool::Instance().Update(Engine::Time::DeltaTime()); });
}

// Every pause calls LogoutLog, so one session can call it several times; coming back to the
// foreground does nothing here.
void VelmoraGameRoot::OnApplicationPause(bool paused) {
    // Going to the background may be the last the game sees of this session.
    if (paused) Game::SDK::SDKManager::Instance().LogoutLog();
}

}  // namespace Game
