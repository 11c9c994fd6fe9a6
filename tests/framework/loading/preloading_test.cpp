/*
 * Steps PreloadingManager by hand to check how named domains run their loading tasks. Pushing
 * tasks starts the first one at once; finished tasks are noticed in Update, so the tests change a
 * task's state and then step the manager. Scripted tasks cover order, weights and groups, while a
 * real sprite load shows that a finished domain keeps its asset in memory until it is cleared. The
 * manager is a singleton, so it is reset around each test.
 */
#include "tests/framework/assets/asset_fixture.h"

#include "framework/loading/preloading_manager.h"

namespace AssetTest {

VELMORA_DEFINE_TYPE(IconHolder, "Fixture.IconHolder") { type.Field("sprite", &IconHolder::sprite); }

namespace {

using namespace GameFramework::Loading;

// A task whose progress the test sets.
class ManualTask : public ILoadingTask {
public:
    explicit ManualTask(float ratio) : ratio(ratio) {}
    void Start() override { ++starts; }
    // Progress is checked before starts, so a task at 1 reads as done even if Start was never
    // called.
    LoadingTaskState mTaskState() const override {
        return progress >= 1 ? LoadingTaskState::STATE_TASK_DONE : starts ? LoadingTaskState::STATE_TASK_RUNNING : LoadingTaskState::STATE_TASK_READLY;
    }
    float mProgressingRatio() const override { return ratio; }
    VisitorList getLoadingVisitors() const override { return {}; }
    bool IsDone() const override { return progress >= 1; }
    float Progress() const override { return progress; }
    float ratio, progress = 0;
    int starts = 0;
};

class PreloadingTest : public AssetsTest {
protected:
    // The base fixture goes up first and comes down last, so both singleton resets happen while it
    // is in place.
    void SetUp() override {
        AssetsTest::SetUp();
        GameFramework::ResetSingletonsForTests();
    }
    void TearDown() override {
        GameFramework::ResetSingletonsForTests();
        AssetsTest::TearDown();
    }
    static PreloadingManager& Preloading() { return PreloadingManager::Instance(); }
};

TEST_F(PreloadingTest, TasksRunOneAfterAnotherWithWeightedProgress) {
    auto first = std::make_shared<ManualTask>(0.3f), second = std::make_shared<ManualTask>(0.7f);
    Preloading().PushLoadingTask("scene", std::vector<std::shared_ptr<ILoadingTask>>{first, second});
    EXPECT_EQ(first->starts, 1);
    EXPECT_EQ(second->starts, 0);
    first->progress = 0.5f;
    Preloading().Update();
    // Half of a task weighing 0.3, plus nothing from the second: 0.5 * 0.3 = 0.15.
    EXPECT_FLOAT_EQ(Preloading().GetLoadingProcessing("scene"), 0.15f);
    first->progress = 1;
    EXPECT_EQ(second->starts, 0);
    Preloading().Update();  // first seen done: second starts in this frame
    EXPECT_EQ(second->starts, 1);
    second->progress = 0.5f;
    Preloading().Update();
    EXPECT_FLOAT_EQ(Preloading().GetLoadingProcessing("scene"), 0.3f + 0.35f);
    second->progress = 1;
    // A task reaching 1 does not finish the domain by itself; that waits for the next Update.
    EXPECT_FALSE(Preloading().IsLoadingDomainDone("scene"));
    Preloading().Update();
    EXPECT_TRUE(Preloading().IsLoadingDomainDone("scene"));
    EXPECT_FLOAT_EQ(Preloading().GetLoadingProcessing("scene"), 1.0f);

    // A domain nobody pushed has progress 0 yet counts as done, so a loop waiting on it ends at
    // once.
    EXPECT_FLOAT_EQ(Preloading().GetLoadingProcessing("never"), 0.0f);
    EXPECT_TRUE(Preloading().IsLoadingDomainDone("never"));
    Preloading().ClearLoadingTaskDomainName("never");
}

TEST_F(PreloadingTest, EmptyTasksAndGroups) {
    auto empty = EmptyTask::Create(1.0f);
    Preloading().PushLoadingTask("d", empty);
    EXPECT_TRUE(empty->IsDone());  // its Start made it done
    EXPECT_FALSE(Preloading().IsLoadingDomainDone("d"));
    Preloading().Update();
    EXPECT_TRUE(Preloading().IsLoadingDomainDone("d"));

    auto a = std::make_shared<ManualTask>(0), b = std::make_shared<ManualTask>(0);
    auto group = AssetLoadTaskGroup::Create({a, b}, 1.0f);
    group->Start();
    EXPECT_EQ(a->starts + b->starts, 2);
    a->progress = 1;
    b->progress = 0.5f;
    // Both ratios are 0, so a ratio-weighted sum would give 0; the group yields the plain mean, (1
    // + 0.5) / 2 = 0.75.
    EXPECT_FLOAT_EQ(group->Progress(), 0.75f);
    EXPECT_FALSE(group->IsDone());
    EXPECT_EQ(group->mTaskState(), LoadingTaskState::STATE_TASK_RUNNING);
    b->progress = 1;
    EXPECT_EQ(group->mTaskState(), LoadingTaskState::STATE_TASK_DONE);
}

TEST_F(PreloadingTest, DomainsKeepTheirAssetsLoaded) {
    Boot();
    auto task = AssetLoadTask<Engine::Sprite>::Create("ui/common", "coin", 1.0f);
    EXPECT_EQ(task->mTaskState(), LoadingTaskState::STATE_TASK_READLY);
    Preloading().PushLoadingTask("ui", task);
    EXPECT_EQ(task->mTaskState(), LoadingTaskState::STATE_TASK_RUNNING);
    for (int frame = 0; frame < 4 && !Preloading().IsLoadingDomainDone("ui"); ++frame) {
        Frame();
        Preloading().Update();
    }
    ASSERT_TRUE(Preloading().IsLoadingDomainDone("ui"));
    // Drops the test's own reference, so it cannot be what keeps the sprite loaded below.
    task.reset();
    const std::string key = "Sprite_ui/common_coin";
    Frames(8);  // 4 s: the domain still holds the visitor
    EXPECT_TRUE(Assets().HasPrototype(key));
    Preloading().ClearLoadingTaskDomainName("ui");
    // At half a second a frame this is 3 s, enough for the released prototype to go.
    Frames(6);
    EXPECT_FALSE(Assets().HasPrototype(key));
}

}  // namespace
}  // namespace AssetTest
