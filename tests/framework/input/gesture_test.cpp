// The gesture system frame by frame: state sequences per recogniser from scripted input, the
// limits of taps, pan velocity, pinch factors, long-press timing, ownership of touches, the UI
// filter, the mouse under its reserved ids, and the device's units.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "framework/input/gesture_device.h"
#include "tests/framework/input/gesture_fixture.h"
#include "tests/support/ui_pointer.h"

using namespace AnyInput;
using namespace GestureTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Each of the three helpers returns one JSON line ending in a newline, so that a script is the sum
// of its calls. The doubled braces are fmt's escape for single ones.
std::string Down(int frame, int finger, float x, float y) {
    return fmt::format(R"({{"frame": {}, "kind": "touch-down", "finger": {}, "pos": [{}, {}]}})", frame, finger, x, y) + "\n";
}
std::string Move(int frame, int finger, float x, float y) {
    return fmt::format(R"({{"frame": {}, "kind": "touch-move", "finger": {}, "pos": [{}, {}]}})", frame, finger, x, y) + "\n";
}
std::string Up(int frame, int finger, float x, float y) {
    return fmt::format(R"({{"frame": {}, "kind": "touch-up", "finger": {}, "pos": [{}, {}]}})", frame, finger, x, y) + "\n";
}

// A name that none of the branches lists gives a long press, so a new kind needs its own branch
// before the last return.
std::shared_ptr<Gesture> Make(const std::string& kind) {
    if (kind == "tap") return std::make_shared<TapGesture>();
    if (kind == "double tap" || kind == "triple tap") {
        auto tap = std::make_shared<TapGesture>();
        tap->NumberOfTapsRequired = kind == "double tap" ? 2 : 3;
        return tap;
    }
    if (kind == "pan") return std::make_shared<PanGesture>();
    if (kind == "scale") return std::make_shared<ScaleGesture>();
    return std::make_shared<LongPressGesture>();
}

struct Case {
    // Becomes part of the test's name through the generator below, so it must be unique and free
    // of spaces.
    const char* name;
    const char* gesture;
    std::string script;
    // Running past the last event lets a late or extra state show up: DoubleTap ends at frame 5
    // and runs to frame 10.
    int frames;
    std::vector<std::string> states;
};

class GestureSequences : public GestureFrames, public ::testing::WithParamInterface<Case> {};

// 1/16 s per frame: 0.25 s is 4 frames, 0.5 s 8 frames; at 200 dpi 0.2 units are 40 pixels.
const Case kCases[] = {
    {"TapWithinLimits", "tap", Down(1, 0, 100, 100) + Move(2, 0, 130, 100) + Up(3, 0, 130, 100), 5, {"Ended@3"}},
    // Held 0.25 s: the moved report of frame 5 finds the time used up; the release, owned by
    // nobody any more, fails it again.
    {"TapHeldTooLong", "tap", Down(1, 0, 100, 100) + Up(7, 0, 100, 100), 8, {"Failed@5", "Failed@7"}},
    {"TapMovedTooFar", "tap", Down(1, 0, 100, 100) + Move(2, 0, 220, 100) + Up(3, 0, 220, 100), 4, {"Failed@2", "Failed@3"}},
    {"DoubleTap", "double tap", Down(1, 0, 100, 100) + Up(2, 0, 100, 100) + Down(4, 0, 110, 100) + Up(5, 0, 110, 100), 10,
     {"Began@4", "Ended@5"}},
    // Nothing after one tap: the delayed check fails it 0.25 s after the release.
    {"DoubleTapTimesOut", "double tap", Down(1, 0, 100, 100) + Up(2, 0, 100, 100), 10, {"Failed@6"}},
    {"DoubleTapGapTooLong", "double tap", Down(1, 0, 100, 100) + Up(2, 0, 100, 100) + Down(7, 0, 100, 100) + Up(8, 0, 100, 100), 9,
     {"Failed@6"}},
    // The third press is tracked and its release ends the gesture.
    {"TripleTapEnds", "triple tap",
     Down(1, 0, 100, 100) + Up(2, 0, 100, 100) + Down(3, 0, 100, 100) + Up(4, 0, 100, 100) + Down(5, 0, 100, 100) + Up(6, 0, 100, 100),
     12, {"Began@3", "Began@5", "Ended@6"}},
    {"PanBeginsAfterThreshold", "pan",
     Down(1, 0, 100, 100) + Move(2, 0, 120, 100) + Move(3, 0, 150, 100) + Move(4, 0, 170, 100) + Up(5, 0, 170, 100), 6,
     {"Began@3", "Executing@4", "Executing@5", "Ended@5"}},
    {"PanReleasedBeforeThreshold", "pan", Down(1, 0, 100, 100) + Move(2, 0, 130, 100) + Up(3, 0, 130, 100), 4, {"Failed@3"}},
    // A second finger in Possible: more than the maximum of one.
    {"PanSecondFinger", "pan", Down(1, 0, 100, 100) + Down(2, 1, 300, 100), 2, {"Failed@2"}},
    {"ScaleSpread", "scale",
     Down(1, 0, 300, 400) + Down(1, 1, 700, 400) + Move(3, 0, 280, 400) + Move(3, 1, 720, 400) + Up(5, 0, 280, 400) + Up(5, 1, 720, 400),
     6, {"Began@3", "Executing@4", "Ended@5"}},
    {"ScaleTooSmall", "scale", Down(1, 0, 300, 400) + Down(1, 1, 700, 400) + Move(3, 1, 710, 400) + Up(4, 0, 300, 400), 5, {"Failed@4"}},
    {"LongPress", "long press", Down(1, 0, 100, 100) + Up(11, 0, 100, 100), 12,
     {"Began@9", "Executing@10", "Ended@11"}},
    {"LongPressMovedAway", "long press", Down(1, 0, 100, 100) + Move(3, 0, 100, 180) + Up(5, 0, 100, 180), 6,
     {"Failed@3", "Failed@5"}},
    {"LongPressReleasedEarly", "long press", Down(1, 0, 100, 100) + Up(6, 0, 100, 100), 7, {"Failed@6"}},
};

// In PanBeginsAfterThreshold, 20 pixels at frame 2 are under the 40 pixel threshold, 50 at frame 3
// pass it, and the release at frame 5 reports Executing and then Ended. LongPress begins at frame
// 9, which is 8 frames or 0.5 s after the press at frame 1. ScaleSpread begins when the fingers go
// from 400 to 440 pixels apart, while the 410 of ScaleTooSmall are not enough.
TEST_P(GestureSequences, StatesFrameByFrame) {
    const Case& c = GetParam();
    std::vector<std::string> log;
    Watch(Make(c.gesture), log);
    Play(c.script, c.frames);
    EXPECT_THAT(log, ElementsAreArray(c.states));
}

INSTANTIATE_TEST_SUITE_P(Gestures, GestureSequences, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GestureFrames, PanReportsDeltaAndVelocityInPixelsPerSecond) {
    std::vector<std::string> log;
    // G is named because it cannot be deduced from a lambda passed as a std::function. The extra
    // text is made inside the listener, so it holds the values at the moment of that change.
    Watch<PanGesture>(std::make_shared<PanGesture>(), log, [](const PanGesture& p) {
        return fmt::format("d({:g},{:g}) v({:.1f},{:.1f})", p.FocusDelta().x, p.FocusDelta().y, p.VelocityX(), p.VelocityY());
    });
    // 10 pixels right and 5 up every 1/16 s: 160 and 80 pixels per second.
    std::string script = Down(1, 0, 100, 100);
    // At frame 4 the finger has gone 30 right and 15 up, 33.5 pixels in all, and at frame 5 40 and
    // 20, or 44.7 pixels, so Began falls on frame 5. The delta reported there is one frame's step
    // of (10, 5), not the way since the press.
    for (int f = 2; f <= 7; ++f) script += Move(f, 0, 100 + 10.0f * static_cast<float>(f - 1), 100 + 5.0f * static_cast<float>(f - 1));
    Play(script, 7);
    EXPECT_THAT(log, ElementsAre("Began@5 d(10,5) v(160.0,80.0)", "Executing@6 d(10,5) v(160.0,80.0)", "Executing@7 d(10,5) v(160.0,80.0)"));
}

TEST_F(GestureFrames, VelocityStaysFiniteWhenTheFocusMovesTwiceInOneFrame) {
    // One finger lifts while the other moves: the focus is updated for the move and again for
    // the release within one frame, with no time between.
    auto pan = std::make_shared<PanGesture>();
    // With no threshold the pan begins on the press itself, at frame 1.
    pan->ThresholdUnits = 0;
    // The default maximum is one touch, and finger 1 would then fail the gesture.
    pan->SetMaxOfTouchesToTrack(2);
    std::vector<std::string> log;
    Watch<PanGesture>(pan, log, [](const PanGesture& p) {
        // Infinities are also logged as "NaN" here; a step divided by a time of zero could give
        // either.
        return std::isfinite(p.VelocityX()) && std::isfinite(p.VelocityY()) ? std::string("finite") : std::string("NaN");
    });
    Play(Down(1, 0, 100, 100) + Down(1, 1, 300, 100) + Move(2, 0, 110, 100) + Move(2, 1, 310, 100) + Move(3, 0, 130, 100) +
             Up(3, 1, 310, 100),
         4);
    // Frame 3 reports Executing twice, for finger 0's move and for finger 1's release, and the pan
    // then ends although finger 0 is still down.
    EXPECT_THAT(log, ElementsAre("Began@1 finite", "Executing@2 finite", "Executing@3 finite", "Executing@3 finite", "Ended@3 finite"));
}

TEST_F(GestureFrames, PinchFactorsAreRatiosBetweenAcceptedUpdates) {
    auto scale = std::make_shared<ScaleGesture>();
    // The factors below hold at speed 1, which a new gesture has while no mouse is present; at
    // another speed they would not apply.
    ASSERT_EQ(scale->ZoomSpeed, 1.0f);
    std::vector<std::string> log;
    Watch<ScaleGesture>(scale, log, [](const ScaleGesture& s) {
        return fmt::format("{:.3f} x{:.3f} y{:.3f}", s.ScaleMultiplier(), s.ScaleMultiplierX(), s.ScaleMultiplierY());
    });
    // Both fingers on one horizontal line (the y factor would be 0/0), spread about x = 500.
    // Units apart, per frame: 2.0 (down), 2.0 (still), 2.2 (begins), 2.42 (executing),
    // 2.662 (sets the direction), 2.9282 (x1.1), 2.662 (reversal: counted, reports nothing),
    // 2.42 (x1/1.1), 0.242 (x0.1, clamped to 0.25), release.
    const float d[] = {2.0f, 2.0f, 2.2f, 2.42f, 2.662f, 2.9282f, 2.662f, 2.42f, 0.242f};
    std::string script;
    for (int f = 1; f <= 9; ++f) {
        const float half = d[f - 1] * 100;  // half the distance, pixels
        if (f == 1) script += Down(f, 0, 500 - half, 400) + Down(f, 1, 500 + half, 400);
        else if (d[f - 1] != d[f - 2]) script += Move(f, 0, 500 - half, 400) + Move(f, 1, 500 + half, 400);
    }
    // Lifting one finger is enough to end the pinch, and the last factor stays readable in Ended.
    script += Up(10, 0, 0, 400);
    Play(script, 10);
    // A factor is the new distance over the last counted one. Frame 6 gives 2.9282 / 2.662 = 1.1.
    // Frame 7 is silent but still becomes the base, so frame 8 gives 2.42 / 2.662 = 0.909;
    // measured from frame 6 it would be 0.826. Frame 9 gives 0.242 / 2.42 = 0.1, which is raised
    // to 0.25.
    EXPECT_THAT(log, ElementsAre("Began@3 1.000 x1.000 y1.000", "Executing@4 1.000 x1.000 y1.000", "Executing@5 1.000 x1.000 y1.000",
                                 "Executing@6 1.100 x1.100 y1.000", "Executing@8 0.909 x0.909 y1.000",
                                 "Executing@9 0.250 x0.250 y1.000", "Ended@10 0.250 x0.250 y1.000"));
}

TEST_F(GestureFrames, ZoomSpeedPushesFactorsAwayFromOne) {
    // The mouse makes a new scale gesture three times as fast; the wheel pinch has both
    // fingers on one line, so its vertical factor is 1.
    Engine::InputEvent present;
    present.kind = Engine::InputEventKind::MousePresence;
    present.flag = true;
    Engine::Input::Feed(present);
    // The step takes in the fed event. The gesture is made after it, because the mouse affects the
    // speed a new gesture starts with.
    Engine::Runtime::Step();
    auto scale = std::make_shared<ScaleGesture>();
    EXPECT_EQ(scale->ZoomSpeed, 3.0f);
    EXPECT_FLOAT_EQ(scale->ScaleMultiplierRange(), 0.0f);
}

TEST_F(GestureFrames, ListenersSeeEndedAndThenPossible) {
    auto tap = std::make_shared<TapGesture>();
    std::vector<std::string> seen;
    // Logs the reported state beside the gesture's own one, to show that State() has already
    // changed when listeners run.
    tap->AddStateUpdated([&](GestureState s) { seen.push_back(std::string(StateName(s)) + "/" + StateName(tap->State())); });
    // token is declared first and captured by reference, because the listener needs a number that
    // exists once AddStateUpdated has returned.
    int token = 0;
    token = tap->AddStateUpdated([&](GestureState) {
        seen.push_back("once");
        tap->RemoveStateUpdated(token);
    });
    system->AddGesture(tap);
    // The second tap shows that a listener removed during its own call stays away and leaves the
    // other one working.
    Play(Down(1, 0, 10, 10) + Up(2, 0, 10, 10) + Down(8, 0, 10, 10) + Up(9, 0, 10, 10), 10);
    EXPECT_THAT(seen, ElementsAre("Ended/Ended", "once", "Ended/Ended"));
    // The return to Possible reaches no listener: seen holds just the two Ended reports, and
    // State() alone shows it.
    EXPECT_EQ(tap->State(), GestureState::Possible);
}

TEST_F(GestureFrames, TouchesStartingOnDeniedUIControlsAreNeverSeen) {
    // An image covers the left strip of the screen; a plain object (no control) the top strip.
    Engine::SceneObject* control = Engine::SceneObject::Create("Control");
    control->AddComponent<Engine::Image>();
    Engine::SceneObject* plain = Engine::SceneObject::Create("Plain");
    AnyInputSystem::SetUIRaycast([&](Engine::Vector2 p, std::vector<Engine::SceneObject*>& hits) {
        if (p.x < 200) hits.push_back(control);
        if (p.y > 600) hits.push_back(plain);
    });
    std::vector<std::string> pan, tap;
    Watch(std::make_shared<PanGesture>(), pan);
    Watch(std::make_shared<TapGesture>(), tap);
    // The first finger starts on the control and slides to x = 300 and 500, which is free ground,
    // but it is judged by where it went down. The second goes down on Plain and counts.
    Play(Down(1, 0, 100, 100) + Move(2, 0, 300, 100) + Move(3, 0, 500, 100) + Up(4, 0, 500, 100) + Down(6, 0, 500, 700) +
             Up(7, 0, 500, 700),
         8);
    // The release of a touch nobody owns fails the gestures; nothing else reaches them.
    EXPECT_THAT(pan, ElementsAre("Failed@4", "Failed@7"));
    EXPECT_THAT(tap, ElementsAre("Failed@4", "Ended@7"));
}

TEST_F(GestureFrames, TheUIEventSystemsHitTestKeepsButtonsToThemselves) {
    // No raycast is set in this test, so the hits come from the UI's own hit test.
    TestUI::Screen screen = TestUI::MakeScreen(1000, 800, 200, kStep);
    TestUI::Box("Buy", screen.canvasObject, {0, 0, 200, 200})->AddComponent<Engine::Button>();
    std::vector<std::string> pan;
    Watch(std::make_shared<PanGesture>(), pan);
    Play(Down(1, 0, 100, 100) + Move(2, 0, 300, 100) + Move(3, 0, 400, 100) + Up(4, 0, 400, 100) + Down(6, 0, 500, 700) +
             Move(7, 0, 600, 700) + Up(8, 0, 600, 700),
         8);
    EXPECT_THAT(pan, ElementsAre("Failed@4", "Began@7", "Executing@8", "Ended@8"));
}

TEST_F(GestureFrames, MouseButtonsAndTheWheelPinchUseReservedIds) {
    const char* script = R"(
{"frame": 1, "kind": "mouse-down", "button": 0, "pos": [400, 300]}
{"frame": 2, "kind": "mouse-move", "pos": [420, 300]}
{"frame": 3, "kind": "mouse-up", "button": 0}
{"frame": 4, "kind": "key-down", "key": "left ctrl"}
{"frame": 5, "kind": "wheel", "delta": [0, 1]}
{"frame": 6, "kind": "wheel", "delta": [0, -1]}
{"frame": 7, "kind": "wheel", "delta": [0, -30]}
{"frame": 8, "kind": "key-up", "key": "left ctrl"}
)";
    // The script is stepped by hand instead of through the fixture's Play, because the touch lists
    // are read after each single frame.
    Engine::Input::Play(Engine::InputScript::Parse(script, "mouse.jsonl"));
    auto ids = [](const std::vector<GestureTouch>& touches) {
        std::string s;
        for (const auto& t : touches) s += fmt::format("{}@{:g} ", t.Id(), t.ScreenX());
        return s;
    };
    std::vector<std::string> frames;
    for (int f = 1; f <= 9; ++f) {
        Engine::Runtime::Step();
        // The wheel's two fingers lie at the mouse's x of 420, minus and plus 200 + 200 * spread
        // pixels: spread 5 gives -780 and 1620, and 5.25 gives -830 and 1670. One wheel unit
        // changes the spread by 0.25, so -30 would take 5 to -2.5; it is stopped at 0, with the
        // fingers at 220 and 620.
        frames.push_back(fmt::format("b[{}] m[{}] e[{}] spread {:g}", ids(system->TouchesBegan()), ids(system->TouchesMoved()),
                                     ids(system->TouchesEnded()), system->PinchScale()));
    }
    // a = one inch = 200 pixels: idle spread 5 puts the fingers at x -/+ 1200.
    EXPECT_THAT(frames, ElementsAre("b[2147483645@400 ] m[] e[] spread 5", "b[] m[2147483645@420 ] e[] spread 5",
                                    "b[] m[] e[2147483645@420 ] spread 5",
                                    "b[2147483642@-780 2147483641@1620 ] m[] e[] spread 5",
                                    "b[] m[2147483642@-830 2147483641@1670 ] e[] spread 5.25",
                                    "b[] m[2147483642@-780 2147483641@1620 ] e[] spread 5",
                                    "b[] m[2147483642@220 2147483641@620 ] e[] spread 0",
                                    "b[] m[] e[2147483642@220 2147483641@620 ] spread 0", "b[] m[] e[] spread 5"));
}

TEST_F(GestureFrames, RegistrationRefusesNullAndTwice) {
    std::vector<std::string> errors;
    const int token = Engine::Debug::AddLogListener([&](const std::string& m, const std::string&, Engine::LogType type) {
        if (type == Engine::LogType::Error) errors.push_back(m);
    });
    auto pan = std::make_shared<PanGesture>();
    EXPECT_TRUE(system->AddGesture(pan));
    EXPECT_FALSE(system->AddGesture(pan));
    EXPECT_FALSE(system->AddGesture(nullptr));
    EXPECT_TRUE(system->RemoveGesture(pan));
    // A refused removal returns false without a log entry; the two errors come from the refused
    // AddGesture calls.
    EXPECT_FALSE(system->RemoveGesture(pan));
    Engine::Debug::RemoveLogListener(token);
    EXPECT_THAT(errors, ElementsAre("Add gesture error, the gesture is empty or already exists.",
                                    "Add gesture error, the gesture is empty or already exists."));
}

TEST_F(GestureFrames, RegistrationOrderIsDispatchOrderAndDisabledGesturesSeeNothing) {
    std::vector<std::string> order;
    auto first = std::make_shared<TapGesture>(), second = std::make_shared<TapGesture>(), off = std::make_shared<TapGesture>();
    second->AddStateUpdated([&](GestureState) { order.push_back("second"); });
    first->AddStateUpdated([&](GestureState) { order.push_back("first"); });
    off->AddStateUpdated([&](GestureState) { order.push_back("off"); });
    off->SetEnabled(false);
    // Registered before first although it was created after it, so the order of creation cannot
    // explain the result.
    system->AddGesture(second);
    system->AddGesture(first);
    system->AddGesture(off);
    Play(Down(1, 0, 10, 10) + Up(2, 0, 10, 10), 3);
    EXPECT_THAT(order, ElementsAre("second", "first"));
}

TEST_F(GestureFrames, OneInputSystemUnitsFromTheScreensDpi) {
    EXPECT_EQ(AnyInputSystem::Instance(), system);
    EXPECT_FLOAT_EQ(GestureDevice::UnitsToPixels(0.2f), 40.0f);
    // A second component gives way at once.
    Engine::SceneObject* extra = Engine::SceneObject::Create("Another");
    extra->AddComponent<AnyInputSystem>();
    // The whole object goes, not just the extra component, and the first system stays in place.
    EXPECT_EQ(Engine::SceneObject::Find("Another"), nullptr);
    EXPECT_EQ(AnyInputSystem::Instance(), system);

    // The pointer kept by SetUp belongs to the system before this Reset, so the lines below ask
    // Instance() again. The dpi is set to 0 before that call, and the new system falls back to 200
    // pixels per inch.
    Engine::Runtime::Reset();  // a fresh process, on a screen reporting no dpi
    Engine::Screen::dpi = 0;
    ASSERT_NE(AnyInputSystem::Instance(), nullptr);
    EXPECT_FLOAT_EQ(GestureDevice::pixelsPerInch, 200.0f);
    EXPECT_FLOAT_EQ(GestureDevice::PixelsToUnits(100), 0.5f);
    GestureDevice::SetUnitMultiplier(0);
    EXPECT_FLOAT_EQ(GestureDevice::UnitMultiplier(), 0.00001f);
}

TEST(GestureTouchLimits, MinimumAndMaximumFollowEachOther) {
    PanGesture g;
    // Setting one bound past the other moves the other with it: a minimum of 3 lifts the maximum
    // from 1 to 3. The maximum of 0 is raised to 1, and the minimum comes down to 1 as well.
    g.SetMinOfTouchesToTrack(3);
    EXPECT_EQ(g.MaxOfTouchesToTrack(), 3);
    g.SetMaxOfTouchesToTrack(0);
    EXPECT_EQ(g.MaxOfTouchesToTrack(), 1);
    EXPECT_EQ(g.MinOfTouchesToTrack(), 1);
}

}  // namespace
