// The tweening library on the simulated clock, frame by frame: eases against their closed forms,
// the frame-exact start and completion, loops, sequences, control, callbacks and targets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>
#include <numbers>

#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/math/html_color.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Runs a function in its Update of a chosen frame (tweens made inside a frame).
struct FrameHook : Behaviour {
    VELMORA_TYPE(FrameHook, Behaviour)
public:
    int64_t frame = 0;
    std::function<void()> fn;
    void Update() override {
        if (Time::FrameCount() == frame && fn) fn();
    }
};
VELMORA_DEFINE_TYPE(FrameHook, "EngineTest.FrameHook") {}

// Calls its function in LateUpdate of each frame, which lets a test see what values hold after the
// normal updates.
struct LateProbe : Behaviour {
    VELMORA_TYPE(LateProbe, Behaviour)
public:
    std::function<void()> fn;
    void LateUpdate() override {
        if (fn) fn();
    }
};
VELMORA_DEFINE_TYPE(LateProbe, "EngineTest.LateProbe") {}

// Runs tweens on a clock of 0.1 s per frame and collects logged errors, so a test can name the
// exact frame and value it expects. The recording members are filled through tweens made by
// Recorded.
class TweenFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Runtime::UseSimulatedClock(0.1);
        Debug::SetConsoleOutput(false);
        // The listener captures the fixture, so TearDown must remove it before the fixture is
        // destroyed. Console output is off because several tests provoke errors on purpose.
        m_log = Debug::AddLogListener([this](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Error) errors.push_back(m);
        });
    }
    void TearDown() override {
        Debug::RemoveLogListener(m_log);
        Debug::SetConsoleOutput(true);
        // The library's time scale is shared by all tweens; a test that changes it would otherwise
        // speed up the tests after it.
        Tweens::SetTimeScale(1);
        Runtime::Reset();
    }
    // Runs the function inside Update of the given frame, once the frame count reaches it. This
    // matters because a tween made inside a frame takes its first step in the next one, while a
    // tween made before the frame already advances in it.
    void AtFrame(int64_t frame, std::function<void()> fn) {
        auto* hook = SceneObject::Create("hook")->AddComponent<FrameHook>();
        hook->frame = frame;
        hook->fn = std::move(fn);
    }
    // A float tween recording every value its setter gets, with the frame it came in.
    Tween Recorded(float& value, float to, float duration) {
        // The tween keeps a reference to the caller's variable and to the fixture, so both must
        // outlive it. The ease is set to linear, which makes the expected values plain fractions
        // of the duration.
        return Tween::To([&value] { return value; },
                         [this, &value](float v) {
                             value = v;
                             seen.push_back(v);
                             frames.push_back(Time::FrameCount());
                         },
                         to, duration)
            .SetEase(Ease::Linear);
    }
    // One entry for each setter call, at the same index as its frame number in the next vector. A
    // test with several runs must clear it between them.
    std::vector<float> seen;
    std::vector<int64_t> frames;
    std::vector<std::string> errors;

private:
    int m_log = 0;
};

// Frame times add up in floating point, so values are compared within 1e-4 and not exactly.
MATCHER_P(Near, v, "") { return std::abs(arg - v) < 1e-4f; }

// Reference bounce-out curve: four parabolas, each shifted to the middle of its own bounce. The
// comma expression shifts t first and then uses the new value. For t = 0.5 the second branch
// applies: t becomes about -0.04545, and 7.5625 * t * t + 0.75 gives 0.765625.
float Bounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) return t -= 1.5f / 2.75f, 7.5625f * t * t + 0.75f;
    if (t < 2.5f / 2.75f) return t -= 2.25f / 2.75f, 7.5625f * t * t + 0.9375f;
    return t -= 2.625f / 2.75f, 7.5625f * t * t + 0.984375f;
}

}  // namespace

TEST(Eases, NumberedInTheCommonOrderAndMatchTheirClosedForms) {
    // The numbers are part of the interface, since scripts may pass an ease as a plain integer.
    // Reordering the enumerators would silently change which curve such a script gets.
    EXPECT_EQ(static_cast<int>(Ease::Linear), 1);
    EXPECT_EQ(static_cast<int>(Ease::OutQuad), 6);
    EXPECT_EQ(static_cast<int>(Ease::InQuint), 14);
    EXPECT_EQ(static_cast<int>(Ease::InCirc), 20);
    EXPECT_EQ(static_cast<int>(Ease::InOutBounce), 31);
    constexpr float pi = std::numbers::pi_v<float>;
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const float s = 1.70158f;
    // The in-out eases are sampled on one side of the middle or on both, because each half has its
    // own formula: InOutQuad gives 2 * 0.0625 = 0.125 at 0.25 and 1 - 0.125 = 0.875 at 0.75. The
    // elastic rows use period 0.3, whose quarter is the 0.075 shift.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.3f, 1 - std::cos(0.3f * pi / 2)},
        {Ease::OutSine, 0.3f, std::sin(0.3f * pi / 2)},
        {Ease::InOutSine, 0.3f, (1 - std::cos(0.3f * pi)) / 2},
        {Ease::InQuad, 0.3f, 0.09f},
        {Ease::OutQuad, 0.3f, 1 - 0.49f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 4 * 0.25f * 0.25f * 0.25f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.75f, 1 - 8 * std::pow(0.25f, 4.0f)},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.25f, 16 * std::pow(0.25f, 5.0f)},
        {Ease::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
        {Ease::OutExpo, 0.5f, 1 - std::pow(2.0f, -5.0f)},
        {Ease::InOutExpo, 0.25f, std::pow(2.0f, -5.0f) / 2},
        {Ease::InCirc, 0.6f, 1 - std::sqrt(1 - 0.36f)},
        {Ease::OutCirc, 0.4f, std::sqrt(1 - 0.36f)},
        {Ease::InOutCirc, 0.25f, (1 - std::sqrt(1 - 0.25f)) / 2},
        {Ease::InElastic, 0.5f, -(std::pow(2.0f, -5.0f) * std::sin((-0.5f - 0.075f) * 2 * pi / 0.3f))},
        {Ease::OutElastic, 0.5f, std::pow(2.0f, -5.0f) * std::sin((0.5f - 0.075f) * 2 * pi / 0.3f) + 1},
        {Ease::InBack, 0.5f, 0.25f * ((s + 1) * 0.5f - s)},
        {Ease::OutBack, 0.5f, 0.25f * ((s + 1) * -0.5f + s) + 1},
        {Ease::InBounce, 0.3f, 1 - Bounce(0.7f)},
        {Ease::OutBounce, 0.3f, Bounce(0.3f)},
        {Ease::InOutBounce, 0.75f, (1 + Bounce(0.5f)) / 2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << "ease " << static_cast<int>(c.ease) << " at " << c.t;
    // The ends are compared exactly, without a tolerance: a finished tween has to land on its end
    // value, also for the curves whose formula only comes close to 0 or 1.
    for (int e = 1; e <= kLastEase; ++e) {
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 0), 0) << e;
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1), 1) << e;
    }
    // Overshoot, amplitude and period shape the curves that take them.
    EXPECT_NEAR(Evaluate(Ease::InBack, 0.5f, {3, 1, 0}), 0.25f * (4 * 0.5f - 3), 1e-6f);
    // With amplitude 2 the shift is 0.5 / (2 * pi) * asin(0.5), or 1/24. At 0.3 the curve is then
    // 0.25 * sin(0.2583 * 4 * pi) + 1, about 0.974.
    const float a = 2, p = 0.5f, shift = p / (2 * pi) * std::asin(1 / a);
    EXPECT_NEAR(Evaluate(Ease::OutElastic, 0.3f, {1.70158f, a, p}),
                a * std::pow(2.0f, -3.0f) * std::sin((0.3f - shift) * 2 * pi / p) + 1, 1e-5f);
}

TEST(Eases, CustomCurvesPassThroughTheirPoints) {
    const EaseCurve curve = EaseCurve::Through({{0, 0}, {0.5f, 0.8f}, {1, 1}});
    EXPECT_FLOAT_EQ(curve.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.8f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1), 1);
    // The first key pair rises by 0.8 over half the time, so the curve must lie above the diagonal
    // here; a linear ease would give just 0.25.
    EXPECT_GT(curve.Evaluate(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2), 1);  // flat after the last key
}

TEST_F(TweenFrames, AFromToTweenMadeInAFrameJumpsToItsStartThenCompletesWhenItsDurationIsReached) {
    float v = 42;
    bool done = false;
    int64_t doneFrame = 0;
    AtFrame(3, [&] {
        // From writes the start value at once, in frame 3, so the 42 already in the variable is
        // never used as a start. The five steps of 0.1 s then follow in frames 4 to 8, and
        // completion comes in the same frame as the last value.
        Recorded(v, 1, 0.5f).From(0.0f).OnComplete([&] {
            done = true;
            doneFrame = Time::FrameCount();
        });
    });
    Runtime::RunFrames(10);
    EXPECT_THAT(seen, ElementsAre(Near(0.0f), Near(0.2f), Near(0.4f), Near(0.6f), Near(0.8f), Near(1.0f)));
    EXPECT_THAT(frames, ElementsAre(3, 4, 5, 6, 7, 8));
    EXPECT_TRUE(done);
    EXPECT_EQ(doneFrame, 8);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenFrames, EveryEaseFrameByFrameMatchesItsCurve) {
    // Made before frame 1, each frame advances 0.1 s: frame k shows the curve at k / 10.
    std::vector<float> values(kLastEase + 1, -1);
    // Each ease writes to the slot of its own number, so slot 0 stays unused. All the tweens run
    // side by side and share the same frame times.
    for (int e = 1; e <= kLastEase; ++e)
        Tween::To([] { return 0.0f; }, [&values, e](float v) { values[static_cast<std::size_t>(e)] = v; }, 1.0f, 1.0f)
            .SetEase(static_cast<Ease>(e));
    for (int k = 1; k <= 10; ++k) {
        Runtime::Step();
        for (int e = 1; e <= kLastEase; ++e)
            EXPECT_NEAR(values[static_cast<std::size_t>(e)], Evaluate(static_cast<Ease>(e), static_cast<float>(k) / 10), 2e-5f)
                << "ease " << e << " frame " << k;
    }
    // The tenth frame reaches the full second, and finished tweens are killed by default.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenFrames, ValuesOfEveryKindFollowTheEase) {
    Vector3 p{0, 0, 0};
    Color c = Color::Black();
    int coins = 0;
    Quaternion q = Quaternion::Identity();
    Tween::To([&] { return p; }, [&](Vector3 x) { p = x; }, Vector3{10, 20, 30}, 1).SetEase(Ease::OutQuad);
    Tween::To([&] { return c; }, [&](Color x) { c = x; }, Color::White(), 1).SetEase(Ease::Linear);
    Tween::To([&] { return coins; }, [&](int x) { coins = x; }, 100, 1).SetEase(Ease::Linear);
    Tween::To([&] { return q; }, [&](Quaternion x) { q = x; }, Quaternion::Euler(0, 90, 0), 1).SetEase(Ease::Linear);
    Runtime::RunFrames(3);  // 0.3 s
    // OutQuad at 0.3 gives 1 - 0.49 = 0.51, so x is 5.1 and z is 15.3. The other three are linear:
    // 30 coins, and 0.3 * 90 = 27 degrees for the rotation, which has a wider tolerance because it
    // is read back through Euler angles.
    const float e = 1 - 0.7f * 0.7f;
    EXPECT_NEAR(p.x, 10 * e, 1e-4f);
    EXPECT_NEAR(p.z, 30 * e, 1e-4f);
    EXPECT_NEAR(c.g, 0.3f, 1e-5f);
    EXPECT_EQ(coins, 30);
    EXPECT_NEAR(q.EulerAngles().y, 27, 1e-2f);
}

TEST_F(TweenFrames, RelativeSpeedBasedDelayedAndTimeScaled) {
    float a = 5, b = 0, c = 0, d = 0;
    Tween::To([&] { return a; }, [&](float x) { a = x; }, 2.0f, 1).SetRelative().SetEase(Ease::Linear);  // 5 -> 7
    // With SetSpeedBased the 10 is a speed in units per second, so the distance of 4 takes 0.4 s
    // and not 10 s.
    Tween::To([&] { return b; }, [&](float x) { b = x; }, 4.0f, 10).SetSpeedBased().SetEase(Ease::Linear);  // 0.4 s
    Tween::To([&] { return c; }, [&](float x) { c = x; }, 1.0f, 1).SetDelay(0.25f).SetEase(Ease::Linear);
    Tween::To([&] { return d; }, [&](float x) { d = x; }, 1.0f, 1).SetTimeScale(2).SetEase(Ease::Linear);
    // After 0.4 s the relative tween has added 0.4 * 2 to its start of 5, the delayed one has run
    // for 0.4 - 0.25 = 0.15 s, and the one at double speed has covered 0.8.
    Runtime::RunFrames(4);
    EXPECT_NEAR(a, 5.8f, 1e-4f);
    EXPECT_NEAR(b, 4.0f, 1e-4f);
    EXPECT_NEAR(c, 0.15f, 1e-4f);  // the rest of frame 3 counts after the delay
    EXPECT_NEAR(d, 0.8f, 1e-4f);

    // The game's time scale, the library's, and unscaled tweens.
    float scaled = 0, unscaled = 0;
    // Both scales multiply for a normal tween: 0.1 * 0.5 * 2 = 0.1 s per frame. An unscaled one
    // leaves out the game's 0.5 and gets 0.2 s per frame.
    Time::SetTimeScale(0.5f);
    Tweens::SetTimeScale(2);
    Tween::To([&] { return scaled; }, [&](float x) { scaled = x; }, 1.0f, 1).SetEase(Ease::Linear);
    Tween::To([&] { return unscaled; }, [&](float x) { unscaled = x; }, 1.0f, 1).SetEase(Ease::Linear).SetUnscaled();
    Runtime::RunFrames(2);
    EXPECT_NEAR(scaled, 0.2f, 1e-4f);
    EXPECT_NEAR(unscaled, 0.4f, 1e-4f);  // only the library's scale
}

TEST_F(TweenFrames, LoopsOfEveryKindFrameByFrame) {
    struct Case {
        LoopType type;
        std::vector<float> expected;
    };
    // One loop lasts two frames, so the second value falls exactly on the loop boundary. Restart
    // already shows the next loop's start there, 0, and reaches 1 only at the very end. Yoyo shows
    // the turning point, and Incremental goes on from 1 with the same step.
    const Case cases[] = {
        {LoopType::Restart, {0.5f, 0.0f, 0.5f, 1.0f}},
        {LoopType::Yoyo, {0.5f, 1.0f, 0.5f, 0.0f}},
        {LoopType::Incremental, {0.5f, 1.0f, 1.5f, 2.0f}},
    };
    for (const auto& c : cases) {
        Runtime::Reset();
        seen.clear();
        float v = 0;
        int steps = 0;
        Recorded(v, 1, 0.2f).SetLoops(2, c.type).OnStepComplete([&] { ++steps; });
        // Four frames are enough for both loops; the other two show that a finished tween calls
        // its setter no more, since the match below allows exactly four values.
        Runtime::RunFrames(6);
        EXPECT_THAT(seen, ElementsAre(Near(c.expected[0]), Near(c.expected[1]), Near(c.expected[2]), Near(c.expected[3])))
            << static_cast<int>(c.type);
        // The last loop counts as a step as well, besides completing the tween.
        EXPECT_EQ(steps, 2);
    }
    // Endless loops go on until killed.
    Runtime::Reset();
    float w = 0;
    auto endless = Recorded(w, 1, 0.2f).SetLoops(-1, LoopType::Yoyo);
    // 101 frames are 10.1 s, or 50 loops of 0.2 s and half of the next. After an even number of
    // loops a yoyo runs forward, so it stands at 0.5.
    Runtime::RunFrames(101);
    EXPECT_TRUE(endless.IsActive());
    EXPECT_EQ(endless.CompletedLoops(), 50);
    EXPECT_NEAR(w, 0.5f, 1e-3f);
}

TEST_F(TweenFrames, ControlPlayBackwardsRewindRestartGotoComplete) {
    float v = 0;
    bool rewound = false;
    // Without SetAutoKill(false) the tween would be killed on reaching its end, and Restart after
    // Complete would have nothing to act on.
    auto t = Recorded(v, 1, 1).SetAutoKill(false).OnRewind([&] { rewound = true; });
    Runtime::RunFrames(4);
    EXPECT_NEAR(v, 0.4f, 1e-4f);
    t.PlayBackwards();
    Runtime::RunFrames(2);
    EXPECT_NEAR(v, 0.2f, 1e-4f);
    // Two of these frames bring the value from 0.2 to 0. Arriving at the start by playing
    // backwards calls OnRewind and stops the tween.
    Runtime::RunFrames(3);
    EXPECT_NEAR(v, 0.0f, 1e-4f);
    EXPECT_TRUE(rewound);
    EXPECT_FALSE(t.IsPlaying());
    t.PlayForward();
    // Goto writes the value at once, without waiting for a frame, and leaves the tween paused
    // although PlayForward came just before it.
    t.Goto(0.75f);
    EXPECT_NEAR(v, 0.75f, 1e-4f);
    EXPECT_FALSE(t.IsPlaying());
    Runtime::Step();
    EXPECT_NEAR(v, 0.75f, 1e-4f);  // goto without play stays
    t.Complete();
    EXPECT_NEAR(v, 1.0f, 1e-4f);
    EXPECT_TRUE(t.IsActive());  // no auto-kill
    EXPECT_TRUE(t.IsComplete());
    // Restart goes back to the start and plays on, while Rewind further down goes back and stays
    // paused.
    t.Restart();
    EXPECT_NEAR(v, 0.0f, 1e-4f);
    Runtime::Step();
    EXPECT_NEAR(v, 0.1f, 1e-4f);
    t.Pause();
    Runtime::Step();
    EXPECT_NEAR(v, 0.1f, 1e-4f);
    t.Play();
    Runtime::Step();
    EXPECT_NEAR(v, 0.2f, 1e-4f);
    t.Rewind();
    EXPECT_NEAR(v, 0.0f, 1e-4f);
    EXPECT_FALSE(t.IsPlaying());
}

TEST_F(TweenFrames, KillWithOrWithoutCompletingAndChangeEndValue) {
    float a = 0, b = 0;
    std::vector<std::string> calls;
    auto ta = Recorded(a, 1, 1).OnComplete([&] { calls.push_back("a complete"); }).OnKill([&] { calls.push_back("a kill"); });
    auto tb = Tween::To([&] { return b; }, [&](float x) { b = x; }, 1.0f, 1)
                  .SetEase(Ease::Linear)
                  .OnComplete([&] { calls.push_back("b complete"); })
                  .OnKill([&] { calls.push_back("b kill"); });
    Runtime::RunFrames(2);
    // A plain Kill leaves the value where it is and calls only OnKill. Kill(true) first jumps to
    // the end value, so OnComplete comes before OnKill.
    ta.Kill();
    tb.Kill(true);
    EXPECT_NEAR(a, 0.2f, 1e-4f);
    EXPECT_NEAR(b, 1.0f, 1e-4f);
    EXPECT_THAT(calls, ElementsAre("a kill", "b complete", "b kill"));
    // Control of a killed tween does nothing.
    ta.Play();
    ta.Complete();
    tb.Kill(true);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_FALSE(ta.ChangeEndValue(3.0f));

    float c = 0;
    auto tc = Recorded(c, 1, 1);
    Runtime::RunFrames(5);
    // The tween had reached 0.5 by itself. ChangeEndValue must start from the 0.9 now in the
    // variable: the new range is 2 - 0.9 = 1.1, and one frame of the restarted second adds 0.11.
    c = 0.9f;  // someone else moved it
    EXPECT_TRUE(tc.ChangeEndValue(2.0f));  // from where the value is now
    EXPECT_NEAR(c, 0.9f, 1e-4f);
    Runtime::Step();
    EXPECT_NEAR(c, 0.9f + 0.11f, 1e-4f);
    // With true the start stays 0.9 and the 1.01 reached in the meantime is dropped. The range
    // becomes 3 - 0.9 = 2.1, so the next frame adds 0.21.
    EXPECT_TRUE(tc.ChangeEndValue(3.0f, true));  // snaps back to that start, restarts
    Runtime::Step();
    EXPECT_NEAR(c, 0.9f + 0.21f, 1e-4f);
}

TEST_F(TweenFrames, ControlByTargetAndIdAndDestroyedTargets) {
    auto* obj = SceneObject::Create("box");
    Transform& t = *obj->GetTransform();
    int token = 0;
    float x = 0, y = 0;
    // The shortcuts make the transform the target of their tweens without being told to, which is
    // why a filter on it finds both of these.
    Tweening::LocalMove(t, {10, 0, 0}, 1).SetEase(Ease::Linear);
    Tweening::Scale(t, 2.0f, 1);
    Tween::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1).SetId(7);
    // A target need not be an engine object; the address of any variable can serve as the key.
    Tween::To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1).SetId("hud").SetTarget(&token);
    Runtime::RunFrames(2);
    EXPECT_NEAR(t.LocalPosition().x, 2, 1e-4f);
    EXPECT_TRUE(Tweens::IsTweening(TweenFilter::Target(&t)));
    // The control calls return how many tweens they acted on, so an id that nobody uses gives 0
    // and is no error.
    EXPECT_EQ(Tweens::Pause(TweenFilter::Target(&t)), 2);
    EXPECT_EQ(Tweens::Pause(TweenFilter::Id(7)), 1);
    EXPECT_EQ(Tweens::Pause(TweenFilter::Id(8)), 0);
    EXPECT_EQ(Tweens::Complete(TweenFilter::Id("hud")), 1);
    EXPECT_FLOAT_EQ(y, 1);
    // The paused move stays at x = 2 during this frame and goes on to 3 in the frame after Play,
    // without catching up on the time it missed.
    Runtime::Step();
    EXPECT_NEAR(t.LocalPosition().x, 2, 1e-4f);
    EXPECT_EQ(Tweens::Play(TweenFilter::Target(&t)), 2);
    Runtime::Step();
    EXPECT_NEAR(t.LocalPosition().x, 3, 1e-4f);

    bool killed = false, completed = false;
    Tweening::LocalMoveY(t, 5, 1).OnKill([&] { killed = true; }).OnComplete([&] { completed = true; });
    // Destroying the object kills the tweens that target its transform: OnKill is called,
    // OnComplete is not, and no setter touches the destroyed transform, which the empty error list
    // confirms.
    Object::Destroy(obj);
    Runtime::RunFrames(2);
    EXPECT_TRUE(killed);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Tweens::Kill(TweenFilter::All()), 1);  // only the paused id 7 is left
}

TEST_F(TweenFrames, SequencesAppendJoinInsertIntervalsCallbacksFrameByFrame) {
    float a = 0, b = 0, c = 0;
    std::vector<std::string> log;
    // Adds the frame number to each entry, so the log checks the order of the calls and their
    // timing together.
    auto note = [&](std::string what) { log.push_back(what + "@" + std::to_string(Time::FrameCount())); };
    auto seq = Sequence::Create();
    // Join starts b together with a at 0, and the interval is counted from the end of the longer
    // one: a 0 to 0.2, b 0 to 0.4, a pause to 0.6, the callback at 0.6, c 0.6 to 0.8.
    // InsertCallback takes an absolute time and moves nothing.
    seq.Append(Tween::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.2f).SetEase(Ease::Linear))
        .Join(Tween::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 0.4f).SetEase(Ease::Linear))
        .AppendInterval(0.2f)
        .AppendCallback([&] { note("callback"); })
        .Append(Tween::To([&] { return c; }, [&](float v) { c = v; }, 1.0f, 0.2f)
                    .SetEase(Ease::Linear)
                    .OnStart([&] { note("c start"); })
                    .OnComplete([&] { note("c complete"); }))
        .InsertCallback(0.1f, [&] { note("at 0.1"); })
        .OnComplete([&] { note("sequence complete"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 0.8f);
    Runtime::Step();  // 0.1
    EXPECT_NEAR(a, 0.5f, 1e-4f);
    EXPECT_NEAR(b, 0.25f, 1e-4f);
    // Both first tweens are at their ends, while c still has its old value because its turn has
    // not come.
    Runtime::RunFrames(3);  // 0.4
    EXPECT_NEAR(a, 1.0f, 1e-4f);
    EXPECT_NEAR(b, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c, 0);
    Runtime::RunFrames(3);  // 0.7
    EXPECT_NEAR(c, 0.5f, 1e-4f);
    Runtime::RunFrames(3);
    EXPECT_NEAR(c, 1.0f, 1e-4f);
    // Callback and start of c share the time 0.6, so frame 6 runs them in the order they were
    // appended. In frame 8 the item completes before the sequence that holds it.
    EXPECT_THAT(log, ElementsAre("at 0.1@1", "callback@6", "c start@6", "c complete@8", "sequence complete@8"));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenFrames, NestedSequencesLoopAndChainFromWhereTheLastLeft) {
    // Two moves of the same value in a row: the second starts where the first ended; the whole
    // thing loops back and forth inside an outer sequence that runs it after a delay.
    float v = 0;
    int callbacks = 0;
    auto inner = Sequence::Create();
    // The second move has no start of its own: it reads the value when its turn comes, so it runs
    // from 1 to 3. Reading it on creation would give 0 and a jump back.
    inner.Append(Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f).SetEase(Ease::Linear))
        .Append(Tween::To([&] { return v; }, [&](float x) { v = x; }, 3.0f, 0.2f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .SetLoops(2, LoopType::Yoyo);
    auto outer = Sequence::Create();
    outer.AppendInterval(0.1f).Append(inner);
    EXPECT_TRUE(inner.IsNested());
    // Two loops of 0.4 s plus the 0.1 s in front of them; the nested sequence counts with all its
    // loops.
    EXPECT_FLOAT_EQ(outer.Duration(), 0.9f);
    std::vector<float> values;
    for (int i = 0; i < 9; ++i) {
        Runtime::Step();
        values.push_back(v);
    }
    // Frame 1 is the interval. Frames 2 to 5 play forward with steps of 0.5 and then 1, and frames
    // 6 to 9 go through the same values in reverse.
    EXPECT_THAT(values, ElementsAre(Near(0.0f), Near(0.5f), Near(1.0f), Near(2.0f), Near(3.0f), Near(2.0f), Near(1.0f),
                                    Near(0.5f), Near(0.0f)));
    // The callback sits at the turning point, so it is called on arrival and not again when the
    // backward loop leaves it.
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(outer.IsActive());

    // A restarting sequence shows every item's start again.
    float w = 0;
    int starts = 0;
    auto looped = Sequence::Create();
    looped.Append(Tween::To([&] { return w; }, [&](float x) { w = x; }, 1.0f, 0.2f).SetEase(Ease::Linear))
        .PrependCallback([&] { ++starts; })
        .SetLoops(3);
    // 0.3 s is one full loop and half of the second. The callback at the front has been called at
    // the start of each, and w has begun from 0 again.
    Runtime::RunFrames(3);
    EXPECT_NEAR(w, 0.5f, 1e-4f);
    EXPECT_EQ(starts, 2);
    Runtime::RunFrames(3);
    EXPECT_NEAR(w, 1.0f, 1e-4f);
    EXPECT_EQ(starts, 3);
    // After its three loops the sequence has ended, and an ended sequence takes no further items.
    EXPECT_THROW(looped.Append(Tween::DelayedCall(1, [] {})), InvalidOperationError);
}

TEST_F(TweenFrames, JumpPunchShakeAndText) {
    auto* obj = SceneObject::Create("coin");
    Transform& t = *obj->GetTransform();
    // Two jumps of height 2 share the one second, so each lasts 0.5 s, while x runs evenly over
    // the whole time. Within a jump the height is 2 * 4 * u * (1 - u): at u = 0.4 that is 1.92.
    Tweening::LocalJump(t, {4, 0, 0}, 2, 2, 1).SetEase(Ease::Linear);
    Runtime::RunFrames(2);  // t = 0.2: 0.4 of the first jump
    EXPECT_NEAR(t.LocalPosition().x, 0.8f, 1e-4f);
    EXPECT_NEAR(t.LocalPosition().y, 2 * 4 * 0.4f * 0.6f, 1e-4f);
    Runtime::RunFrames(3);  // halfway: on the ground between the jumps
    EXPECT_NEAR(t.LocalPosition().y, 0, 1e-4f);
    Runtime::RunFrames(6);
    EXPECT_NEAR(t.LocalPosition().x, 4, 1e-4f);
    EXPECT_NEAR(t.LocalPosition().y, 0, 1e-4f);

    float maxOffset = 0;
    // The offset is measured in OnUpdate because the position is back at its start by the end.
    // Strength 1 on x and y bounds it by the square root of 2.
    auto shake = Tweening::ShakePosition(t, 1, {1, 1, 0}, 10).OnUpdate([&] {
        maxOffset = std::max(maxOffset, (t.LocalPosition() - Vector3{4, 0, 0}).Magnitude());
    });
    // The punch changes the scale while the shake changes the position, so the two can run
    // together on one transform.
    auto punch = Tweening::PunchScale(t, {0.5f, 0.5f, 0.5f}, 1);
    Runtime::RunFrames(12);
    EXPECT_GT(maxOffset, 0.1f);
    EXPECT_LE(maxOffset, std::sqrt(2.0f) + 1e-4f);
    EXPECT_NEAR((t.LocalPosition() - Vector3{4, 0, 0}).Magnitude(), 0, 1e-4f);  // back where it was
    EXPECT_NEAR(t.LocalScale().x, 1, 1e-4f);

    std::string text = "-----";
    std::vector<std::string> shown;
    Tween::To([&] { return text; }, [&](std::string s) { shown.push_back(text = s); }, "<b>Hello</b>", 0.5f)
        .SetEase(Ease::Linear);
    Runtime::RunFrames(6);
    // Five visible characters in 0.5 s make one per frame. The opening tag comes whole with the
    // first letter and takes no time of its own, and the rest of the old text stays until it is
    // overwritten. The closing tag comes with the last letter.
    EXPECT_THAT(shown, ElementsAre("<b>H----", "<b>He---", "<b>Hel--", "<b>Hell-", "<b>Hello</b>"));
    std::string code;
    Tween::To([&] { return code; }, [&](std::string s) { code = s; }, "12345", 0.5f, false, ScrambleMode::Uppercase)
        .SetEase(Ease::Linear);
    // At 0.3 of 0.5 s three of the five characters are final; the other two places are filled with
    // capital letters, so only their range can be checked.
    Runtime::RunFrames(3);
    ASSERT_EQ(code.size(), 5u);
    EXPECT_EQ(code.substr(0, 3), "123");
    for (char ch : code.substr(3)) EXPECT_TRUE(ch >= 'A' && ch <= 'Z') << code;
}

TEST_F(TweenFrames, CallbacksThatThrowAreLoggedAndTheTweenGoesOn) {
    float v = 0;
    int updates = 0;
    Recorded(v, 1, 0.3f)
        .OnStart([] { throw std::runtime_error("no start"); })
        .OnUpdate([&] {
            if (++updates == 2) throw InvalidOperationError("bad update");
        });
    // This tween lasts a single frame, so its failing setter is called once and logs one error.
    Tween::To([] { return 0.0f; }, [](float) { throw ArgumentError("bad setter"); }, 1.0f, 0.1f);
    Runtime::RunFrames(4);
    EXPECT_NEAR(v, 1.0f, 1e-4f);
    // Frame 1 logs the start callback and then the setter, and frame 2 logs the second update. The
    // first tween still reaches its end value.
    EXPECT_THAT(errors, ElementsAre(HasSubstr("no start"), HasSubstr("ArgumentError in tween setter: bad setter"),
                                    HasSubstr("InvalidOperationError in tween update callback: bad update")));
}

TEST_F(TweenFrames, ManualAndLateUpdates) {
    float manual = 0, late = 0, normal = 0;
    Tween::To([&] { return manual; }, [&](float x) { manual = x; }, 1.0f, 1).SetEase(Ease::Linear).SetUpdate(UpdateType::Manual);
    Tween::To([&] { return late; }, [&](float x) { late = x; }, 1.0f, 1).SetEase(Ease::Linear).SetUpdate(UpdateType::Late);
    Tween::To([&] { return normal; }, [&](float x) { normal = x; }, 1.0f, 1).SetEase(Ease::Linear);
    // A late update sees this frame's normal tweens and the last frame's late ones.
    std::vector<std::string> seen;
    // The probe runs before the late tweens of the same frame, so late is one step behind: 0.1 and
    // 0.0 in the first frame, 0.2 and 0.1 in the second.
    SceneObject::Create("probe")->AddComponent<LateProbe>()->fn = [&] {
        seen.push_back(fmt::format("{:.1f} {:.1f}", normal, late));
    };
    Runtime::RunFrames(2);
    EXPECT_THAT(seen, ElementsAre("0.1 0.0", "0.2 0.1"));
    EXPECT_FLOAT_EQ(manual, 0);
    EXPECT_NEAR(late, 0.2f, 1e-4f);
    // Manual tweens ignore the frames and advance just by the time given here, 0.25 s of their one
    // second.
    Tweens::ManualUpdate(0.25f, 0.25f);
    EXPECT_NEAR(manual, 0.25f, 1e-4f);
}

TEST(HtmlColors, ParseEveryFormAndRefuseTheRest) {
    struct Case {
        const char* text;
        Color32 expected;
    };
    // In the short forms each digit is doubled, so the 8 in #f80 is hex 88, or 136, while the 80
    // in #FF8000 is 128. A missing alpha means 255, and upper or lower case makes no difference.
    const Case cases[] = {
        {"#FF8000", {255, 128, 0, 255}}, {"#ff800080", {255, 128, 0, 128}}, {"#f80", {255, 136, 0, 255}},
        {"#f808", {255, 136, 0, 136}},   {"red", {255, 0, 0, 255}},         {"Grey", {128, 128, 128, 255}},
        {"clear", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto parsed = TryParseHtmlColor(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->ToColor32(), c.expected) << c.text;
    }
    // The whole text must match: a number needs its # and 3, 4, 6 or 8 digits, and a longer word
    // that begins with a colour name is refused.
    for (const char* bad : {"", "#", "#12345", "FF8000", "#GG0000", "reddish"}) EXPECT_FALSE(TryParseHtmlColor(bad)) << bad;
    EXPECT_THROW(ParseHtmlColor("#12"), FormatError);
    // The alpha of 64 is written as hex 40; passing false leaves those two digits out.
    EXPECT_EQ(ToHtmlColor(Color32(255, 128, 0, 64)), "#FF800040");
    EXPECT_EQ(ToHtmlColor(Color::Red(), false), "#FF0000");
}

TEST_F(TweenFrames, SequencesPlayBackwardsGotoAndKillTheirItems) {
    float v = 0;
    int calls = 0;
    auto move = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.4f).SetEase(Ease::Linear);
    auto seq = Sequence::Create();
    // The move takes 0 to 0.4 s, the callback stands at 0.4 and the interval ends at 0.6.
    // Auto-kill is off so that the sequence can be played backwards after it has completed.
    seq.Append(move).AppendCallback([&] { ++calls; }).AppendInterval(0.2f).SetAutoKill(false);
    // 0.3 of 0.4 s puts the move at 0.75, still short of the callback.
    seq.Goto(0.3f);
    EXPECT_NEAR(v, 0.75f, 1e-4f);
    EXPECT_EQ(calls, 0);
    // This jump crosses 0.4, so the move is brought to its end and the callback is called on the
    // way. With true the sequence plays on, and one more frame completes it.
    seq.Goto(0.5f, true);
    EXPECT_NEAR(v, 1.0f, 1e-4f);
    EXPECT_EQ(calls, 1);
    Runtime::Step();
    EXPECT_TRUE(seq.IsComplete());
    seq.PlayBackwards();
    Runtime::RunFrames(4);  // 0.6 -> 0.2
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    move.Kill();  // a placed tween is controlled through its sequence
    EXPECT_TRUE(move.IsActive());
    // Killing the sequence ends the tweens placed in it, the one thing the direct Kill above could
    // not do.
    seq.Kill();
    EXPECT_FALSE(move.IsActive());
    Runtime::Step();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenFrames, AKilledTweenLetsGoOfItsCallbacks) {
    // A callback holding its own tween (as script callbacks do) must not keep it alive.
    std::weak_ptr<detail::TweenNode> watch;
    float v = 0;
    {
        // The completion callback owns a handle to its own tween, so node, callback and handle
        // form a ring of shared pointers. Only the tween dropping its callbacks when it is killed
        // can break it.
        auto t = std::make_shared<Tween>();
        *t = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f).OnComplete([t] { (void)t->IsActive(); });
        watch = t->Node();
    }
    // The tween completes in the second frame and is killed then; nothing outside the ring has
    // held it since the block ended.
    Runtime::RunFrames(3);
    EXPECT_TRUE(watch.expired());
}

TEST_F(TweenFrames, AHeldObjectLivesAsLongAsTheCallbacksThatPointIntoIt) {
    // The setter and completion point into the held block: it must outlive every call and go
    // with them once the tween is killed, however the kill comes (ending, from inside its own
    // update, from outside), and however long a handle to the tween is kept.
    struct State {
        float value = 0;
        int completions = 0;
    };
    // Builds a tween whose callbacks point into a State block that Hold alone keeps alive. The
    // weak pointer lets the test see when the block goes without prolonging its life.
    auto make = [](std::weak_ptr<State>& watch, bool killInUpdate) {
        auto owned = std::make_shared<State>();
        watch = owned;
        // The callbacks take a plain pointer, fetched before the owner is moved into Hold.
        // Capturing the shared pointer would keep the block alive through the callbacks and prove
        // nothing about Hold.
        State* s = owned.get();
        auto t = std::make_shared<Tween>();
        *t = Tween::To([s] { return s->value; },
                       [s, t, killInUpdate](float x) {
                           s->value = x;
                           // The kill comes while the setter is still running, so the block and
                           // this closure must last until the call returns.
                           if (killInUpdate && x > 0) t->Kill();
                       },
                       1.0f, 1.0f)
                 .Hold(std::move(owned))
                 .OnComplete([s] { ++s->completions; });
        return t;
    };
    std::weak_ptr<State> ends, killsItself, killed;
    std::weak_ptr<Tween> selfHandle;
    // The returned handle is dropped at once; a running tween goes on without one.
    make(ends, false);
    selfHandle = make(killsItself, true);
    auto outside = make(killed, false);
    // After two frames the first tween has run for 0.2 of its second and still needs its block.
    // The second killed itself in frame 1, at its first value above 0, and has let go of its own.
    Runtime::RunFrames(2);
    EXPECT_FALSE(ends.expired());
    EXPECT_TRUE(killsItself.expired());
    ASSERT_FALSE(killed.expired());
    // The handle stays in scope to the end of the test, so the block below must be released by the
    // kill and not by the loss of the last handle.
    outside->Kill();
    Runtime::RunFrames(1);  // the walk lets go of a killed tween's callables
    EXPECT_TRUE(killed.expired());
    // These frames take the first tween past its full second, so it completes, is killed by
    // default and releases its block.
    Runtime::RunFrames(10);
    EXPECT_TRUE(ends.expired());
    EXPECT_TRUE(errors.empty());
}
