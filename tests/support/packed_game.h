#pragma once
// A game packed by velmora-pack into a package in a temporary folder, booted by the application
// root from a main scene, on the simulated clock in lockstep (as a --fixed-step run), with every
// log line kept with its frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/bundle/scene_description.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/app/game_root.h"
#include "framework/assets/asset_manager.h"
#include "framework/core/singleton.h"
#include "framework/storage/show_screen_info.h"
#include "tests/support/startup_scripts.h"
#include "tests/support/temp_dir.h"

namespace VelmoraTest {

class PackedGameTest : public ::testing::Test {
protected:
    // A loading context with its two views, for games that show the loading screen.
    static std::pair<std::string, std::string> LoadingWithViews() {
        return {"lua/Loading.lua",
                "local UI = CS.Game.UISystem\nlocal loading = UI.LoadingUIContext('Loading')\n"
                "loading:ConnectLua({ Init = function(self)\n"
                "  self:RegisterLoadingView(UI.LuaUIView('LoadingView'))\n"
                "  self:RegisterTinyLoadingView(UI.LuaUIView('TinyLoadingView'))\nend })\nreturn loading\n"};
    }
    // Writes the start-up scripts and `files` (path below the game source, text), packs them and
    // points the platform at the package.
    void Pack(std::vector<std::pair<std::string, std::string>> files) {
        for (const auto& [file, text] : StartupScripts()) Write(Source() / file, text);
        for (const auto& [file, text] : files) Write(Source() / file, text);
        const std::string cmd = std::string(VELMORA_BIN_DIR) + "/velmora-pack build -q " + Source().string() + " -o " +
                                (m_dir.Path() / "out").string() + " --package game.apk";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Engine::PlatformSettings settings;
        settings.profile = Engine::PlatformProfile::Package;
        settings.packagePath = (m_dir.Path() / "out/game.apk").string();
        settings.writableDataFolder = Writable().string();
        settings.version = "1.2.3";
        Engine::Platform::Configure(settings);
    }
    // Builds the main scene (its root boots the managers) and runs frames until the game started.
    void Boot(const char* mainScene = kMainScene, int frames = 8) {
        (void)Game::VelmoraGameRoot::StaticType();  // scene data names them
        (void)Game::Common::ShowScreenInfo::StaticType();
        Engine::SceneAsset("Main", mainScene).BuildInto(Engine::SceneManager::GetActiveScene());
        Frames(frames);
    }
    void SetUp() override {
        Clean();
        Engine::Runtime::UseSimulatedClock(kStep);
        Engine::BackgroundWork::SetLockstep(true);
        Engine::Debug::SetConsoleOutput(false);
        m_token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType type) {
            m_logs.emplace_back(Engine::Time::FrameCount(), m);
            if (type == Engine::LogType::Error) m_errors.push_back(m);
        });
    }
    void TearDown() override {
        Engine::Debug::RemoveLogListener(m_token);
        Engine::Debug::SetConsoleOutput(true);
        Engine::BackgroundWork::SetLockstep(false);
        Clean();
        Engine::WorkerPool::WaitIdle();
        Engine::Platform::Configure({});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Runtime::Step();
    }
    int64_t FrameOf(const std::string& message) const {
        for (const auto& [frame, m] : m_logs)
            if (m == message) return frame;
        return -1;
    }
    static void Write(const std::filesystem::path& path, const std::string& text) { WriteFile(path, text); }
    std::filesystem::path Source() const { return m_dir.Path() / "game"; }
    std::filesystem::path Writable() const { return m_dir.Path() / "writable"; }

    static constexpr double kStep = 0.125;
    TempDir m_dir;
    std::vector<std::pair<int64_t, std::string>> m_logs;  // frame, message
    std::vector<std::string> m_errors;
    int m_token = 0;

private:
    static void Clean() {
        Engine::Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        GameFramework::AssetSystem::AssetBundleManager::ResetInstance();
        GameFramework::AssetSystem::AssetManager::ResetInstance();
    }
};

}  // namespace VelmoraTest
