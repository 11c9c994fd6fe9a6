// Registration, configuration and the framework switch, frame by frame.
#include "tests/framework/ui/ui_fixture.h"

#include "engine/core/errors.h"
#include "engine/core/transform.h"

namespace UITest {
namespace {

class FrameworkSwitch : public UITestBase {
protected:
    void SetUp() override {
        UITestBase::SetUp();
        Script("LoadingCtx", "Loading()");
        Script("MainCtx", R"(
local c = Ctx('Main', {Update = function(self) mainUpdates = (mainUpdates or 0) + 1 if mainFails then error(mainFails) end end})
View(c, 'MainView', true, {GetPreloadResourceInfo = function(v)
  T('MainView.Preload')
  return {{CS.Game.UISystem.UIPreloadType.TYPE_SPRITE, CS.Game.UISystem.UIPreloadPriority.PRIORITY_STANDARD, 'coin', 'ui/common'},
          {CS.Game.UISystem.UIPreloadType.TYPE_SPRITE, CS.Game.UISystem.UIPreloadPriority.PRIORITY_LOW, 'gem', 'ui/common'},
          'not a record'}
end})
View(c, 'Side', false)
)");
        Script("ShopCtx", R"(
local c = Ctx('Shop')
View(c, 'ShopView', true, {GetPreloadResourceInfo = function(v)
  return {{CS.Game.UISystem.UIPreloadType.TYPE_TEMPLATE, CS.Game.UISystem.UIPreloadPriority.PRIORITY_STANDARD, 'Badge', 'ui/login'}}
end})
)");
        Script("LoginCtx", "local c = Ctx('Login', {Update = function(self) loginUpdates = (loginUpdates or 0) + 1 end}) View(c, 'LoginView', true)");
        Boot(kPrelude + R"(
UIConfig = {
  Contexts = {'LoadingCtx', 'MainCtx', 'ShopCtx', 'LoginCtx'},
  Frameworks = {Login = {'Login'}, Main = {'Main', 'Shop', 'Ghost'}, Empty = {}, [7] = {'Login'}},
}
ModelConfig = {}
)");
    }
    // Runs the switch as a nested routine would and reports whether it is still running.
    Engine::RoutineHandle Switch(const std::string& key) { return root->StartRoutine(UI().DoChangeActivitedUIFramework(key)); }
    bool SpriteReady(const std::string& name) {
        return Assets::AssetManager::GetInstance().LoadAssetAsync<Engine::Sprite>(name, "ui/common")->IsDone();
    }
};

TEST_F(FrameworkSwitch, InitReadsTheConfigurationAndStartInitialisesEveryContext) {
    EXPECT_TRUE(Logged("context fileName : MainCtx"));
    EXPECT_TRUE(Logged("Register LoadingUIContext : Loading"));
    EXPECT_TRUE(Logged("Register Context : Shop"));
    EXPECT_TRUE(Logged("frame : Main"));
    EXPECT_FALSE(Logged("frame : 7"));  // a non-string framework key is skipped
    ASSERT_NE(UI().FindFramework("Main"), nullptr);
    EXPECT_EQ(UI().FindFramework("Main")->mContentContexts(), (std::vector<std::string>{"Main", "Shop", "Ghost"}));
    // AllContexts: registration order, without the loading context; Start ran every Init.
    std::vector<std::string> keys;
    for (auto& c : UI().AllContexts()) keys.push_back(c->mKey());
    EXPECT_EQ(keys, (std::vector<std::string>{"Main", "Shop", "Login"}));
    EXPECT_EQ(Trace(), "Main.Init Shop.Init Login.Init");
    EXPECT_TRUE(Logged("context_Main"));
    EXPECT_EQ(UI().loadingContext()->mState(), UIContextState::STATE_AWAKED);
    EXPECT_EQ(Context("Main").mState(), UIContextState::STATE_SLEEPED);
    // The scene: UIRoot holds the camera and one node per context, view nodes below, inactive.
    Engine::Transform* uiRoot = UI().root();
    ASSERT_NE(uiRoot, nullptr);
    EXPECT_NE(uiRoot->Find("UICamera"), nullptr);
    EXPECT_NE(UI().UICamera(), nullptr);
    Engine::Transform* node = uiRoot->Find("context_Main/viewNode_MainView");
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->GetSceneObject()->ActiveSelf());
    EXPECT_NE(uiRoot->Find("context_Loading/viewNode_Full"), nullptr);
    EXPECT_TRUE(UI().isStarted());
    EXPECT_TRUE(Eval<bool>("CS.Game.UISystem.UIManager.Instance.UICamera.SceneObject.Name == 'UICamera'"));
    EXPECT_TRUE(Eval<bool>("CS.Game.UISystem.UIManager.Instance.CircleWipe == nil"));
    EXPECT_EQ(Eval<int>("#CS.Game.UISystem.UIManager.Instance.AllContexts"), 3);
}

using Registration = UITestBase;

TEST_F(Registration, ScriptErrorsAndDuplicateKeysAreLoggedAndTheRestRuns) {
    Script("ShopCtx", "Ctx('Shop')");
    Script("BrokenCtx", "error('broken script')");
    Script("DupCtx", "Ctx('Shop') Ctx('Extra')");
    Script("LoadingCtx", "Loading()");
    Boot(kPrelude + "UIConfig = {Contexts = {'ShopCtx', 'BrokenCtx', 'DupCtx', 'LoadingCtx'}, Frameworks = {}} ModelConfig = {}");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("broken script"), std::string::npos);
    EXPECT_NE(errors[1].find("An item with the same key has already been added. Key: Shop"), std::string::npos);
    EXPECT_EQ(UI().AllContexts().size(), 1u);  // the duplicate failed and stopped its script
    EXPECT_TRUE(Logged("context fileName : LoadingCtx"));
    EXPECT_NE(UI().loadingContext(), nullptr);
}

TEST_F(FrameworkSwitch, WakesInTheFirstFrameAndEndsAfterTwoTrailingYields) {
    ClearTrace();
    Engine::RoutineHandle h = Switch("Login");
    EXPECT_EQ(Trace(), "Login.Awake LoginView.Create LoginView.Open");
    EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_AWAKED);
    EXPECT_EQ(View("Login", "LoginView").viewState(), UIViewState::STATE_OPENED);
    EXPECT_TRUE(View("Login", "LoginView").mViewRootNode()->GetSceneObject()->ActiveSelf());
    // Started between frames: the walk is the first step, the next two frames resume it.
    Frame();
    EXPECT_TRUE(h.IsRunning());
    Frame();
    EXPECT_FALSE(h.IsRunning());
    // Switching to the framework that is active changes nothing and costs the same.
    ClearTrace();
    h = Switch("Login");
    Frame();
    EXPECT_TRUE(h.IsRunning());
    Frame();
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Trace(), "");
}

TEST_F(FrameworkSwitch, WaitsForEachStandardPreloadBeforeTheNextContext) {
    Switch("Login");
    Frames(3);
    ClearTrace();
    Engine::RoutineHandle h = Switch("Main");
    // Main wakes at once and starts its preload; Shop waits, and Login stays awake meanwhile.
    EXPECT_EQ(Trace(), "Main.Awake MainView.Create MainView.Open MainView.Preload");
    EXPECT_EQ(Context("Shop").mState(), UIContextState::STATE_SLEEPED);
    EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_AWAKED);
    int waited = 0;
    while (!SpriteReady("coin")) {
        const int before = Eval<int>("loginUpdates");
        Frame();
        ++waited;
        ASSERT_LT(waited, 100);
        // The wake happens in the very frame whose asset update completed the load.
        EXPECT_EQ(Context("Shop").mState() == UIContextState::STATE_AWAKED, SpriteReady("coin")) << "frame " << waited;
        EXPECT_EQ(Eval<int>("loginUpdates"), before + 1);  // the old context is still updated
    }
    EXPECT_GE(waited, 1);
    // Shop's template preload (a bundle with a dependency) now holds back Login's sleep, frame
    // for frame. Probing starts no load: Shop's preload has asked for it already.
    auto badgeReady = [] {
        return Assets::AssetManager::GetInstance().LoadAssetAsync<Engine::SceneObjectTemplate>("Badge", "ui/login")->IsDone();
    };
    for (int i = 0; !badgeReady(); ++i) {
        ASSERT_LT(i, 100);
        EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_AWAKED);
        Frame();
        EXPECT_EQ(Context("Login").mState() == UIContextState::STATE_SLEEPED, badgeReady());
    }
    EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_SLEEPED);
    EXPECT_EQ(View("Main", "MainView").HeldVisitorCount(), 2u);  // low priority loads start too
    Frame();
    EXPECT_TRUE(h.IsRunning());
    Frame();
    EXPECT_FALSE(h.IsRunning());

    // The preload list is fetched once; after a dismiss it is fetched again. Loaded preloads cost
    // no frame.
    ClearTrace();
    Switch("Login");
    Frames(3);
    Switch("Main");
    EXPECT_EQ(Context("Shop").mState(), UIContextState::STATE_AWAKED);
    EXPECT_EQ(Trace().find("MainView.Preload"), std::string::npos);
    View("Main", "MainView").Dismiss();
    EXPECT_EQ(View("Main", "MainView").HeldVisitorCount(), 0u);
    View("Main", "MainView").DoPreload();
    EXPECT_NE(Trace().find("MainView.Preload"), std::string::npos);
}

TEST_F(FrameworkSwitch, UnknownAndEmptyFrameworks) {
    Switch("Login");
    Frames(3);
    errors.clear();
    Engine::RoutineHandle h = Switch("Nowhere");
    EXPECT_FALSE(h.IsRunning());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("KeyNotFoundError"), std::string::npos);
    EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_AWAKED);
    // A framework naming no registered context puts everything to sleep; the loading context
    // is never touched.
    Switch("Empty");
    EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_SLEEPED);
    EXPECT_EQ(UI().loadingContext()->mState(), UIContextState::STATE_AWAKED);
    // ChangeUIFramework goes through the routine host and returns at once.
    UI().ChangeUIFramework("Login");
    EXPECT_EQ(Context("Login").mState(), UIContextState::STATE_AWAKED);
}

TEST_F(FrameworkSwitch, SleepFreezesOpenViewsAndTheNextWakeReopensThem) {
    Switch("Main");
    Frames(5);
    BaseUIContext& main = Base("Main");
    main.CloseView("MainView");
    main.OpenView("Side");
    ClearTrace();
    Switch("Login");
    EXPECT_EQ(Trace(), "Main.Sleep Shop.Sleep Login.Awake LoginView.Create LoginView.Open");
    EXPECT_EQ(View("Main", "Side").viewState(), UIViewState::STATE_CLOSED);
    ASSERT_TRUE(main.FrozenViews());
    EXPECT_EQ(main.FrozenViews()->size(), 1u);
    Frames(3);
    Switch("Main");
    // Side (not a default view) comes back; MainView stays closed.
    EXPECT_EQ(View("Main", "Side").viewState(), UIViewState::STATE_OPENED);
    EXPECT_EQ(View("Main", "MainView").viewState(), UIViewState::STATE_CLOSED);
    Frames(3);
    // With sleep-with-reset the next wake opens the default views instead.
    main.SetSleepWithReset(true);
    Switch("Login");
    EXPECT_FALSE(main.FrozenViews());
    Frames(3);
    Switch("Main");
    EXPECT_EQ(View("Main", "MainView").viewState(), UIViewState::STATE_OPENED);
    EXPECT_EQ(View("Main", "Side").viewState(), UIViewState::STATE_CLOSED);
    // Reset does the same for one wake.
    main.SetSleepWithReset(false);
    main.CloseView("MainView");
    main.OpenView("Side");
    Frames(3);
    Switch("Login");
    main.Reset();
    Frames(3);
    Switch("Main");
    EXPECT_EQ(View("Main", "MainView").viewState(), UIViewState::STATE_OPENED);
}

TEST_F(FrameworkSwitch, ContextsAreUpdatedEveryFrameViewsOnlyWhileAwake) {
    Frame();
    EXPECT_EQ(Eval<int>("loginUpdates"), 1);  // asleep, still updated
    Lua(R"(
      local peer = {}
      function peer.Update(v) viewUpdates = (viewUpdates or 0) + 1 end
      lateView = CS.Game.UISystem.LuaUIView('Late')
      lateView:ConnectLua(peer))");
    auto late = Eval<std::shared_ptr<LuaUIView>>("lateView");
    Base("Login").RegisterView(late);
    late->Open();
    Frame();
    EXPECT_EQ(Eval<int>("viewUpdates or 0"), 0);
    Switch("Login");
    Frame();
    EXPECT_EQ(Eval<int>("viewUpdates"), 1);
    EXPECT_THROW(Base("Login").OpenView("Nope"), Engine::KeyNotFoundError);
    EXPECT_THROW(Base("Login").CloseView("Nope"), Engine::KeyNotFoundError);
    EXPECT_THROW(Base("Login").RegisterView(late), Engine::ArgumentError);
    Base("Login").SendViewMessage("Nope", std::any());
    EXPECT_TRUE(Logged("no View Named Nope"));
}

// Guards against one context's failing update skipping the contexts after it in that frame.
TEST_F(FrameworkSwitch, AFailingContextUpdateIsLoggedAndTheOthersStillUpdate) {
    Frame();
    Lua("mainFails = 'main broke'; mainUpdates = 0; loginUpdates = 0");
    for (int frame = 1; frame <= 3; ++frame) {
        Frame();
        EXPECT_EQ(Eval<int>("mainUpdates"), frame);
        EXPECT_EQ(Eval<int>("loginUpdates"), frame);  // registered after Main
        const auto failures = std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
            return e.starts_with("LuaError in context Main.Update: ") && e.find("main broke") != std::string::npos;
        });
        EXPECT_EQ(failures, frame) << ::testing::PrintToString(errors);
    }
    // A failure of our own is named by its type; the loading context, updated first, skips nothing.
    struct Broken : BaseUIContext {
        using BaseUIContext::BaseUIContext;
        void OnInit() override {}
        void OnAwake() override { Awaked(); }
        void OnSleep() override {}
        void OnUpdate() override { throw Engine::InvalidOperationError("broken context"); }
    };
    Lua("mainFails = nil");
    UI().RegisterContext(std::make_shared<Broken>("Broken"));
    Frame();
    EXPECT_EQ(Eval<int>("mainUpdates"), 4);
    EXPECT_TRUE(Logged("InvalidOperationError in context Broken.Update: broken context"));
}

}  // namespace
}  // namespace UITest
