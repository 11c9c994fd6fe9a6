// The UI helpers: canvas conversions, default controls, the follower, the breathing animation,
// toggle label colours and the size-change callback, frame by frame on the simulated clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/lua/lua.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "framework/ui/ui_helpers.h"
#include "framework/ui/ui_lua.h"
#include "tests/framework/base/log_capture.h"
#include "tests/support/system_font.h"
#include "tests/support/ui_pointer.h"

namespace {

using namespace Engine;
using namespace Game::UISystem;

// Every test starts on a freshly reset runtime with a 400 by 300 screen and a step of 1/20 s. The
// pixel positions, lerp amounts and timer counts expected below all follow from those numbers, so
// changing MakeScreen's arguments means reworking them.
class UIHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Text::SetDefaultFont(VelmoraTest::SystemFont());
        screen = TestUI::MakeScreen(400, 300, 96, 1.0 / 20);
        // One frame runs before the test body, so the screen's canvas has been stepped before
        // anything is measured against it.
        Runtime::Step();
    }
    void TearDown() override { Runtime::Reset(); }
    TestUI::Screen screen;
};

// The helper keeps the canvas it last looked up. Reparenting under a canvas does not update it;
// only RefreshCanvas does here, and the conversions that follow rely on that call having been
// made.
TEST_F(UIHelpers, TheTransformHelperConvertsBetweenScreenCanvasAndWorld) {
    SceneObject* loose = SceneObject::Create("Loose");
    loose->AddComponent<RectTransform>();
    UITransformHelper* helper = UITransformHelper::Get(loose);
    EXPECT_EQ(helper->GetCanvas(), nullptr);
    loose->GetTransform()->SetParent(screen.canvasObject->GetTransform(), false);
    EXPECT_EQ(helper->GetCanvas(), nullptr) << "looked up only when asked";
    helper->RefreshCanvas();
    EXPECT_EQ(helper->GetCanvas(), screen.canvas);
    // A second Get on the same object hands back the existing helper, so the canvas it holds is
    // kept.
    EXPECT_EQ(UITransformHelper::Get(loose), helper);
    // The overlay canvas's centre is the screen's centre.
    const Vector3 c = helper->transScreenToCanvasPosition({250, 100});
    // The centre of the screen is (200, 150), so the point (250, 100) lies 50 right of it and 50
    // below it, giving (50, -50). The way back must return the same screen point.
    EXPECT_NEAR(c.x, 50, 1e-3);
    EXPECT_NEAR(c.y, -50, 1e-3);
    const Vector2 back = helper->transCanvasToScreenPosition(c);
    EXPECT_NEAR(back.x, 250, 1e-3);
    EXPECT_NEAR(back.y, 100, 1e-3);
    helper->SetCanvasPosition({30, 40, 0});
    EXPECT_NEAR(helper->GetCanvasPosition().x, 30, 1e-4);
    EXPECT_NEAR(helper->GetCanvasPosition().y, 40, 1e-4);
    // Bounds of the graphics in a subtree, inactive ones left out.
    SceneObject* a = TestUI::Box("A", screen.canvasObject, {0, 0, 100, 50});
    // The expected sizes follow from boxes that extend from their given corner: A covers 0 to 100
    // by 0 to 50, and B, placed relative to A, covers 150 to 170 by 100 to 120. Together that is
    // 170 by 120. Counting Hidden as well would stretch it to 310 by 260.
    TestUI::Box("B", a, {150, 100, 20, 20});
    TestUI::Box("Hidden", a, {300, 250, 10, 10})->SetActive(false);
    const Bounds b = UITransformHelper::CaculateWorldBounds(RectTransform::Of(*a));
    EXPECT_NEAR(b.Size().x, 170, 1e-3);
    EXPECT_NEAR(b.Size().y, 120, 1e-3);
    // Relative to a transform scaled by 2: the size halves, the position does not move it.
    SceneObject* frame = SceneObject::Create("Frame");
    frame->GetTransform()->SetLocalScale({2, 2, 1});
    frame->GetTransform()->SetPosition({1000, 0, 0});
    const Bounds r = UITransformHelper::CalculateRelativeBounds(RectTransform::Of(*a), frame->GetTransform());
    // The frame's scale of 2 turns the width of 170 into 85. The centre is first shifted by the
    // frame's position of 1000 and then halved, so the position affects the centre but not the
    // size.
    EXPECT_NEAR(r.Size().x, 85, 1e-3);
    EXPECT_NEAR(r.center.x, (b.center.x - 1000) / 2, 1e-3);
}

// The animation multiplies the object's own scale instead of replacing it: starting from 2, it
// swings between 2 and 2.2, one tenth above.
TEST_F(UIHelpers, BreathingScalesFromTheOwnScaleAndRestoresItWhenDisabled) {
    SceneObject* o = TestUI::Box("Coin", screen.canvasObject, {0, 0, 20, 20});
    o->GetTransform()->SetLocalScale({2, 2, 2});
    o->AddComponent<BreatheAnim>();
    // Both start outside the reachable range, so the first sampled scale replaces them.
    float low = 100, high = 0;
    for (int i = 0; i < 40; ++i) {  // two seconds: a full breath in and out
        Runtime::Step();
        const float s = o->GetTransform()->LocalScale().x;
        low = std::min(low, s);
        high = std::max(high, s);
    }
    EXPECT_NEAR(low, 2.0f, 1e-3);
    EXPECT_NEAR(high, 2.2f, 1e-3);
    // Disabling puts the original scale back at once, with no frame in between. The five frames
    // afterwards show that nothing animates it again.
    o->GetComponent<BreatheAnim>()->SetEnabled(false);
    EXPECT_EQ(o->GetTransform()->LocalScale(), (Vector3{2, 2, 2}));
    Runtime::RunFrames(5);
    EXPECT_EQ(o->GetTransform()->LocalScale(), (Vector3{2, 2, 2})) << "paused";
}

TEST_F(UIHelpers, ToggleLabelsTakeTheColourOfTheState) {
    SceneObject* o = TestUI::Box("Toggle", screen.canvasObject, {0, 0, 40, 40});
    auto* toggle = o->AddComponent<Toggle>();
    auto* label = TestUI::Box("Label", o, {0, 0, 40, 40}, false)->AddComponent<Text>();
    toggle->SetIsOn(true);
    // The object is inactive while the extension is added, so the label and both colours are in
    // place before it first becomes active.
    o->SetActive(false);
    auto* ext = o->AddComponent<ToggleExtention>();
    ext->Label = label;
    ext->OnLabelColor = {1, 0, 0, 1};
    ext->OffLabelColor = {0, 0, 1, 1};
    o->SetActive(true);
    // Activation alone applies the colour of the current state, as the toggle was switched on
    // before the extension existed. The later change to off recolours the label without a frame
    // being stepped.
    EXPECT_EQ(label->GetColor(), (Color{1, 0, 0, 1}));
    toggle->SetIsOn(false);
    EXPECT_EQ(label->GetColor(), (Color{0, 0, 1, 1}));
}

// The follower moves only in frames where its target has moved, even if it has not caught up yet.
// At 10 pixels per unit the target's x of 5 means 50 pixels, and each lerped frame covers 10 *
// 0.05 = half of the remaining way.
TEST_F(UIHelpers, TheFollowerStopsWhenItsTargetStops) {
    auto* camera = SceneObject::Create("Main")->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographic = true;
    camera->orthographicSize = 15;  // 30 units over 300 pixels
    camera->GetTransform()->SetPosition({0, 0, -10});
    SceneObject* target = SceneObject::Create("Target");
    SceneObject* o = TestUI::Box("Tag", screen.canvasObject, {0, 0, 10, 10});
    o->GetTransform()->SetLocalPosition({0, 0, 0});
    auto* follower = o->AddComponent<UIFollower>();
    follower->target = target->GetTransform();
    follower->isLerp = true;
    follower->lerpSpeed = 10;  // half the way per 1/20 s frame
    target->GetTransform()->SetPosition({5, 0, 0});  // 50 pixels right of the centre
    Runtime::Step();
    // Half the way from 0 to 50. The next three frames leave it at 25 because the target rests,
    // although 25 pixels are still to go.
    EXPECT_NEAR(o->GetTransform()->LocalPosition().x, 25, 1e-3);
    Runtime::RunFrames(3);
    EXPECT_NEAR(o->GetTransform()->LocalPosition().x, 25, 1e-3) << "the target did not move: neither does the follower";
    // Only y changes, yet x resumes too: from 25, half of the remaining 25 gives 37.5.
    target->GetTransform()->SetPosition({5, 1, 0});
    Runtime::Step();
    EXPECT_NEAR(o->GetTransform()->LocalPosition().x, 37.5f, 1e-3);
    follower->isLerp = false;
    target->GetTransform()->SetPosition({-2, 1, 0});
    Runtime::Step();
    // Without the lerp the follower lands on the target in a single frame: -2 and 1 units become
    // -20 and 10 pixels.
    EXPECT_NEAR(o->GetTransform()->LocalPosition().x, -20, 1e-3);
    EXPECT_NEAR(o->GetTransform()->LocalPosition().y, 10, 1e-3);
}

TEST_F(UIHelpers, DefaultControlsAndColoursFromScripts) {
    // Capturing starts before the script runs, since the unsupported type must log exactly one
    // error and return nil instead of raising a Lua error.
    GameFramework::Testing::ErrorLogCapture errors;
    RegisterLuaClasses();
    LuaEnv env;
    env.DoString(R"(
U = CS.Game.UISystem.UITransformUtils
canvasObject = U.CreateDefaultUI()
slider = U.CreateDefaultUI(typeof(CS.Engine.UI.Slider), {})
missing = U.CreateDefaultUI("Engine.Camera")
uiLayer = canvasObject.layer == CS.Engine.Layers.NameToLayer("UI")
)");
    EXPECT_EQ(env.Global().Get<SceneObject*>("canvasObject")->GetName(), "Canvas");
    EXPECT_TRUE(env.Global().Get<bool>("uiLayer")) << "the canvas is on the \"UI\" layer";
    // From C++ the type can be given by name, and the result is the component, whereas the call
    // without arguments returned the canvas's scene object.
    EXPECT_NE(dynamic_cast<Canvas*>(UITransformUtils::CreateDefaultUI("Engine.Canvas", LuaValue())), nullptr);
    auto* slider = env.Global().Get<Slider*>("slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_NE(slider->fillRect.Get(), nullptr);
    EXPECT_NE(slider->handleRect.Get(), nullptr);
    EXPECT_TRUE(env.Global().Get<LuaValue>("missing").IsNil());
    EXPECT_THAT(errors.lines, ::testing::ElementsAre("Engine.Camera not support"));
    auto* text = TestUI::Box("T", screen.canvasObject, {0, 0, 10, 10}, false)->AddComponent<Text>();
    UITransformUtils::SetTextColor(text, 255, 0, 3);
    EXPECT_EQ(text->GetColor(), (Color{255, 0, 3, 1})) << "taken as they are";
    // A null text must be tolerated; the check is simply that the call returns.
    UITransformUtils::SetTextColor(nullptr, 1, 1, 1);
}

TEST_F(UIHelpers, TheSizeFitterTellsItsScriptAfterTheSizeChanged) {
    RegisterLuaClasses();
    LuaEnv env;
    SceneObject* o = TestUI::Box("Label", screen.canvasObject, {0, 0, 10, 10}, false);
    auto* text = o->AddComponent<Text>();
    text->SetText("Hi");
    auto* fitter = o->AddComponent<ContentSizeFitterEx>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    env.Global().Set("fitter", fitter);
    // The callback must receive the owner table as its first argument, because calls made with
    // anything else are not counted.
    env.DoString(R"(
calls = 0
owner = {}
fitter:SetOnRectChange(owner, function(self) if self == owner then calls = calls + 1 end end)
)");
    Runtime::Step();
    // The count after the first layout is taken as a baseline, so the test does not depend on how
    // often the callback fires while the label gets its initial size.
    const int first = env.Global().Get<int>("calls");
    text->SetText("A longer line of text");
    Runtime::Step();
    EXPECT_EQ(env.Global().Get<int>("calls"), first + 1);
    Runtime::Step();
    EXPECT_EQ(env.Global().Get<int>("calls"), first + 1) << "no change, no call";
    // After Clear the text still changes, but the count must stay where it was.
    env.DoString("fitter:Clear()");
    text->SetText("Short");
    Runtime::Step();
    EXPECT_EQ(env.Global().Get<int>("calls"), first + 1);
    // The Lua environment is a local and is destroyed before TearDown runs, so the scene is reset
    // here while the environment still exists.
    Runtime::Reset();
}

TEST_F(UIHelpers, ComUtilTimersColoursAndTablesFromScripts) {
    RegisterLuaClasses();
    LuaEnv env;
    SceneObject* o = TestUI::Box("Slider", screen.canvasObject, {0, 0, 100, 20});
    auto* slider = o->AddComponent<Slider>();
    slider->SetMaxValue(10);
    slider->SetValue(4);
    // Passed as the base Component, yet ToLuaTable must still deliver the slider's own value and
    // maxValue.
    env.Global().Set("slider", static_cast<Component*>(slider));
    env.DoString(R"(
C = CS.Game.Common.ComUtil
S = CS.Game.Common.LuaSerializationUtil
once, looped = 0, 0
C.ScheduleOnce(function() once = once + 1 end, 0.12)
loop = C.Schedule(function() looped = looped + 1 end, 0.12, true)
platform = C.GetPlatformName()
red = C.GetColorByHtml("#FF000080")
local t = S.ToLuaTable({10, 20, name = "x", [""] = "gone", [true] = "yes"})
plain = string.format("%d %d %s %s %s", t[1], t[2], t.name, tostring(t[""]), t["true"])
fields = S.ToLuaTable(slider)
)");
    Runtime::RunFrames(3);  // 0.15 s at 1/20 s steps
    EXPECT_EQ(env.Global().Get<int>("once"), 1);
    Runtime::RunFrames(5);  // 0.4 s: the looped one at 0.12, 0.24, 0.36
    EXPECT_EQ(env.Global().Get<int>("once"), 1);
    // Three calls need intervals counted from the due time. Restarting the interval at the frame
    // that fired would give calls at 0.15 and 0.30 only, so the count would be 2.
    EXPECT_EQ(env.Global().Get<int>("looped"), 3);
    env.DoString("C.Unschedule(loop)");
    // Four frames are 0.2 s, longer than the 0.12 s interval, so a timer that was still running
    // would raise the count.
    Runtime::RunFrames(4);
    EXPECT_EQ(env.Global().Get<int>("looped"), 3);
    EXPECT_EQ(env.Global().Get<std::string>("platform"), "android");
    // The last two hex digits are the alpha: 80 is 128, hence 128/255.
    EXPECT_EQ(env.Global().Get<Color>("red"), (Color{1, 0, 0, 128.0f / 255}));
    // The boolean key true is reached under the string "true" after the conversion.
    EXPECT_EQ(env.Global().Get<std::string>("plain"), "10 20 x nil yes");
    EXPECT_EQ(env.DoString("return fields.value")[0].As<double>(), 4);
    EXPECT_EQ(env.DoString("return fields.maxValue")[0].As<double>(), 10);
    Runtime::Reset();
}

}  // namespace
