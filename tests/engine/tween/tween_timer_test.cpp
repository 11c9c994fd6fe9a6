/*
 * Checks tweens and timers against a simulated clock that moves 0.125 s per frame, so each
 * expected value belongs to a known frame. The fixture resets the runtime before and after a test,
 * which keeps the frame count and leftover tweens of one test out of the next. A test sets up
 * tweens or timers whose lambdas write to its own locals, runs frames, then compares those locals.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/timer/timer.h"
#include "engine/tween/tween.h"

using namespace Engine;
using ::testing::ElementsAre;

namespace {
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Runtime::UseSimulatedClock(0.125);
    }
    void TearDown() override { Runtime::Reset(); }
};
}  // namespace

TEST_F(TweenTest, FloatTweenRunsFrameByFrameAndCompletes) {
    float alpha = 0.3f;
    std::vector<float> seen;
    bool done = false;
    Tween::To([&] { return alpha; }, [&](float v) { alpha = v; seen.push_back(v); }, 0.0f, 0.5f)
        .From(1.0f)
        .SetEase(Ease::Linear)
        .OnComplete([&] { done = true; });
    // The fifth frame proves that a completed tween stops writing: seen still holds four values.
    Runtime::RunFrames(5);
    // made before frame 1: each frame advances it by 0.125 s, so it completes in frame 4.
    EXPECT_THAT(seen, ElementsAre(0.75f, 0.5f, 0.25f, 0.0f));
    EXPECT_TRUE(done);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsUnlessGiven) {
    Vector3 p{2, 0, 0};
    auto t = Tween::To([&] { return p; }, [&](Vector3 v) { p = v; }, Vector3{4, 0, 0}, 0.25f).SetEase(Ease::Linear);
    // The start is read as 3, so half of 0.25 s gives 3.5; read at creation it would be 2 and give
    // 3.
    p = {3, 0, 0};  // changed before the first frame
    Runtime::Step();
    EXPECT_FLOAT_EQ(p.x, 3.5f);
    Runtime::Step();
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, LoopsDelayKillAndLink) {
    float v = 0;
    int completes = 0;
    auto yoyo = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.25f)
                    .SetEase(Ease::Linear)
                    .SetLoops(2, LoopType::Yoyo)
                    .OnComplete([&] { ++completes; });
    // One loop takes two frames. The second runs back to 0, and completion is reported once, after
    // both.
    Runtime::RunFrames(2);
    EXPECT_FLOAT_EQ(v, 1.0f);
    Runtime::RunFrames(2);
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_EQ(completes, 1);

    bool called = false;
    Tween::DelayedCall(0.25f, [&] { called = true; });
    Runtime::Step();
    EXPECT_FALSE(called);
    Runtime::Step();
    EXPECT_TRUE(called);

    auto* target = SceneObject::Create("t");
    float w = 0;
    bool killed = false;
    Tween::To([&] { return w; }, [&](float x) { w = x; }, 1.0f, 10.0f).SetLink(target).OnKill([&] { killed = true; });
    Object::DestroyImmediate(target);
    Runtime::Step();
    EXPECT_TRUE(killed);

    float k = 0;
    auto t = Tween::To([&] { return k; }, [&](float x) { k = x; }, 5.0f, 10.0f);
    // Killing with true jumps to the end value at once, without a frame in between.
    t.Kill(true);
    EXPECT_FLOAT_EQ(k, 5.0f);
    (void)yoyo;
}

TEST_F(TweenTest, TimersFireOnGameTime) {
    std::vector<std::string> log;
    auto note = [&](const char* what) { log.push_back(std::string(what) + "@" + std::to_string(Time::FrameCount())); };
    Timer::Once(0.25, [&] { note("once"); });
    Timer::Once(0, [&] { note("zero"); });
    auto rep = Timer::Repeat(0.25, [&] { note("rep"); }, 3);
    auto cancelled = Timer::Once(0.125, [&] { note("never"); });
    EXPECT_TRUE(Timer::Cancel(cancelled));
    Runtime::RunFrames(8);
    // A zero delay waits for the next frame instead of firing inside the call. The repeat is due
    // every two frames and ends after its third call.
    EXPECT_THAT(log, ElementsAre("zero@1", "once@2", "rep@2", "rep@4", "rep@6"));
    EXPECT_FALSE(Timer::IsActive(rep));
    Time::SetTimeScale(0);
    Timer::Once(0.1, [&] { note("paused"); });
    Runtime::RunFrames(3);
    EXPECT_EQ(log.size(), 5u);  // game time stands still
}
