// The particle system frame by frame on the simulated clock: emission by rate and bursts, cycles,
// lifetime, motion, colour and size over life, the time it follows, and its template fields.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"

using namespace Engine;

namespace {

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Runtime::UseSimulatedClock(1.0 / 30);
    }
    void TearDown() override { Runtime::Reset(); }
    // A system that emits nothing until told to.
    static ParticleSystem* Make() {
        auto* p = SceneObject::Create("Particles")->AddComponent<ParticleSystem>();
        p->rateOverTime = 0;
        p->startLifetime = 100;
        return p;
    }
    // The particle count after each of `frames` frames.
    static std::vector<int> CountsOver(ParticleSystem* p, int frames) {
        std::vector<int> out;
        for (int i = 0; i < frames; ++i) {
            Runtime::Step();
            out.push_back(p->ParticleCount());
        }
        return out;
    }
};

TEST_F(ParticleTest, RateEmitsOnTheFrameItsParticleIsDueAndLifetimeEndsIt) {
    ParticleSystem* p = Make();
    p->rateOverTime = 10;        // one every third frame at 30 frames a second
    p->startLifetime = 0.1f;     // three frames
    // Born in frame 3, aged 1, 2 frames in frames 4, 5, gone in frame 6 as the next is born.
    EXPECT_EQ(CountsOver(p, 9), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1}));
    p->startLifetime = 0.2f;
    // Frame 9's particle lives its 0.1 s; from frame 12 on they live six frames.
    EXPECT_EQ(CountsOver(p, 9), (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST_F(ParticleTest, BurstsFireWhenTheCycleClockPassesThemAndAgainEachLoop) {
    ParticleSystem* p = Make();
    p->duration = 0.2f;  // six frames
    p->bursts = {{0, 5}, {0.1f, 3}};
    // Frame 1 starts the cycle (burst at 0), frame 3 reaches 0.1 s, frame 6 ends the cycle and
    // frame 7 starts the next.
    EXPECT_EQ(CountsOver(p, 9), (std::vector<int>{5, 5, 8, 8, 8, 8, 13, 13, 16}));

    ParticleSystem* once = Make();
    once->loop = false;
    once->duration = 0.2f;
    once->bursts = {{0, 2}};
    once->startLifetime = 0.3f;  // nine frames
    CountsOver(once, 6);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_TRUE(once->IsAlive());
    EXPECT_EQ(CountsOver(once, 4), (std::vector<int>{2, 2, 2, 0}));  // born in frame 1, gone in frame 10
    EXPECT_FALSE(once->IsAlive());
    once->Play();  // a new cycle with its bursts
    EXPECT_EQ(CountsOver(once, 1), (std::vector<int>{2}));
}

TEST_F(ParticleTest, FieldsSetRightAfterAddingTheComponentStillCount) {
    // As a script does: add, then set the seed and playOnAwake before the first frame.
    ParticleSystem* quiet = Make();
    quiet->playOnAwake = false;
    quiet->rateOverTime = 30;
    ParticleSystem* a = Make();
    ParticleSystem* b = Make();
    for (auto* p : {a, b}) {
        p->shapeAngle = 180;
        p->bursts = {{0, 4}};
    }
    a->randomSeed = 5;
    b->randomSeed = 6;
    Runtime::Step();
    EXPECT_EQ(quiet->ParticleCount(), 0);
    EXPECT_FALSE(quiet->IsPlaying());
    ASSERT_EQ(a->ParticleCount(), 4);
    EXPECT_NE(a->Particles()[0].velocity, b->Particles()[0].velocity);
}

TEST_F(ParticleTest, MaxParticlesCapsEveryKindOfEmission) {
    ParticleSystem* p = Make();
    p->maxParticles = 4;
    p->bursts = {{0, 10}};
    p->rateOverTime = 30;
    Runtime::Step();
    EXPECT_EQ(p->ParticleCount(), 4);
    p->Emit(3);
    EXPECT_EQ(p->ParticleCount(), 4);
}

TEST_F(ParticleTest, ParticlesMoveWithTheirStartSpeedAndFallUnderGravity) {
    ParticleSystem* p = Make();
    p->shapeAngle = 0;  // straight up the object's y
    p->startSpeed = 3;
    p->gravityModifier = 1;
    p->GetTransform()->SetPosition({10, 0, 0});
    p->Emit(1);
    const float dt = 1.0f / 30;
    Runtime::Step();
    Runtime::Step();
    // Velocity first, then position, each frame: two frames of fall.
    const float v1 = 3 - 9.81f * dt, v2 = v1 - 9.81f * dt;
    ASSERT_EQ(p->ParticleCount(), 1);
    EXPECT_NEAR(p->Particles()[0].position.y, (v1 + v2) * dt, 1e-5f);
    EXPECT_NEAR(p->Particles()[0].position.x, 0, 1e-5f);  // local space: relative to the object

    // World space: born where the emitter is and left behind when it moves.
    ParticleSystem* w = Make();
    w->simulationSpace = ParticleSimulationSpace::World;
    w->startSpeed = 0;
    w->GetTransform()->SetPosition({4, 5, 0});
    w->Emit(1);
    w->GetTransform()->SetPosition({0, 0, 0});
    Runtime::Step();
    EXPECT_NEAR(w->Particles()[0].position.x, 4, 1e-5f);
    EXPECT_NEAR(w->Particles()[0].position.y, 5, 1e-5f);
}

TEST_F(ParticleTest, FollowsTheGameClockUnlessToldToIgnoreItsScale) {
    ParticleSystem* scaled = Make();
    ParticleSystem* unscaled = Make();
    unscaled->useUnscaledTime = true;
    for (auto* p : {scaled, unscaled}) p->rateOverTime = 30;
    Time::SetTimeScale(0);
    CountsOver(scaled, 3);
    EXPECT_EQ(scaled->ParticleCount(), 0);
    EXPECT_EQ(unscaled->ParticleCount(), 3);
    Time::SetTimeScale(1);
    unscaled->Pause();
    CountsOver(unscaled, 3);
    EXPECT_EQ(unscaled->ParticleCount(), 3);
    EXPECT_NEAR(unscaled->Particles()[0].age, unscaled->Particles()[2].age + 2.0 / 30, 1e-6);
    EXPECT_NEAR(unscaled->Particles()[0].age, 2.0 / 30, 1e-6);  // frozen while paused
    unscaled->Play();  // resumes where it paused
    CountsOver(unscaled, 1);
    EXPECT_EQ(unscaled->ParticleCount(), 4);
    unscaled->Stop(true);
    EXPECT_EQ(unscaled->ParticleCount(), 0);
}

TEST_F(ParticleTest, BillboardsFaceTheCameraWithColourAndSizeOverLife) {
    auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
    camera->GetTransform()->SetPosition({0, 0, -10});
    ParticleSystem* p = Make();
    p->startLifetime = 1;
    p->startSpeed = 0;
    p->startSize = 2;
    p->sizeOverLifetimeEnd = 0;
    p->startColor = Color(1, 1, 1, 1);
    p->colorOverLifetimeEnabled = true;
    p->colorOverLifetime.SetKeys({{1, Color(1, 0, 0, 0)}, {0, Color(1, 1, 0, 1)}});
    p->Emit(1);
    Runtime::RunFrames(15);  // half its life
    DrawList list;
    p->Emit(list, *camera);
    list.Finish();
    ASSERT_EQ(list.Vertices().size(), 4u);
    const RenderVertex& topLeft = list.Vertices()[0];
    const RenderVertex& bottomRight = list.Vertices()[2];
    EXPECT_NEAR(bottomRight.position.x - topLeft.position.x, 1, 1e-4f);  // size 2 * (1 - 0.5)
    EXPECT_NEAR(topLeft.position.y - bottomRight.position.y, 1, 1e-4f);
    EXPECT_NEAR(topLeft.color.g, 128, 1);
    EXPECT_NEAR(topLeft.color.a, 128, 1);
    EXPECT_EQ(topLeft.color.r, 255);
}

TEST_F(ParticleTest, TemplatesCarryEveryFieldIncludingBurstsAndGradient) {
    ParticleSystem* p = Make();
    p->bursts = {{0.5f, 7}};
    p->colorOverLifetime.SetKeys({{0, Color(1, 0, 0, 1)}, {1, Color(0, 0, 1, 0)}});
    p->gravityModifier = 0.5f;
    p->simulationSpace = ParticleSimulationSpace::World;
    SceneObject* copy = SceneObject::Instantiate(*p->GetSceneObject());
    auto* c = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->bursts.size(), 1u);
    EXPECT_EQ(c->bursts[0].count, 7);
    EXPECT_FLOAT_EQ(c->bursts[0].time, 0.5f);
    ASSERT_EQ(c->colorOverLifetime.Keys().size(), 2u);
    EXPECT_FLOAT_EQ(c->colorOverLifetime.Keys()[1].second.b, 1);
    EXPECT_FLOAT_EQ(c->gravityModifier, 0.5f);
    EXPECT_EQ(c->simulationSpace, ParticleSimulationSpace::World);
    // The same seed gives the same directions: a copy replays the original.
    p->startSpeed = c->startSpeed = 1;
    p->shapeAngle = c->shapeAngle = 180;
    p->Stop(true);
    c->Stop(true);
    p->Play();
    c->Play();
    p->Emit(3);
    c->Emit(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p->Particles()[i].velocity, c->Particles()[i].velocity);
}

}  // namespace
