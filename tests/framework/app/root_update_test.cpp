// The root's per-frame update of the managers, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "framework/app/game_root.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/core/scene_object_pool.h"
#include "framework/core/singleton.h"
#include "framework/loading/preloading_manager.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace GameFramework;

// A task that fails whenever the preloading manager looks at it.
class BrokenTask : public Loading::ILoadingTask {
public:
    void Start() override {}
    // This is the one member that throws. The others return plain values, so an error seen in the
    // log can only come from the manager asking for the state.
    Loading::LoadingTaskState mTaskState() const override { throw Engine::InvalidOperationError("broken task"); }
    float mProgressingRatio() const override { return 1; }
    Loading::VisitorList getLoadingVisitors() const override { return {}; }
    bool IsDone() const override { return false; }
    float Progress() const override { return 0; }
};

// Starts from reset singletons and a simulated clock, and collects error messages in a list so
// that a test can count them.
class RootUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        ResetSingletonsForTests();
        AssetSystem::AssetBundleManager::ResetInstance();
        AssetSystem::AssetManager::ResetInstance();
        Engine::Runtime::UseSimulatedClock(0.5);
        Engine::PlatformSettings settings;
        settings.assetsFolder = dir / "assets";
        settings.writableDataFolder = dir / "data";
        Engine::Platform::Configure(settings);
        Engine::Debug::SetConsoleOutput(false);
        // The listener captures this, so TearDown has to remove it by its token before the fixture
        // is destroyed.
        token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType t) {
            if (t == Engine::LogType::Error) errors.push_back(m);
        });
    }
    void TearDown() override {
        Engine::Debug::RemoveLogListener(token);
        Engine::Debug::SetConsoleOutput(true);
        Engine::Runtime::Reset();
        ResetSingletonsForTests();
        AssetSystem::AssetBundleManager::ResetInstance();
        AssetSystem::AssetManager::ResetInstance();
        // Workers are drained first, then what they handed to the main thread is delivered. In the
        // other order, late results could reach the next test.
        Engine::WorkerPool::WaitIdle();
        Engine::MainThread::Deliver();
        Engine::Platform::Configure({});
    }
    VelmoraTest::TempDir dir;
    std::vector<std::string> errors;
    int token = 0;
};

// Guards against one manager's error skipping the managers after it in the root's update.
TEST_F(RootUpdateTest, OneManagersFailureSkipsNoOther) {
    auto& pool = SceneObjectPool::Instance();
    pool.Init();
    Loading::PreloadingManager::Instance().PushLoadingTask("broken", std::make_shared<BrokenTask>());
    Engine::SceneObject::Create("GameRoot")->AddComponent<Game::VelmoraGameRoot>();
    for (int frame = 1; frame <= 3; ++frame) {
        // Sampled before the step, because the step itself adds this frame's time to the pool.
        const float before = pool.countTime;
        Engine::Runtime::Step();
        const auto failures = std::count(errors.begin(), errors.end(), "InvalidOperationError in PreloadingManager.Update: broken task");
        // The list is never cleared, so the count is cumulative: 1 after the first frame, 2 after
        // the second, 3 after the third. A task dropped after its first failure would leave it at
        // 1.
        EXPECT_EQ(failures, frame);  // logged each frame
        // The pool comes after the preloading manager, and still counts this frame.
        EXPECT_FLOAT_EQ(pool.countTime, before + Engine::Time::DeltaTime());
    }
    // If the delta were zero, the comparison in the loop would hold even for a pool that was never
    // updated. This rules that out.
    EXPECT_GT(pool.countTime, 0.0f);
}

}  // namespace
