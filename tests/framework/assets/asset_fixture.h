#pragma once
// A packed copy of the fixture game in a temporary folder, the platform pointed at it, the
// simulated clock, and frames that run the bundle and asset managers the way the root does.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/bundle/asset.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/threads.h"
#include "engine/platform/platform.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/assets/obb_manager.h"
#include "tests/support/temp_dir.h"
#include "tools/pack/packer.h"

namespace AssetTest {

// The template's icon holder: a component with an asset reference field.
class IconHolder : public Engine::Behaviour {
    VELMORA_TYPE(IconHolder, Engine::Behaviour)
public:
    Engine::Ref<Engine::Sprite> sprite;
};

inline const std::string kFixture = std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/minigame";

// Keeps every worker busy while it lives, so background work handed over meanwhile waits in the
// queue (a load caught half way). Frame() must not run while a gate is closed.
class WorkerGate {
public:
    WorkerGate() {
        for (std::size_t i = 0; i < Engine::WorkerPool::ThreadCount(); ++i) {
            Engine::WorkerPool::Run([this] {
                std::unique_lock lock(m_mutex);
                ++m_waiting;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_open; });
            });
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting == Engine::WorkerPool::ThreadCount(); });
    }
    ~WorkerGate() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
        Engine::WorkerPool::WaitIdle();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_waiting = 0;
    bool m_open = false;
};

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(0.5);
        Engine::Debug::SetConsoleOutput(false);
        token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType t) {
            if (t != Engine::LogType::Log) logs.push_back(m);
            if (t == Engine::LogType::Error) errors.push_back(m);
        });
        VelmoraPack::PackOptions options;
        options.gameDir = FixtureDir();
        options.outDir = dir / "out";
        options.packageName = "app.apk";
        VelmoraPack::Pack(options);
        UseFolderProfile();
        GameFramework::AssetSystem::ObbManager::GetInstance().Reset();
    }
    void TearDown() override {
        GameFramework::AssetSystem::AssetManager::ResetInstance();
        GameFramework::AssetSystem::AssetBundleManager::ResetInstance();
        Engine::WorkerPool::WaitIdle();
        Engine::Runtime::Reset();
        Engine::MainThread::Deliver();
        Engine::Debug::RemoveLogListener(token);
        Engine::Platform::Configure({});
    }
    // The game tree that SetUp packs.
    virtual std::string FixtureDir() const { return kFixture; }
    void UseFolderProfile() {
        Engine::PlatformSettings s;
        s.assetsFolder = dir / "out";
        s.writableDataFolder = dir / "data";
        Engine::Platform::Configure(s);
    }
    void UsePackageProfile() {
        Engine::PlatformSettings s;
        s.profile = Engine::PlatformProfile::Package;
        s.packagePath = dir / "out/app.apk";
        s.writableDataFolder = dir / "data";
        Engine::Platform::Configure(s);
        GameFramework::AssetSystem::AndroidAssetHelper::Initialize();
    }
    // One frame as the application root runs it: the bundle manager, then the asset manager.
    void Frame() {
        Engine::WorkerPool::WaitIdle();  // deterministic: background work of the last frame is done
        Engine::Runtime::Step();
        Bundles().Update();
        Assets().Update();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until `done` holds, at most `limit` of them: false when it never did, so a wait
    // fails instead of hanging.
    bool FramesUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        return done();
    }
    // The errors logged so far that contain `text`.
    int ErrorsWith(const std::string& text) const {
        return static_cast<int>(
            std::count_if(errors.begin(), errors.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; }));
    }
    static GameFramework::AssetSystem::AssetBundleManager& Bundles() { return GameFramework::AssetSystem::AssetBundleManager::GetInstance(); }
    static GameFramework::AssetSystem::AssetManager& Assets() { return GameFramework::AssetSystem::AssetManager::GetInstance(); }
    // The start-up steps that bring the manifest in.
    void Boot() {
        auto manifest = Bundles().Initialize();
        ASSERT_TRUE(FramesUntil([&] { return manifest->IsDone(); }, 3));
        ASSERT_FALSE(manifest->IsFailed());
        manifest->LoadAssetBundleManifestAsync();
        ASSERT_TRUE(FramesUntil([&] { return manifest->IsAssetBundleManifestReady(); }, 3));
        manifest->DoSetAssetBundleManifest();
        Assets().Init();
        manifestVisitor = manifest;
    }
    bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }

    VelmoraTest::TempDir dir;
    std::vector<std::string> logs;    // warnings and errors
    std::vector<std::string> errors;
    std::shared_ptr<GameFramework::AssetSystem::AssetBundleManifestVisitor> manifestVisitor;
    int token = 0;
};

}  // namespace AssetTest
