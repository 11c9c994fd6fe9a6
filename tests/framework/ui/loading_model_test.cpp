// The loading context's counted requests and progress messages; models and their manager.
#include "tests/framework/ui/ui_fixture.h"

#include <map>

namespace UITest {
namespace {

class Loading : public UITestBase {
protected:
    void SetUp() override {
        UITestBase::SetUp();
        Script("LoadingCtx", "loading = Loading()");
        Boot(kPrelude + "UIConfig = {Contexts = {'LoadingCtx'}, Frameworks = {}} ModelConfig = {}");
        ClearTrace();
    }
    LoadingUIContext& L() { return *UI().loadingContext(); }
    std::string Shown() {
        return std::string(L().IsShowLoading() ? "full" : "-") + "/" + (L().IsShowTinyLoading() ? "tiny" : "-");
    }
    // A preloading task whose progress the test sets.
    struct ManualTask : GameFramework::Loading::ILoadingTask {
        float progress = 0;
        void Start() override {}
        GameFramework::Loading::LoadingTaskState mTaskState() const override { return GameFramework::Loading::LoadingTaskState::STATE_TASK_RUNNING; }
        float mProgressingRatio() const override { return 1.0f; }
        GameFramework::Loading::VisitorList getLoadingVisitors() const override { return {}; }
        bool IsDone() const override { return false; }
        float Progress() const override { return progress; }
    };
    ManualTask& Domain(const std::string& name) {
        auto& task = tasks[name];
        if (!task) {
            task = std::make_shared<ManualTask>();
            GameFramework::Loading::PreloadingManager::Instance().PushLoadingTask(name, task);
        }
        return *task;
    }
    std::map<std::string, std::shared_ptr<ManualTask>> tasks;
};

TEST_F(Loading, CountedRequestsAndTheFullScreenWinning) {
    EXPECT_EQ(View("Loading", "Full").viewState(), UIViewState::STATE_DISMISSED);  // waking opened nothing
    struct Step {
        const char* request;
        const char* shown;
    };
    const Step steps[] = {
        {"ShowLoading", "full/-"},     {"ShowLoading", "full/-"},         {"HideLoading", "full/-"},
        {"ShowTinyLoading", "full/-"}, {"HideLoading", "-/tiny"},         {"ShowLoading", "full/-"},
        {"HideLoading", "-/tiny"},     {"HideTinyLoading", "-/-"},        {"HideTinyLoading", "-/-"},
        {"ShowTinyLoading", "-/tiny"}, {"ShowTinyLoading", "-/tiny"},
    };
    for (const Step& s : steps) {
        Lua("loading:" + std::string(s.request) + "()");
        EXPECT_EQ(Shown(), s.shown) << "after " << s.request;
    }
    // Not clamped: the extra hide went below zero, and a show then brings the indicator back
    // while the count is only 0 (the show rule looks at the full screen alone).
    EXPECT_EQ(L().TinyLoadingCount(), 1);
    // The full screen opened twice (a second show while up does not reopen it).
    EXPECT_EQ(Trace(), "Full.Open Tiny.Open Full.Open Tiny.Open Tiny.Open");
    EXPECT_EQ(View("Loading", "Full").viewState(), UIViewState::STATE_CLOSED);
    EXPECT_EQ(View("Loading", "Tiny").viewState(), UIViewState::STATE_OPENED);
}

TEST_F(Loading, ProgressIsSentOnlyWhenItChangesAndOnlyWithADomain) {
    Domain("Town").progress = 0.25f;
    UI().ShowLoading("Town");
    Frames(2);
    EXPECT_EQ(Trace(), "Full.Open progress=0.25");
    Domain("Town").progress = 0.5f;
    Frame();
    UI().ShowLoading("Town");
    UI().HideLoading();  // still up, but the domain is cleared: no more messages
    Domain("Town").progress = 0.75f;
    Frames(2);
    EXPECT_EQ(Trace(), "Full.Open progress=0.25 progress=0.5");
    EXPECT_FALSE(L().ProgressDomain().has_value());
    EXPECT_TRUE(L().IsShowLoading());
    UI().HideLoading();
    // The last value sent is kept across loadings: an unchanged first value sends nothing.
    ClearTrace();
    Domain("Map").progress = 0.5f;
    UI().ShowLoading("Map");
    Frames(2);
    EXPECT_EQ(Trace(), "Full.Open");
    Domain("Map").progress = 1.0f;
    Frame();
    EXPECT_EQ(Trace(), "Full.Open progress=1.0");
    // Unknown domains read as 0; the tiny requests go through the manager unchanged.
    UI().HideLoading();
    UI().ShowTinyLoading();
    EXPECT_EQ(Shown(), "-/tiny");
    UI().HideTinyLoading();
    EXPECT_EQ(Shown(), "-/-");
}

class Models : public UITestBase {
protected:
    void SetUp() override {
        UITestBase::SetUp();
        Script("LoadingCtx", "Loading()");
        Script("BagModel", R"(
local m = CS.Game.UISystem.LuaModel('Bag')
m:ConnectLua({
  Init = function(self) T('Bag.Init') end,
  Update = function(self) T('Bag.Update') if bagFails then error('bag broke') end end,
  Dismiss = function(self) T('Bag.Dismiss') end})
Bag = {}
function Bag.Count(self, a, b) return self.Name, a + b, 'done' end
)");
        Script("QuietModel", "quiet = CS.Game.UISystem.LuaModel('Quiet') quiet:ConnectLua({})");
        Boot(kPrelude + R"(UIConfig = {Contexts = {'LoadingCtx'}, Frameworks = {}}
                           ModelConfig = {'BagModel', 'QuietModel'})");
    }
    ModelManager& MM() { return ModelManager::Instance(); }
};

TEST_F(Models, UpdatedOnlyBetweenInitAndDestory) {
    ASSERT_EQ(MM().AllModels().size(), 2u);
    Frames(2);
    EXPECT_EQ(Trace(), "");  // before Init
    Lua("CS.Game.UISystem.ModelManager.Instance:Init()");
    EXPECT_TRUE(MM().IsInited());
    Frame();
    EXPECT_EQ(Trace(), "Bag.Init Bag.Update");
    EXPECT_FALSE(dynamic_cast<LuaModel&>(*MM().GetModel("Quiet")).HasUpdate());
    MM().Destory();
    EXPECT_EQ(MM().NotificationMap(), nullptr);
    Frames(2);
    EXPECT_EQ(Trace(), "Bag.Init Bag.Update Bag.Dismiss");
    MM().Init();  // the models stay registered
    Frame();
    EXPECT_EQ(Trace(), "Bag.Init Bag.Update Bag.Dismiss Bag.Init Bag.Update");
}

// Guards against one model's failing update skipping the models after it in that frame.
TEST_F(Models, AFailingModelUpdateIsLoggedAndTheOthersStillUpdate) {
    Lua(R"(later = CS.Game.UISystem.LuaModel('Later')
           later:ConnectLua({Update = function(self) T('Later.Update') end}))");
    MM().Init();
    Lua("bagFails = true");
    Frames(2);
    EXPECT_EQ(Trace(), "Bag.Init Bag.Update Later.Update Bag.Update Later.Update");
    const auto failures = std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
        return e.starts_with("LuaError in model Bag.Update: ") && e.find("bag broke") != std::string::npos;
    });
    EXPECT_EQ(failures, 2) << ::testing::PrintToString(errors);
}

TEST_F(Models, InvokeGetModelAndDuplicateNames) {
    EXPECT_EQ(Eval<std::string>("table.concat(CS.Game.UISystem.ModelManager.Instance:GetModel('Bag'):Invoke('Count', {2, 3}), ',')"),
              "Bag,5,done");
    EXPECT_TRUE(Eval<bool>("CS.Game.UISystem.ModelManager.Instance:GetModel('Bag'):Invoke('Missing', {}) == nil"));
    EXPECT_TRUE(Eval<bool>("quiet:Invoke('Count', {}) == nil"));  // no global table "Quiet"
    EXPECT_NE(LuaError("CS.Game.UISystem.ModelManager.Instance:GetModel('Nope')").find("KeyNotFoundError"), std::string::npos);
    EXPECT_NE(LuaError("CS.Game.UISystem.LuaModel('Bag')").find("Key: Bag"), std::string::npos);
    EXPECT_EQ(MM().AllModels().size(), 2u);
    Lua("quiet:RegisterNtfListener('bag_changed')");
    EXPECT_NE(LuaError("quiet:RegisterNtfListener('bag_changed')").find("Key: bag_changed"), std::string::npos);
    ASSERT_NE(MM().NotificationMap(), nullptr);
    EXPECT_EQ(MM().NotificationMap()->size(), 1u);
}

}  // namespace
}  // namespace UITest
