// CustomEventSystemHandler, PassEventHandler and CircleOutMask from Lua, frame by frame with
// scripted touches on the simulated clock (1/64 s steps, so long-press times fall on frames).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/lua/lua.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/scroll_rect.h"
#include "framework/ui/custom_event_system_handler.h"
#include "framework/ui/pass_event_handler.h"
#include "framework/ui/ui_lua.h"
#include "tests/framework/base/log_capture.h"
#include "tests/support/ui_pointer.h"

namespace {

using namespace Engine;
using Game::UISystem::CustomEventSystemHandler;
using Game::UISystem::PointerClickHandlerState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks how CustomEventSystemHandler turns touches into press, click, multi-click, long-press and
// leave or enter callbacks, and which overlays let a touch through to the elements below. Most
// tests install Lua callbacks through H.Get(button), run a frame, play a touch sequence and
// compare the trace the callbacks left. The fixture shares one button between script and C++: Lua
// holds its transform, while Handler() reads the component from the same object. The step is a
// power of two, so 0.5 s is exactly 32 steps and frame counts can be compared with time limits
// without rounding.
constexpr double kStep = 1.0 / 64.0;

class PointerHandler : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Game::UISystem::RegisterLuaClasses();
        screen = TestUI::MakeScreen(800, 600, 96, kStep);
        env = std::make_unique<LuaEnv>();
        env->DoString(R"(
trace = {}
function T(s) trace[#trace + 1] = s end
H = CS.Game.UISystem.CustomEventSystemHandler
owner = {name = 'owner'}
function fmt(v) return string.format('%g', v) end
)");
        button = TestUI::Box("Button", screen.canvasObject, {100, 100, 200, 100});
        env->Global().Set("button", button->GetTransform());
    }
    void TearDown() override {
        // Released before the runtime reset, so the Lua state lets go of its callbacks and object
        // references while the scene still exists.
        env.reset();
        Runtime::Reset();
    }
    void Lua(const std::string& code) { env->DoString(code); }
    // Returns the trace and replaces it with an empty table, so every later check sees only new
    // callbacks.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        LuaTable t = env->Global().GetTable("trace");
        for (int64_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(i));
        env->DoString("trace = {}");
        return out;
    }
    // The fixture adds no handler itself, so call this only after a script has used H.Get(button).
    CustomEventSystemHandler* Handler() { return button->GetComponent<CustomEventSystemHandler>(); }

    TestUI::Screen screen;
    std::unique_ptr<LuaEnv> env;
    SceneObject* button = nullptr;
};

// Canvas coordinates: the canvas's centre is (0, 0); the button spans x -300..-100, y -200..-100.
TEST_F(PointerHandler, ClicksGiveCanvasPositionsAndMultiClicksFollowTheClick) {
    // AddClick listeners are keyed by their self object: the second one for owner is dropped, and
    // RevemoClick(owner) further down removes the first. SetOnClick holds a separate callback that
    // this removal leaves alone.
    Lua(R"(
local h = H.Get(button)
h:SetOnTouchDown(owner, function(self, tf, p, x, y) T('down ' .. fmt(x) .. ',' .. fmt(y)) end)
h:SetOnTouchUp(owner, function(self, tf, p, x, y, out, drag) T('up ' .. tostring(out) .. ' ' .. tostring(drag)) end)
h:SetOnClick(owner, function(self, tf, p, x, y) T(self.name .. ' click ' .. p .. ' ' .. tf.SceneObject.Name .. ' ' .. fmt(x)) end, 'P')
h:SetOnMultiClick(owner, function(self, tf, p, n, x, y) T('multi ' .. n) end)
h:AddClick(owner, function(self) T('extra ' .. self.name) end)
h:AddClick(owner, function(self) T('never') end)  -- the same self: ignored
)");
    Runtime::Step();
    // On the 800 x 600 canvas the touch at (150, 150) becomes (150 - 400, 150 - 300) = (-250,
    // -150). Listeners from AddClick run before the SetOnClick callback.
    TestUI::Tap({150, 150});
    EXPECT_THAT(Take(), ElementsAre("down -250,-150", "up false false", "extra owner", "owner click P Button -250"));
    // A second tap right after the first still gives a normal click, then reports the count 2. A
    // single tap reports no multi-click.
    TestUI::Tap({150, 150});
    EXPECT_THAT(Take(), ElementsAre("down -250,-150", "up false false", "extra owner", "owner click P Button -250", "multi 2"));
    Lua("H.Get(button):RevemoClick(owner)");
    // 30 frames are about 0.47 s, enough for the series of taps to lapse, so the next tap starts a
    // new count and gives no multi-click.
    Runtime::RunFrames(30);
    TestUI::Tap({150, 150});
    EXPECT_THAT(Take(), ElementsAre("down -250,-150", "up false false", "owner click P Button -250"));
}

TEST_F(PointerHandler, PathsUnder30ClickAndLongPressAt30TheyDoNot) {
    // Movement is seen once a drag runs: at 96 dpi after 10 px. The path counts canvas units.
    Lua(R"(
local h = H.Get(button)
h:SetOnClick(owner, function() T('click') end)
h:SetOnLongPress(owner, function() T('long') end, 0.5)
)");
    Runtime::Step();
    struct Case {
        // Total distance travelled, there and back, in canvas units. On this canvas one unit is
        // one pixel.
        float path;
        bool release;
        // The one callback expected, or nullptr when the gesture must stay silent.
        const char* want;
    };
    // Released after the drag (the drag flag forbids the click) or held for the long press.
    const Case cases[] = {{29, false, "long"}, {30, false, nullptr}, {29, true, nullptr}, {5, true, "click"}};
    for (const Case& c : cases) {
        TestUI::TouchDown({150, 150});
        Runtime::Step();
        // Half the path must itself pass the 10 px drag threshold for movement to be counted. 29
        // gives 14.5 out and 14.5 back, just under the limit of 30, while 30 gives 15 and 15 and
        // reaches it.
        if (c.path >= 10) {
            // Out along x and back: the path is twice the way out.
            TestUI::TouchMove({150 + c.path / 2, 150});
            Runtime::Step();
            TestUI::TouchMove({150, 150});
            Runtime::Step();
        } else {
            // 5 px stay below the drag threshold, so no drag starts and the release still clicks.
            TestUI::TouchMove({150 + c.path, 150});
            Runtime::Step();
        }
        if (c.release) {
            TestUI::TouchUp({150, 150});
            Runtime::Step();
        } else {
            // 40 frames are 0.625 s, longer than the 0.5 s long-press time.
            Runtime::RunFrames(40);
            TestUI::TouchUp({150, 150});
            Runtime::Step();
        }
        // Stays empty for nullptr, so the comparison then demands that no callback ran at all.
        std::vector<std::string> want;
        if (c.want) want.push_back(c.want);
        EXPECT_EQ(Take(), want) << "path " << c.path << (c.release ? " released" : " held");
        Runtime::RunFrames(30);
    }
}

TEST_F(PointerHandler, ALongPressRepeatsUntilReleaseAndThenDoesNotClick) {
    // 0.5 is the time to the first long press and 0.25 the interval between repeats; the nil
    // between them leaves the callback's parameter unset.
    Lua(R"(
local h = H.Get(button)
h:SetOnClick(owner, function() T('click') end)
h:SetOnLongPress(owner, function(self, tf, p, x, y) T('long ' .. string.format('%.4f', CS.Engine.Time.GameTime)) end, 0.5, nil, 0.25)
h:SetOnTouchUp(owner, function(self, tf, p, x, y, out, drag) T('up ' .. tostring(drag)) end)
)");
    Runtime::Step();
    const double pressed = Time::GameTime() + kStep;  // the press is seen in the next frame
    TestUI::TouchDown({150, 150});
    // Runs frames 0 to 63 counted from the press. Long presses fall on 31, 46 and 62; the next
    // would be due at 78, after the release.
    Runtime::RunFrames(64);
    TestUI::TouchUp({150, 150});
    Runtime::Step();
    // The press frame's update counts its frame: the first long press comes 31 frames later
    // (32 updates of 1/64 s); the first repeat counts the frame of the first long press (16
    // updates, that one included), later repeats the 16 updates after the last one.
    const auto at = [&](int frames) { return fmt::format("long {:.4f}", pressed + frames * kStep); };
    EXPECT_THAT(Take(), ElementsAre(at(31), at(46), at(62), "up false"));
    // The release has to bring the state machine back to idle, or a later press would start from
    // the long-press state.
    EXPECT_EQ(Handler()->State(), PointerClickHandlerState::IDLE);
}

TEST_F(PointerHandler, LeavingAndComingBackWhilePressedGivesOutsideInsideAndNoClick) {
    Lua(R"(
local h = H.Get(button)
h:SetOnClick(owner, function() T('click') end)
h:SetOnTouchOutSide(owner, function() T('outside') end)
h:SetOnTouchInSide(owner, function() T('inside') end)
h:SetOnTouchUp(owner, function(self, tf, p, x, y, out, drag) T('up ' .. tostring(out)) end)
)");
    Runtime::Step();
    // Both moves, to y 275 and y 400, end outside the button, yet only the crossing is reported,
    // once. The last argument keeps the finger down so the next drag can bring it back.
    TestUI::Drag({150, 150}, {150, 400}, 2, 0, false);
    TestUI::Drag({150, 400}, {150, 150}, 2, 0, true);
    // The second drag's "down" is a move of the same finger: only movement.
    EXPECT_THAT(Take(), ElementsAre("outside", "inside", "up false"));
    // This time the finger lifts outside, so the release callback gets true for its out flag.
    TestUI::Drag({150, 150}, {150, 400}, 2);
    EXPECT_THAT(Take(), ElementsAre("outside", "up true"));
}

TEST_F(PointerHandler, APressInTheFrameOfTheLastReleaseStartsItsOwnPath) {
    Lua("H.Get(button):SetOnClick(owner, function() T('click') end)");
    Runtime::Step();
    TestUI::Drag({150, 150}, {190, 150}, 2, 0, false);  // 40 units: no click
    // The release and the new press are both fed before a single step, so the handler sees them in
    // one frame. If the 40 units of the first finger carried over to the second, its click would
    // be suppressed.
    TestUI::TouchUp({190, 150}, 0);
    TestUI::TouchDown({150, 150}, 1);  // another finger, in the same frame
    Runtime::Step();
    TestUI::TouchUp({150, 150}, 1);
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("click"));
}

TEST_F(PointerHandler, ADragOnAnElementInsideAListBindsAndScrollsTheList) {
    SceneObject* view = TestUI::Box("View", screen.canvasObject, {0, 0, 400, 600});
    auto* scroll = view->AddComponent<ScrollRect>();
    SceneObject* content = TestUI::Box("Content", view, {0, 0, 400, 2000}, false);
    scroll->content = content->GetComponent<RectTransform>();
    scroll->horizontal = false;
    // Without limits or rubber-banding the content follows the finger one to one, which makes the
    // distance below exact.
    scroll->movementType = MovementType::Unrestricted;
    button->GetTransform()->SetParent(content->GetTransform(), false);
    Lua("H.Get(button):SetOnClick(owner, function() T('click') end)");
    Runtime::Step();
    const float before = scroll->Content()->AnchoredPosition().y;
    // The finger stays down so that the bound targets can be inspected while the drag is running.
    TestUI::Drag({150, 150}, {150, 250}, 5, 0, false);
    ASSERT_EQ(Handler()->BindTargets().size(), 1u);
    EXPECT_EQ(Handler()->BindTargets()[0].Get(), view);
    // The finger moved 100, of which the first 20 were below the drag threshold.
    EXPECT_FLOAT_EQ(scroll->Content()->AnchoredPosition().y - before, 80.0f);
    TestUI::TouchUp({150, 250});
    Runtime::Step();
    // The release comes 100 px from the press, far past the click limit, so scrolling the list
    // does not also click the element.
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(PointerHandler, AGroupThatIsNotInteractableSilencesEverythingUntilItIs) {
    Lua(R"(
local h = H.Get(button)
h:SetOnClick(owner, function() T('click') end)
h:SetOnTouchDown(owner, function() T('down') end)
)");
    // The group sits on the canvas object, not on the button, so the handler has to respect a
    // group further up the hierarchy.
    auto* group = screen.canvasObject->AddComponent<CanvasGroup>();
    Runtime::Step();
    group->SetInteractable(false);
    TestUI::Tap({150, 150});
    EXPECT_THAT(Take(), IsEmpty());
    // The handler keeps the group's state in this flag; it must turn true again once the group is
    // interactable, as the second tap shows.
    EXPECT_FALSE(Handler()->canvasGroupInteractable);
    group->SetInteractable(true);
    TestUI::Tap({150, 150});
    EXPECT_THAT(Take(), ElementsAre("down", "click"));
}

TEST_F(PointerHandler, ClearAllKeepsMultiClickAddClickDisableAndTimes) {
    Lua(R"(
local h = H.Get(button)
h:SetOnClick(owner, function() T('click') end)
h:SetOnMultiClick(owner, function() T('multi') end)
h:SetOnLongPress(owner, function() T('long') end, 0.5)
h:AddClick(owner, function() T('extra') end)
h:SetOnDisable(owner, function(self, tf) T('disabled ' .. tf.SceneObject.Name) end)
h:ClearAll()
)");
    // ClearAll drops the callback but keeps the configured time, so a long-press callback set
    // later would not start from a default.
    EXPECT_FLOAT_EQ(Handler()->longPressTime, 0.5f);
    Runtime::Step();
    TestUI::Tap({150, 150});
    // The second tap completes the multi-click. Only the click set with SetOnClick is missing from
    // the trace.
    TestUI::Tap({150, 150});
    // Disabling the component is what triggers the SetOnDisable callback, which also outlives
    // ClearAll.
    Handler()->SetEnabled(false);
    EXPECT_THAT(Take(), ElementsAre("extra", "extra", "multi", "disabled Button"));
}

TEST_F(PointerHandler, AFailingCallbackIsLoggedAndTheHandlerGoesOn) {
    Lua(R"(
local h = H.Get(button)
h:SetOnTouchDown(owner, function() error('boom') end)
h:SetOnClick(owner, function() T('click') end)
)");
    std::vector<std::string> errors;
    {
        // The capture covers only the frames with the failing callback. Its lines are copied out
        // before the block ends and destroys it.
        GameFramework::Testing::ErrorLogCapture log;
        Runtime::Step();
        TestUI::Tap({150, 150});
        errors = log.lines;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("LuaError in CustomEventSystemHandler.onTouchDown on \"Button\": "));
    EXPECT_THAT(errors[0], ::testing::HasSubstr("boom"));
    // The error in the press callback does not cancel the gesture: the same touch still ends in a
    // click.
    EXPECT_THAT(Take(), ElementsAre("click"));
}

TEST_F(PointerHandler, OverlaysPassEventsToWhatLiesBelow) {
    auto* below = button->AddComponent<Button>();
    std::vector<std::string> clicks;
    below->onClick.AddListener([&] { clicks.push_back("below"); });
    // Covers the whole screen and is created after the button, so it lies on top and receives the
    // touch first.
    SceneObject* overlay = TestUI::Box("Overlay", screen.canvasObject, {0, 0, 800, 600});
    auto* pass = overlay->AddComponent<Game::UISystem::PassEventHandler>();
    pass->onClick.AddListener([&] { clicks.push_back("overlay"); });
    Runtime::Step();
    TestUI::Tap({150, 150});
    EXPECT_THAT(clicks, ElementsAre("overlay", "below"));
    // A guide mask with a hole of 150 px around (100 px right of the screen's centre).
    Object::DestroyImmediate(pass);
    auto* mask = overlay->AddComponent<Game::UISystem::CircleOutMask>();
    env->Global().Set("mask", static_cast<Component*>(mask));
    // The offset is a share of the canvas size measured from its centre: 400 - 0.25 * 800 = 200
    // and 300 - 0.25 * 600 = 150. One radius unit is 100 px, so 1.5 becomes 150.
    Lua("mask.Radius = 1.5  mask.Offset = CS.Engine.Vector2(-0.25, -0.25)");  // centre at (200, 150)
    EXPECT_FLOAT_EQ(mask->_circleRadius, 150.0f);
    clicks.clear();
    TestUI::Tap({150, 150});  // inside the hole and on the button
    // About 85 px from the hole's centre, and the tap before it about 71, so both fall through to
    // the button.
    TestUI::Tap({120, 120});
    EXPECT_THAT(clicks, ElementsAre("below", "below"));
    // The edge belongs to the hole; one pixel further, at 151, is outside.
    EXPECT_TRUE(mask->InsideCircle({200, 300}));   // exactly 150 away
    EXPECT_FALSE(mask->InsideCircle({200, 301}));
    // Outside the hole the mask swallows: a button there is not reached.
    SceneObject* far = TestUI::Box("Far", screen.canvasObject, {600, 400, 100, 100});
    // Moves the new button below the mask. As the last sibling it would lie on top and take the
    // tap without the mask being involved.
    far->GetTransform()->SetAsFirstSibling();
    far->AddComponent<Button>()->onClick.AddListener([&] { clicks.push_back("far"); });
    TestUI::Tap({650, 450});
    // Still the two clicks from inside the hole: the tap at (650, 450) is about 541 px from its
    // centre.
    EXPECT_EQ(clicks.size(), 2u);
}

}  // namespace
