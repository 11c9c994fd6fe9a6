#include "app/game_runner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/builtin_scenes.h"
#include "app/demo_scene.h"
#include "app/window.h"
#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/files/file_io.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/platform/platform.h"
#include "engine/web/web_request.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/installed_update.h"
#include "framework/hotfix/update_phase.h"
#include "framework/app/game_root.h"

namespace Velmora {
namespace fs = std::filesystem;

namespace {

int CannotStart(const std::string& why) {
    std::fprintf(stderr, "velmora: cannot start the game: %s\n", why.c_str());
    return 2;
}

void UseClock(const RunOptions& options) {
    if (options.fixedStep > 0)
        Engine::Runtime::UseSimulatedClock(options.fixedStep);
    else
        Engine::Runtime::UseRealClock();
}

// The input script to replay and the recording to write, read and opened before anything runs
// so that a bad script stops the run at once; they start with the game loop's first frame.
struct InputSession {
    std::optional<Engine::InputScript> script;
    std::unique_ptr<Engine::InputRecorder> recorder;
};

std::string OpenInput(const RunOptions& options, InputSession& input) {
    try {
        if (!options.inputScript.empty()) input.script = Engine::InputScript::Load(options.inputScript);
        if (!options.recordInput.empty()) input.recorder = std::make_unique<Engine::InputRecorder>(options.recordInput);
    } catch (const std::exception& e) {
        return std::string(Engine::ErrorTypeName(e)) + ": " + e.what();
    }
    return {};
}

// Runs frames until the game quits, the frame limit is reached or `failed` has a reason; on the
// real clock the loop is paced at the target frame rate instead of spinning.
int RunLoop(const RunOptions& options, Window* window, const std::function<std::string()>& failed, InputSession& input) {
    if (input.script) {
        Engine::Debug::Log("velmora: replaying the input script " + options.inputScript);
        Engine::Input::Play(std::move(*input.script));
    }
    if (input.recorder) {
        Engine::Debug::Log("velmora: recording input to " + options.recordInput);
        Engine::Input::Record(input.recorder.get());
    }
    const auto frameBudget = std::chrono::duration<double>(1.0 / 60.0);
    int frames = 0;
    while (!Engine::Runtime::QuitRequested() && (options.frames == 0 || frames < options.frames)) {
        const auto begin = std::chrono::steady_clock::now();
        Engine::Runtime::Step();
        if (window) window->Pump();
        // On the fixed step a run is reproducible: background reads started in a frame are done
        // before the next one, however busy the machine (input scripts count on it).
        if (options.fixedStep > 0) Engine::WorkerPool::WaitIdle();
        ++frames;
        if (const std::string why = failed(); !why.empty()) {
            Engine::Runtime::Reset();
            return CannotStart(why);
        }
        if (options.fixedStep <= 0) {
            const auto spent = std::chrono::steady_clock::now() - begin;
            if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
        }
    }
    Engine::Debug::Log("velmora: stopped after " + std::to_string(frames) + " frames" +
                       (Engine::Runtime::QuitRequested() ? " (the game quit)" : " (frame limit)"));
    Engine::Input::Record(nullptr);
    Engine::Runtime::Reset();
    Engine::WorkerPool::WaitIdle();
    return 0;
}

}  // namespace

int RunGame(const RunOptions& options) {
    std::error_code ec;
    const fs::path target = fs::absolute(options.target, ec);
    if (options.target.empty() || !fs::exists(target, ec)) return CannotStart("'" + options.target + "' does not exist");
    InputSession input;
    if (const std::string why = OpenInput(options, input); !why.empty()) return CannotStart(why);

    Engine::PlatformSettings settings;
    if (fs::is_directory(target)) {
        settings.profile = Engine::PlatformProfile::Folder;
        settings.assetsFolder = target.string();
    } else {
        settings.profile = Engine::PlatformProfile::Package;
        settings.packagePath = target.string();
    }
    settings.dataFolder = options.dataFolder.empty() ? target.parent_path().string() : fs::absolute(options.dataFolder).string();
    settings.writableDataFolder = options.writableFolder.empty() ? (fs::current_path() / "velmora-data").string()
                                                                 : fs::absolute(options.writableFolder).string();
    settings.version = options.version;
    settings.bundleId = options.bundleId;
    fs::create_directories(settings.writableDataFolder, ec);
    if (ec) return CannotStart("cannot create the writable data folder " + settings.writableDataFolder + ": " + ec.message());
    Engine::Platform::Configure(settings);

    try {
        if (!ReadBuiltinScene("Main")) return CannotStart("the package has no built-in scene \"Main\" (bin/Main.scene.json)");
    } catch (const std::exception& e) {
        return CannotStart(std::string(Engine::ErrorTypeName(e)) + ": " + e.what());
    }

    UseClock(options);
    Engine::MainThread::BindToCurrentThread();
    // Before any bundle is opened, with or without a patch server: an interrupted install is
    // finished, and an update older than the package or damaged is not run.
    Game::Hotfix::ReconcileInstalledUpdate(
        [](const fs::path& bundle) { return GameFramework::AssetSystem::AssetBundleShellHeader::IsIntactFile(bundle.string()); });

    if (!options.patchRoot.empty()) {
        Engine::WebSettings web;
        web.extraCaBundle = options.caBundle;
        Engine::WebSettingsStore::Configure(web);
        Game::Hotfix::HotfixSettings hotfix;
        hotfix.patchRoot = options.patchRoot;
        if (!options.patchKeyFile.empty()) {
            try {
                hotfix.publicKeyPem = Engine::Files::ReadAllText(options.patchKeyFile);
            } catch (const std::exception& e) {
                return CannotStart("cannot read the patch key " + options.patchKeyFile + ": " + e.what());
            }
        }
        Game::Hotfix::AssetUpdaterConfig::Configure(hotfix);
        Engine::Debug::Log("velmora: checking " + options.patchRoot + " for a resource update");
        Game::Hotfix::UpdatePhaseOptions phase;
        phase.acceptResUpdate = options.acceptUpdate;
        const auto result = Game::Hotfix::RunUpdatePhase(phase);
        Engine::Debug::Log(std::string("velmora: update phase ended: ") + Game::Hotfix::UpdatePhaseOutcomeName(result.outcome) +
                           (result.detail.empty() ? "" : " (" + result.detail + ")") + "; resource version " + result.resVersion);
    }

    // The root component is created from scene data by type name; make sure it is registered.
    (void)Game::VelmoraGameRoot::StaticType();
    RegisterBuiltinSceneProvider();

    Engine::Debug::Log(std::string("velmora: starting ") +
                       (settings.profile == Engine::PlatformProfile::Package ? "package " : "folder ") + target.string());
    Engine::SceneManager::LoadScene("Main");
    Engine::SceneManager::ProcessPendingLoad();  // before the first frame
    if (Engine::SceneManager::GetActiveScene().Name() != "Main") return CannotStart("the scene \"Main\" did not load");
    if (!GameFramework::GameRoot::HasInstance()) return CannotStart("the scene \"Main\" has no application root");

    std::unique_ptr<Window> window;
    if (options.window) {
        try {
            window = Window::Open("Velmora - " + target.filename().string(), Engine::Screen::width, Engine::Screen::height);
        } catch (const std::exception& e) {
            return CannotStart(e.what());
        }
    }

    return RunLoop(options, window.get(), [] {
        const std::string& error = GameFramework::GameRoot::StartupError();
        return error.empty() ? std::string() : "start-up failed: " + error;
    }, input);
}

int RunDemo(const RunOptions& options) {
    InputSession input;
    if (const std::string why = OpenInput(options, input); !why.empty()) return CannotStart(why);
    UseClock(options);
    Engine::Debug::Log("velmora: running the engine demo scene");
    BuildDemoScene();
    return RunLoop(options, nullptr, [] { return std::string(); }, input);
}

}  // namespace Velmora
