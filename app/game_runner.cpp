#include "app/game_runner.h"

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/builtin_scenes.h"
#include "app/console.h"
#include "app/inspection.h"
#include "app/demo_scene.h"
#include "app/screenshots.h"
#include "app/source_tree.h"
#include "app/source_watch.h"
#include "app/update_scene.h"
#include "app/window.h"
#include "engine/android/sdk_emulator.h"
#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"
#include "engine/crypto/signature.h"
#include "engine/files/file_io.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "engine/render/screen_capture.h"
#include "engine/web/web_request.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/installed_update.h"
#include "framework/hotfix/update_phase.h"
#include "framework/app/game_root.h"
#include "framework/storage/show_screen_info.h"
#include "tools/pack/packer.h"

namespace Velmora {
namespace fs = std::filesystem;

namespace {

// The runner's own last word: one line on standard error, whatever the log's console setting.
int Finish(int status, const std::string& line) {
    std::fprintf(stderr, "velmora: %s\n", line.c_str());
    return status;
}

int CannotStart(const std::string& why) { return Finish(kExitCannotStart, "cannot start the game: " + why); }

void UseClock(const RunOptions& options) {
    if (options.fixedStep > 0) {
        Engine::Runtime::UseSimulatedClock(options.fixedStep);
        // Reproducible runs: background work completes at fixed frames, not when it happens to.
        Engine::BackgroundWork::SetLockstep(true);
    } else {
        Engine::Runtime::UseRealClock();
    }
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

// Log lines start with the number of the frame that wrote them (the runner's --log-frames).
class FramePrefix {
public:
    explicit FramePrefix(bool on) : m_on(on) {
        if (!m_on) return;
        m_service = Engine::Runtime::AddService(Engine::FramePhase::Input, [this] { m_frame.store(Engine::Time::FrameCount()); });
        Engine::Debug::SetConsolePrefix([this] { return "[frame " + std::to_string(m_frame.load()) + "] "; });
    }
    ~FramePrefix() {
        if (!m_on) return;
        Engine::Debug::SetConsolePrefix({});
        Engine::Runtime::RemoveService(m_service);
    }
    FramePrefix(const FramePrefix&) = delete;
    FramePrefix& operator=(const FramePrefix&) = delete;

private:
    bool m_on;
    int m_service = 0;
    std::atomic<int64_t> m_frame{0};  // read by whichever thread logs
};

// Counts the errors logged while it lives (--fail-on-error).
class ErrorWatch {
public:
    ErrorWatch() {
        m_token = Engine::Debug::AddLogListener([this](const std::string& message, const std::string&, Engine::LogType type) {
            if (type != Engine::LogType::Error) return;
            std::lock_guard lock(m_mutex);
            if (m_count++ == 0) m_first = message.substr(0, message.find('\n'));
        });
    }
    ~ErrorWatch() { Engine::Debug::RemoveLogListener(m_token); }
    ErrorWatch(const ErrorWatch&) = delete;
    ErrorWatch& operator=(const ErrorWatch&) = delete;
    std::optional<std::string> Summary() const {
        std::lock_guard lock(m_mutex);
        if (m_count == 0) return std::nullopt;
        return std::to_string(m_count) + (m_count == 1 ? " error" : " errors") + " logged while the game ran; the first: " + m_first;
    }

private:
    int m_token = 0;
    mutable std::mutex m_mutex;
    std::size_t m_count = 0;
    std::string m_first;
};

// SIGTERM and SIGINT end the run as the window's close does: the game gets its quit (and saves),
// and the run ends after that frame. A second signal ends the process at once.
std::atomic<int> g_quitSignal{0};

extern "C" void OnQuitSignal(int signal) { g_quitSignal.store(signal); }

class QuitSignals {
public:
    QuitSignals() {
        g_quitSignal.store(0);
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &m_previous[i]);
    }
    ~QuitSignals() {
        for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
    // Main thread, before a frame: a signal that came becomes the frame's quit event.
    static void Deliver() {
        const int signal = g_quitSignal.exchange(0);
        if (signal == 0) return;
        Engine::Debug::Log(std::string("velmora: ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") + " received: quitting");
        Engine::InputEvent quit;
        quit.kind = Engine::InputEventKind::Quit;
        Engine::Input::Feed(quit);
    }

private:
    static constexpr int kSignals[2] = {SIGTERM, SIGINT};
    struct sigaction m_previous[2] {};
};

struct LoopHooks {
    // Between frames while the update scene runs; false once "Main" has replaced it.
    std::function<bool()> updating = [] { return false; };
    // A reason to stop now: the exit status and its line.
    std::function<std::optional<std::pair<int, std::string>>()> failed = [] { return std::nullopt; };
    // Whether the game is running (a frame limit before that is a failure).
    std::function<bool()> started = [] { return true; };
    // Work between two frames (the watched source tree, the console).
    std::function<void()> betweenFrames = [] {};
    // What --report prints, just before the run's objects go.
    std::function<void(int frames)> report = [](int) {};
};

// Runs frames until the game quits, the frame limit is reached or a hook fails the run; on the
// real clock the loop is paced at the target frame rate instead of spinning.
int RunLoop(const RunOptions& options, Window* window, ScreenshotPlan* shots, const LoopHooks& hooks, InputSession& input) {
    // An input script plays, and a recording starts, with the main scene: their frames do not
    // depend on how long the update took.
    const auto startInput = [&] {
        if (input.script) {
            Engine::Debug::Log("velmora: replaying the input script " + options.inputScript);
            Engine::Input::Play(std::move(*input.script));
            input.script.reset();
        }
        if (input.recorder) {
            Engine::Debug::Log("velmora: recording input to " + options.recordInput);
            Engine::Input::Record(input.recorder.get());
        }
    };
    bool updating = hooks.updating();
    if (!updating) startInput();
    const auto frameBudget = std::chrono::duration<double>(1.0 / 60.0);
    QuitSignals signals;
    ErrorWatch errors;
    int frames = 0;
    std::optional<std::pair<int, std::string>> failure;
    bool shotFailed = false;
    while (!Engine::Runtime::QuitRequested() && (options.frames == 0 || frames < options.frames)) {
        const auto begin = std::chrono::steady_clock::now();
        QuitSignals::Deliver();
        Engine::Runtime::Step();
        if (window) window->Pump();
        ++frames;
        if (shots) {
            try {
                shots->AfterFrame(frames);
            } catch (const std::exception& e) {
                Engine::Debug::LogError(std::string("velmora: ") + e.what());
                shotFailed = true;
            }
        }
        if (updating && !(updating = hooks.updating())) startInput();
        if ((failure = hooks.failed())) break;
        hooks.betweenFrames();
        if (options.fixedStep <= 0) {
            const auto spent = std::chrono::steady_clock::now() - begin;
            if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
        }
    }
    const bool quit = Engine::Runtime::QuitRequested();
    if (!failure)
        Engine::Debug::Log("velmora: stopped after " + std::to_string(frames) + " frames" + (quit ? " (the game quit)" : " (frame limit)"));
    Engine::Input::Record(nullptr);
    hooks.report(frames);
    if (shots) {
        std::string missed;
        try {
            missed = shots->Finish(frames);
        } catch (const std::exception& e) {
            missed = e.what();
        }
        if (!missed.empty()) {
            Engine::Debug::LogError("velmora: " + missed);
            shotFailed = true;
        }
    }
    Engine::Runtime::Reset();
    Engine::WorkerPool::WaitIdle();
    if (failure) return Finish(failure->first, failure->second);
    if (!quit && !hooks.started())
        return Finish(kExitNotStarted, "the frame limit (" + std::to_string(options.frames) + " frames) came before the game started");
    if (options.failOnError)
        if (auto summary = errors.Summary()) return Finish(kExitErrorsLogged, *summary);
    return shotFailed ? kExitScreenshotMissing : kExitClean;
}

int StatusOf(GameFramework::StartupStage stage) {
    switch (stage) {
        case GameFramework::StartupStage::Managers: return kExitCannotStart;
        case GameFramework::StartupStage::Scripts: return kExitScriptError;
        case GameFramework::StartupStage::MissingModule: return kExitMissingModule;
        case GameFramework::StartupStage::GameStart: return kExitGameStartFailed;
    }
    return kExitCannotStart;
}

// The application identifier the package declares in "bin/app.json" ({"bundleId": "..."}).
std::optional<std::string> PackagedBundleId() {
    const auto text = ReadBuiltinFile("app.json");
    if (!text) return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("bundleId") || !json["bundleId"].is_string())
        throw Engine::FormatError("bin/app.json: expected {\"bundleId\": \"<id>\"}");
    return json["bundleId"].get<std::string>();
}

// The window draws; without one, screenshots draw headless; otherwise nothing is drawn.
std::string StartDrawing(const RunOptions& options, const std::string& title, std::unique_ptr<Window>& window) {
    const float fallbackDpi = options.dpi > 0 ? options.dpi : Engine::Screen::dpi;
    Engine::Screen::dpi = fallbackDpi;
    try {
        if (options.window)
            window = Window::Open(title, Engine::Screen::width, Engine::Screen::height, fallbackDpi);
        else if (!options.screenshots.empty())
            Engine::RenderSystem::StartHeadless();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// --report: what the game still holds at the end, how much it logged, how long it ran.
void PrintReport(int frames, const LogSetup& log) {
    const auto counts = log.Counts();
    std::string text = "velmora report\n";
    text += "  frames " + std::to_string(frames) + ", game time " + std::to_string(Engine::Time::GameTime()) + " s, real time " +
            std::to_string(Engine::Time::RealtimeSinceStartup()) + " s\n";
    text += "  log lines: " + std::to_string(counts[0]) + " log, " + std::to_string(counts[1]) + " warning, " +
            std::to_string(counts[2]) + " error\n";
    auto section = [&text](const char* title, const std::string& body) {
        text += std::string("  ") + title + (body.empty() ? ": none\n" : ":\n");
        std::size_t from = 0;
        while (from < body.size()) {
            const std::size_t end = body.find('\n', from);
            text += "    " + body.substr(from, end - from) + "\n";
            from = end == std::string::npos ? body.size() : end + 1;
        }
    };
    section("bundles held", Inspection::Bundles());
    section("asset prototypes held", Inspection::Prototypes());
    section("UI", Inspection::UI());
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void LogUpdatePhaseEnd(const Game::Hotfix::UpdatePhaseResult& result) {
    Engine::Debug::Log(std::string("velmora: update phase ended: ") + Game::Hotfix::UpdatePhaseOutcomeName(result.outcome) +
                       (result.detail.empty() ? "" : " (" + result.detail + ")") + "; resource version " + result.resVersion);
}

// Why the loaded scene is not a main scene the game can start from; empty when it is.
std::string MainSceneProblem() {
    if (Engine::SceneManager::GetActiveScene().Name() != "Main") return "the scene \"Main\" did not load";
    if (!GameFramework::GameRoot::HasInstance()) return "the scene \"Main\" has no application root";
    return {};
}

// The patch settings that are files, checked before anything starts: a key that cannot verify
// or a CA bundle that is not there would otherwise only show as a failed update check.
std::string PatchSettingsProblem(const RunOptions& options) {
    if (!options.patchKeyFile.empty()) {
        try {
            const std::uint8_t none[64] = {};
            Engine::Crypto::VerifyEd25519(Engine::Files::ReadAllText(options.patchKeyFile), {}, none);
        } catch (const Engine::ArgumentError&) {
            return "the patch key " + options.patchKeyFile +
                   " is not an Ed25519 public key in PEM (make it from the signing key: openssl pkey -in patch.key -pubout -out patch.pub)";
        } catch (const std::exception& e) {
            return "cannot read the patch key " + options.patchKeyFile + ": " + e.what();
        }
    }
    std::error_code ec;
    if (!options.caBundle.empty() && !fs::is_regular_file(options.caBundle, ec))
        return "the CA bundle " + options.caBundle + " is not a file (give certificates in PEM)";
    return {};
}

}  // namespace

int RunGame(const RunOptions& options) {
    LogSetup logSetup(options.log);
    FramePrefix prefix(options.logFrames);
    std::error_code ec;
    const fs::path target = fs::absolute(options.target, ec);
    if (options.target.empty() || !fs::exists(target, ec)) return CannotStart("'" + options.target + "' does not exist");
    InputSession input;
    if (const std::string why = OpenInput(options, input); !why.empty()) return CannotStart(why);
    if (const std::string why = PatchSettingsProblem(options); !why.empty()) return CannotStart(why);
    if (!options.screenshotDir.empty()) {
        std::error_code made;
        fs::create_directories(options.screenshotDir, made);
        if (made || !fs::is_directory(options.screenshotDir, made))
            return CannotStart("cannot make the screenshot folder " + options.screenshotDir + (made ? ": " + made.message() : std::string()));
        Engine::ScreenCapture::SetFolder(options.screenshotDir);
    }
    if (!options.sdkSettings.empty()) {
        // The publisher's side as the file says; read first, so a bad file stops the run at once.
        try {
            Engine::Android::Player::SetCurrentActivity(
                std::make_shared<Engine::Android::SdkEmulator>(Engine::Android::SdkEmulatorSettings::Load(options.sdkSettings)));
        } catch (const std::exception& e) {
            return CannotStart(std::string(Engine::ErrorTypeName(e)) + ": " + e.what());
        }
    }

    // A source folder is packed first, by the packer's own code, and runs as the packed folder.
    std::unique_ptr<SourceBuild> source;
    if (IsSourceTree(target)) {
        try {
            source = std::make_unique<SourceBuild>(target);
        } catch (const VelmoraPack::PackError& e) {
            return CannotStart(std::string("the source folder does not pack: ") + e.what());
        } catch (const std::exception& e) {
            return CannotStart(std::string(Engine::ErrorTypeName(e)) + ": " + e.what());
        }
    } else if (options.watch) {
        return CannotStart("--watch needs the game's source folder (lua/, config/, bundles/, bin/), not a packed game");
    }

    Engine::PlatformSettings settings;
    if (source) {
        settings.profile = Engine::PlatformProfile::Folder;
        settings.assetsFolder = source->Packed().string();
    } else if (fs::is_directory(target)) {
        settings.profile = Engine::PlatformProfile::Folder;
        settings.assetsFolder = target.string();
    } else {
        settings.profile = Engine::PlatformProfile::Package;
        settings.packagePath = target.string();
    }
    settings.dataFolder = options.dataFolder.empty() ? target.parent_path().string() : fs::absolute(options.dataFolder).string();
    settings.version = options.version;
    Engine::Platform::Configure(settings);  // the package is readable from here on

    try {
        if (!options.bundleId.empty())
            settings.bundleId = options.bundleId;
        else if (auto id = PackagedBundleId())
            settings.bundleId = *id;
        if (!ReadBuiltinScene("Main")) {
            if (!source && fs::is_directory(target) && !fs::exists(target / "GameRes", ec))
                return CannotStart("'" + options.target + "' is neither a game's source folder (lua/, config/, bundles/) nor a packed game " +
                                   "(GameRes/, bin/Main.scene.json); velmora new writes a game to start from");
            return CannotStart("the package has no built-in scene \"Main\" (bin/Main.scene.json)");
        }
    } catch (const std::exception& e) {
        if (settings.profile == Engine::PlatformProfile::Package && dynamic_cast<const Engine::ZipArchiveError*>(&e))
            return CannotStart("'" + options.target + "' is not a readable application package (" + Engine::ErrorTypeName(e) + ": " +
                               e.what() + "); give the .apk that velmora-pack build --package wrote, or its output folder");
        return CannotStart(std::string(Engine::ErrorTypeName(e)) + ": " + e.what());
    }
    if (!Engine::Platform::IsValidBundleId(settings.bundleId))
        return CannotStart("the bundle id \"" + settings.bundleId + "\" is not a valid application identifier");

    if (!options.writableFolder.empty()) {
        settings.writableDataFolder = fs::absolute(options.writableFolder).string();
    } else {
        // One folder per game, as a phone gives each application its own.
        const std::string home = Engine::Platform::UserDataHome();
        if (home.empty()) return CannotStart("no user data folder (set XDG_DATA_HOME or HOME, or give --writable)");
        settings.writableDataFolder = (fs::path(home) / "velmora" / settings.bundleId).string();
    }
    fs::create_directories(settings.writableDataFolder, ec);
    if (ec) return CannotStart("cannot create the writable data folder " + settings.writableDataFolder + ": " + ec.message());
    Engine::Platform::Configure(settings);

    UseClock(options);
    Engine::MainThread::BindToCurrentThread();
    // Before any bundle is opened, with or without a patch server: an interrupted install is
    // finished, and an update older than the package or damaged is not run.
    Game::Hotfix::ReconcileInstalledUpdate(
        [](const fs::path& bundle) { return GameFramework::AssetSystem::AssetBundleShellHeader::IsIntactFile(bundle.string()); });

    // The root component is created from scene data by type name; make sure it is registered.
    (void)Game::VelmoraGameRoot::StaticType();
    (void)Game::Common::ShowScreenInfo::StaticType();
    RegisterBuiltinSceneProvider();

    std::unique_ptr<UpdateScene> updateScene;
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
        std::optional<std::string> description;
        try {
            description = UpdateScene::Description();
        } catch (const std::exception& e) {
            return CannotStart(std::string(Engine::ErrorTypeName(e)) + ": " + e.what());
        }
        if (description) {
            // The update scene runs in the frame loop below and loads "Main" itself.
            UpdateSceneOptions scene;
            scene.answer = options.acceptUpdate || !options.window;  // in a window the player may answer
            scene.accept = options.acceptUpdate;
            scene.screenshots = options.updateScreenshots;
            try {
                updateScene = std::make_unique<UpdateScene>(*description, scene);
            } catch (const std::exception& e) {
                return CannotStart("the update scene (bin/" + std::string(UpdateScene::kName) + ".scene.json): " +
                                   Engine::ErrorTypeName(e) + ": " + e.what());
            }
        } else {
            LogUpdatePhaseEnd(Game::Hotfix::RunUpdatePhase({.acceptResUpdate = options.acceptUpdate}));
        }
    }

    Engine::Debug::Log(std::string("velmora: starting ") +
                       (source ? "source folder " : settings.profile == Engine::PlatformProfile::Package ? "package " : "folder ") + target.string());
    // Once a scene is there, it goes before the process ends: left to the exit handlers, its
    // objects outlived the engine's own tables (a use after free at exit).
    const auto cannotStartLoaded = [&updateScene](const std::string& why) {
        updateScene.reset();
        Engine::Runtime::Reset();
        Engine::WorkerPool::WaitIdle();
        return CannotStart(why);
    };
    if (!updateScene) {
        Engine::SceneManager::LoadScene("Main");
        Engine::SceneManager::ProcessPendingLoad();  // before the first frame
        if (const std::string why = MainSceneProblem(); !why.empty()) return cannotStartLoaded(why);
    }

    std::unique_ptr<ScreenshotPlan> shots;
    try {
        shots = std::make_unique<ScreenshotPlan>(options.screenshots, options.screenshotFrames);
    } catch (const std::exception& e) {
        return cannotStartLoaded(e.what());
    }
    std::unique_ptr<Window> window;
    if (const std::string why = StartDrawing(options, "Velmora - " + target.filename().string(), window); !why.empty())
        return cannotStartLoaded(why);
    struct StopDrawing {
        ~StopDrawing() { Engine::RenderSystem::Stop(); }
    } stopDrawing;

    LoopHooks hooks;
    std::string mainProblem;  // what the scene that replaced the update scene lacks
    hooks.updating = [&updateScene, &mainProblem] {
        if (!updateScene) return false;
        if (!updateScene->AfterFrame()) return true;
        LogUpdatePhaseEnd(updateScene->Result());
        updateScene.reset();  // its bundles go before the application root opens them
        mainProblem = MainSceneProblem();
        return false;
    };
    hooks.failed = [&mainProblem]() -> std::optional<std::pair<int, std::string>> {
        if (!mainProblem.empty()) return std::pair{int(kExitCannotStart), "cannot start the game: " + mainProblem};
        const auto& failure = GameFramework::GameRoot::StartupFailed();
        if (!failure) return std::nullopt;
        const int status = StatusOf(failure->stage);
        return std::pair{status, (status == kExitCannotStart ? "cannot start the game: " : "the game failed to start: ") + failure->reason};
    };
    hooks.started = [] { return GameFramework::GameRoot::GameStarted(); };
    std::unique_ptr<SourceWatch> watch;
    if (options.watch) {
        watch = std::make_unique<SourceWatch>(*source);
        Engine::Debug::Log("velmora: watching " + target.string() + " for changes");
    }
    std::unique_ptr<Console> console;
    if (options.console) console = std::make_unique<Console>(options.fixedStep > 0);
    hooks.betweenFrames = [&watch, &console] {
        if (watch) watch->BetweenFrames();
        // Typed lines wait for the game: before Game.Start there is nothing to talk to.
        if (console && GameFramework::GameRoot::GameStarted()) console->BetweenFrames();
    };
    if (options.report) hooks.report = [&logSetup](int frames) { PrintReport(frames, logSetup); };
    return RunLoop(options, window.get(), shots->Empty() ? nullptr : shots.get(), hooks, input);
}

int RunDemo(const RunOptions& options) {
    LogSetup logSetup(options.log);
    FramePrefix prefix(options.logFrames);
    InputSession input;
    if (const std::string why = OpenInput(options, input); !why.empty()) return CannotStart(why);
    UseClock(options);
    Engine::Debug::Log("velmora: running the engine demo scene");
    BuildDemoScene();
    return RunLoop(options, nullptr, nullptr, LoopHooks{}, input);
}

}  // namespace Velmora
