// Views: transitions and their notifications, closing with and without a script "Close", the
// load request queues, synchronous template loads, delayed calls and events.
#include "tests/framework/ui/ui_fixture.h"

#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"

namespace UITest {
namespace {

// Runs views inside a booted UI with one context, Home, that owns two of them: Plain, which is
// open from the start and has no script Close, and Fading, which starts closed and has one. Tests
// act mostly through Lua, step time with Frame, and then compare view state and the trace, the
// list of labels that the script hooks write in the order they run. That order is the main thing
// under test, since it shows when loads, delayed calls and events are handled relative to the
// updates. The framework "None" has no contexts, and switching to it puts Home to sleep.
class Views : public UITestBase {
protected:
    void SetUp() override {
        UITestBase::SetUp();
        Script("LoadingCtx", "Loading()");
        // Fading's Close only writes a label and does not call Closed, so the view stays in its
        // closing state until a test ends it. The zeroDelayFromUpdate flag lets a test schedule a
        // call from inside Home's own update, and it clears itself so that this happens once.
        Script("HomeCtx", R"(
home = Ctx('Home', {Update = function(self)
  T('Home.Update')
  if zeroDelayFromUpdate then zeroDelayFromUpdate = false; self:DelayCall(self, 0, function() T('zero') end) end
end})
plain = View(home, 'Plain', true, {Update = function(v) T('Plain.Update') end})
fading = View(home, 'Fading', false, {
  Close = function(v) T('Fading.Close') end,
  Update = function(v) T('Fading.Update') end})
function Loaded(v, param, asset) T(param .. '=' .. (asset and asset.Name or 'nil')) end
)");
        Boot(kPrelude + "UIConfig = {Contexts = {'LoadingCtx', 'HomeCtx'}, Frameworks = {Home = {'Home'}, None = {}}} ModelConfig = {}");
        UI().ChangeUIFramework("Home");
        // Gives Home and Plain time to open; the trace is then cleared so that each test starts
        // from an empty one.
        Frames(3);
        ClearTrace();
    }
    LuaUIView& Plain() { return View("Home", "Plain"); }
    LuaUIView& Fading() { return View("Home", "Fading"); }
};

TEST_F(Views, StateNotificationsArriveADecisecondLaterInOrder) {
    Lua("states = {} fading:AddStateUpdateListener(function(v, s) states[#states + 1] = s end)");
    // The state is already OPENED when the call returns; only the listener hears about it later.
    // One frame is 0.05 s, so nothing has arrived after the first, and by 0.15 s both states have,
    // in order.
    Lua("fading:Open()");
    EXPECT_EQ(Fading().viewState(), UIViewState::STATE_OPENED);  // opening and open at once
    EXPECT_EQ(Trace(), "Fading.Create Fading.Open");
    Frame();  // 0.05 s
    EXPECT_EQ(Eval<int>("#states"), 0);
    Frames(2);
    EXPECT_EQ(Eval<int>("#states"), 2);
    EXPECT_EQ(Eval<int>("states[1]"), static_cast<int>(UIViewState::STATE_OPENING));
    EXPECT_EQ(Eval<int>("states[2]"), static_cast<int>(UIViewState::STATE_OPENED));
}

TEST_F(Views, CloseWithoutScriptFunctionEndsAtOnceWithOneItWaitsForClosed) {
    Lua("home:CloseView('Plain')");
    EXPECT_EQ(Plain().viewState(), UIViewState::STATE_CLOSED);
    EXPECT_FALSE(Plain().mViewRootNode()->GetSceneObject()->ActiveSelf());

    // Fading has a script Close, so the view waits in CLOSING, with its node still active, until
    // the script calls Closed.
    Lua("home:OpenView('Fading') home:CloseView('Fading')");
    EXPECT_EQ(Fading().viewState(), UIViewState::STATE_CLOSING);
    ClearTrace();
    Frame();
    EXPECT_EQ(Trace(), "Home.Update Fading.Update");  // a closing view is still updated
    EXPECT_TRUE(Fading().mViewRootNode()->GetSceneObject()->ActiveSelf());
    // Reopening a closing view runs no Create; a dismissed one creates again.
    ClearTrace();
    Lua("home:OpenView('Fading')");
    EXPECT_EQ(Trace(), "Fading.Open");
    Lua("home:CloseView('Fading') fading:Closed()");
    EXPECT_EQ(Fading().viewState(), UIViewState::STATE_CLOSED);
    EXPECT_FALSE(Fading().mViewRootNode()->GetSceneObject()->ActiveSelf());
    ClearTrace();
    Lua("fading:Dismiss() home:OpenView('Fading')");
    EXPECT_EQ(Trace(), "Fading.Dismiss Fading.Create Fading.Open");
    Lua("home:OpenView('Plain')");
    // Fading was opened before Plain, yet Plain comes first, so the list does not follow the order
    // of opening.
    EXPECT_EQ(Eval<std::string>("table.concat(home:ReturnAllOpenView(), ',')"), "Plain,Fading");
    Lua("home:CloseView('Plain') fading:Close() fading:Closed()");
    EXPECT_EQ(Eval<int>("#home:ReturnAllOpenView()"), 0);
}

TEST_F(Views, AsyncLoadsAreDeliveredInTheViewUpdateInRequestOrder) {
    // Loaded already: still delivered in the next update, not during the call.
    ASSERT_NE(Plain().LoadSprite("coin", "ui/common"), nullptr);
    Lua("plain:LoadSpriteAsync('coin', 'ui/common', Loaded, 'a')");
    EXPECT_EQ(Trace(), "");
    Frame();
    // Delivery happens after the context's update hook and before the view's own, so a view's
    // Update can already use what arrived.
    EXPECT_EQ(Trace(), "Home.Update a=coin Plain.Update");

    // A slow template request does not hold back a quick sprite behind it; two quick ones keep
    // their order; a request without callback just goes.
    ClearTrace();
    Lua(R"(plain:LoadSceneObjectAsync('LoginPanel', 'ui/login', function(v, p, obj) T(p .. '=' .. obj.Name) panel = obj end, 't')
           plain:LoadSpriteAsync('gem', 'ui/common', Loaded, 'g1')
           plain:LoadSpriteAsync('gem', 'ui/common', Loaded, 'g2')
           plain:LoadSpriteAsync('gem', 'ui/common'))");
    // The request without a callback counts as pending too, which makes four.
    EXPECT_EQ(Plain().PendingRequestCount(), 4u);
    // Runs until only the slow template is left. The limit of 20 frames lets the test fail instead
    // of hanging if a load does not finish.
    for (int i = 0; i < 20 && Plain().PendingRequestCount() > 1; ++i) Frame();
    EXPECT_EQ(Trace().find("t="), std::string::npos) << Trace();
    EXPECT_NE(Trace().find("Home.Update g1=gem g2=gem Plain.Update"), std::string::npos) << Trace();
    for (int i = 0; i < 20 && Plain().PendingRequestCount() > 0; ++i) Frame();
    EXPECT_NE(Trace().find("t=LoginPanel"), std::string::npos);
}

TEST_F(Views, ClosingDropsPendingDeliveries) {
    Lua("plain:LoadSceneObjectAsync('Badge', 'ui/login', function() T('late') end)");
    Lua("home:CloseView('Plain')");
    // The queue is emptied during the close itself. Reopening and running ten frames then shows
    // that the dropped callback does not come back with the view.
    EXPECT_EQ(Plain().PendingRequestCount(), 0u);
    Lua("home:OpenView('Plain')");
    Frames(10);
    EXPECT_EQ(Trace().find("late"), std::string::npos);
    // A view that is not updated (its context asleep) delivers nothing until it is again.
    Lua("plain:LoadSpriteAsync('coin', 'ui/common', Loaded, 'held')");
    UI().ChangeUIFramework("None");
    Frames(5);
    EXPECT_EQ(Trace().find("held"), std::string::npos);
}

TEST_F(Views, SynchronousTemplateLoadsRenderRootCanvasesWithTheUICamera) {
    Engine::Transform* parent = Plain().mViewRootNode();
    std::vector<std::pair<Engine::Transform*, Engine::Transform*>> seen;
    // Stands in for the material hook to record its arguments. The lambda holds a reference to a
    // local, so it is removed right after the load and before the first ASSERT, which could leave
    // the test early.
    UIMaterialSeam::OnLoadSceneObjectOnUI = [&](Engine::Transform* p, Engine::Transform* i) { seen.emplace_back(p, i); };
    Engine::SceneObject* panel = Plain().LoadSceneObject("LoginPanel", "ui/login", parent);
    UIMaterialSeam::OnLoadSceneObjectOnUI = nullptr;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), "LoginPanel");
    EXPECT_EQ(panel->GetTransform()->Parent(), parent);
    auto* canvas = panel->GetComponent<Engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetRenderMode(), Engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->WorldCamera(), UI().UICamera());
    auto* inner = panel->GetTransform()->Find("Inner")->GetSceneObject()->GetComponent<Engine::Canvas>();
    EXPECT_EQ(inner->GetRenderMode(), Engine::RenderMode::ScreenSpaceOverlay);  // nested: left alone
    EXPECT_EQ(inner->sortingOrder, 3);
    EXPECT_FLOAT_EQ(panel->GetComponent<Engine::CanvasGroup>()->alpha, 0.5f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second, panel->GetTransform());
    EXPECT_EQ(Plain().HeldVisitorCount(), 0u);  // not put into the view's holder

    // A missing asset or bundle gives null, while a null parent throws, even for an asset that
    // exists.
    EXPECT_EQ(Plain().LoadSceneObject("Missing", "ui/login", parent), nullptr);
    EXPECT_THROW(Plain().LoadSceneObject("LoginPanel", "ui/login", nullptr), Engine::ArgumentNullError);
    EXPECT_EQ(Plain().LoadSprite("nothing", "no/bundle"), nullptr);
}

TEST_F(Views, DelayedCallsRunOnceInScheduleOrderAndStopAtSleep) {
    // Handles count up from 1 in the order of scheduling, and cancelling 99, which was not handed
    // out, does nothing.
    Lua(R"(h1 = home:DelayCall(home, 0.1, function(self, p) T('late:' .. p) end, 'x')
           h2 = home:DelayCall(home, 0.05, function() T('early') end)
           h3 = home:DelayCall(home, 0.05, function() T('cancelled') end)
           home:CancelDelayCall(h3) home:CancelDelayCall(99))");
    EXPECT_EQ(Eval<int>("h1"), 1);
    EXPECT_EQ(Eval<int>("h3"), 3);
    Frames(4);
    // With frames of 0.05 s, the 0.05 call runs in the second frame and the 0.1 call in the third,
    // each after the updates of the context and its view.
    EXPECT_EQ(Trace(), "Home.Update Plain.Update Home.Update Plain.Update early Home.Update Plain.Update late:x Home.Update Plain.Update");
    // Delay 0 from the context's own update hook runs in the same update.
    ClearTrace();
    Lua("zeroDelayFromUpdate = true");
    Frame();
    EXPECT_EQ(Trace(), "Home.Update Plain.Update zero");
    // Sleep drops pending calls and restarts handles at 1.
    Lua("home:DelayCall(home, 0.01, function() T('dropped') end)");
    UI().ChangeUIFramework("None");
    Frames(3);
    EXPECT_EQ(Trace().find("dropped"), std::string::npos);
    EXPECT_EQ(Eval<int>("home:DelayCall(home, 1, function() end)"), 1);
    // A view's own queue: cancelling all keeps counting handles; Closed restarts them.
    UI().ChangeUIFramework("Home");
    Frames(3);
    ClearTrace();
    Lua("plain:DelayCall(plain, 0, function() T('v1') end) plain:CancelDelayCall()");
    // The cancelled call had used handle 1, so this one gets 2. No parameter is passed, so p is
    // nil and the label reads v2nil.
    EXPECT_EQ(Eval<int>("plain:DelayCall(plain, 0, function(self, p) T('v2' .. tostring(p)) end)"), 2);
    Frame();
    // A view's delayed calls run before its Update hook, whereas the context's own ran after
    // Plain.Update above.
    EXPECT_EQ(Trace(), "Home.Update v2nil Plain.Update");
    Lua("home:CloseView('Plain')");
    EXPECT_EQ(Eval<int>("plain:DelayCall(plain, 0, function() end)"), 1);
}

TEST_F(Views, EventsBetweenContextsViewsAndModels) {
    Lua(R"(
      home:RegisterEventListenerFunc(7, function(owner, content, sender)
        T('home7:' .. tostring(content and content.n) .. ':' .. tostring(owner == home) .. ':' .. math.type(sender))
      end)
      plain:RegisterEventListenerFunc(8, function(owner, content) T('plain8:' .. tostring(content)) end))");
    // A second listener for the same key is an error, not a replacement; the key must be
    // unregistered first.
    EXPECT_NE(LuaError("home:RegisterEventListenerFunc(7, function() end)").find("Key: 7"), std::string::npos);
    // The third argument true delivers the event within the call; without it, the event waits for
    // the router's next update.
    Lua("plain:SendEvent(7, {n = 5}, true)");
    EXPECT_EQ(Trace(), "home7:5:true:integer");
    ClearTrace();
    Lua("home:SendEvent(8, 'later')");  // deferred: delivered by the router's next update
    EXPECT_EQ(Trace(), "");
    Frame();
    EXPECT_NE(Trace().find("plain8:later"), std::string::npos);
    // A model sends deferred too.
    ClearTrace();
    Lua("m = CS.Game.UISystem.LuaModel('Sender') m:SendEvent(7, {n = 1})");
    Frame();
    EXPECT_NE(Trace().find("home7:1"), std::string::npos);
    // Unregistering forgets; closing a view and sleeping a context drop their registrations.
    ClearTrace();
    // Unregistering a key twice is harmless, and the key is then free, so the next line can
    // register it again without an error.
    Lua("home:UnRegisterEventListenerFunc(7) home:UnRegisterEventListenerFunc(7) home:SendEvent(7, nil, true)");
    EXPECT_EQ(Trace(), "");
    Lua("home:RegisterEventListenerFunc(7, function() T('again') end)");
    // The event is sent at once, so the empty trace means that closing Plain removed its listener,
    // not that delivery is still pending.
    Lua("home:CloseView('Plain') home:SendEvent(8, 'x', true)");
    EXPECT_EQ(Trace(), "");
    UI().ChangeUIFramework("None");
    ClearTrace();
    Lua("plain:SendEvent(7, nil, true)");
    EXPECT_EQ(Trace(), "");
}

}  // namespace
}  // namespace UITest
