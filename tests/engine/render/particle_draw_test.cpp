// Particles through the real backend: a burst of soft dots fading from yellow to red, drawn as
// camera-facing quads in one draw call.
#include "tests/support/golden_image.h"
#include "tests/engine/render/render_fixture.h"

#include "engine/render/particle_system.h"

using namespace Engine;

namespace {

class ParticleDrawTest : public VelmoraTest::RenderTest {};

TEST_F(ParticleDrawTest, ABurstFadesOverLifeAndDrawsInOneCall) {
    MakeCamera();
    auto* p = SceneObject::Create("Burst")->AddComponent<ParticleSystem>();
    p->rateOverTime = 0;
    p->bursts = {{0, 60}};
    p->loop = false;
    p->shapeAngle = 180;
    p->startSpeed = 6;
    p->startSize = 1.5f;
    p->startLifetime = 1.2f;
    p->gravityModifier = 0.4f;
    p->randomSeed = 7;
    p->sizeOverLifetimeEnd = 0.4f;
    p->colorOverLifetimeEnabled = true;
    p->colorOverLifetime.SetKeys({{0, Color(1, 0.95f, 0.4f, 1)}, {0.6f, Color(1, 0.45f, 0.1f, 0.9f)}, {1, Color(0.8f, 0.1f, 0.1f, 0)}});
    p->GetTransform()->SetPosition({0, 1, 0});
    Runtime::RunFrames(12);
    EXPECT_EQ(p->ParticleCount(), 60);
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 1u);
    EXPECT_TRUE(VelmoraTest::MatchesGolden("particles_burst"));
    Runtime::RunFrames(25);  // past the lifetime: nothing left to draw
    EXPECT_EQ(p->ParticleCount(), 0);
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 0u);
}

}  // namespace
