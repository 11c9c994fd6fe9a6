// The skinned 2-D mesh: reading skeletons (and refusing bad ones), posing bones from a looped
// animation on the game clock, and skinning the mesh by bone weights.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/skeleton_graphic.h"

using namespace Engine;

namespace {

// Two bones: "root" at the origin and "arm" 10 units up it; a quad on the arm's end, its top two
// vertices on the arm and its bottom two half on each bone. "wave" turns the arm 90 degrees at
// 0.5 s and back at 1 s.
const char* kArm = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "y": 10}],
  "vertices": [[-1, 20, 0, 1, 1, 1], [1, 20, 1, 1, 1, 1], [1, 10, 1, 0, 0, 1, 1, 1], [-1, 10, 0, 0, 0, 0.5, 1, 0.5]],
  "triangles": [0, 1, 2, 2, 3, 0],
  "animations": {"wave": {"duration": 1, "bones": {"arm": {"rotate": [[0, 0], [0.5, 90], [1, 0]]}}}}
})";

void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << a.x << "," << a.y;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << a.x << "," << a.y;
}

TEST(SkeletonData, PosesBonesAndSkinsVerticesByWeight) {
    const SkeletonData s = SkeletonData::Parse(kArm, "arm");
    const SkeletonAnimation* wave = s.FindAnimation("wave");
    ASSERT_NE(wave, nullptr);
    std::vector<Vector2> v;
    s.Skin(s.Pose(nullptr, 0), v);  // the setup pose gives the vertices as written
    ExpectNear(v[0], {-1, 20});
    // At 0.5 s the arm points left (90 degrees counter-clockwise about (0, 10)).
    s.Skin(s.Pose(wave, 0.5f), v);
    ExpectNear(v[0], {-10, 9});
    ExpectNear(v[1], {-10, 11});
    ExpectNear(v[2], {0.5f, 10.5f});  // weights 1 and 1 read as a half each
    ExpectNear(v[3], {-0.5f, 9.5f});
    // Keys blend linearly: 45 degrees at 0.25 s.
    const auto world = s.Pose(wave, 0.25f);
    ExpectNear(world[1].Apply({0, 10}), {-7.0711f, 17.0711f});
}

TEST(SkeletonData, RefusesWhatItCannotPose) {
    const std::pair<const char*, const char*> cases[] = {
        {"[1, 2]", "not a JSON object"},
        {R"({"bones": []})", "at least one bone"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}], "vertices": [], "triangles": []})", "must come before it"},
        {R"({"bones": [{"name": "a"}], "vertices": [[0, 0, 0, 0, 3, 1]], "triangles": []})", "bone that does not exist"},
        {R"({"bones": [{"name": "a"}], "vertices": [[0, 0, 0, 0, 0, 0]], "triangles": []})", "no weight"},
        {R"({"bones": [{"name": "a"}], "vertices": [[0, 0, 0, 0, 0, 1]], "triangles": [0, 0, 1]})", "vertex that does not exist"},
        {R"({"bones": [{"name": "a"}], "vertices": [], "triangles": [],
            "animations": {"x": {"bones": {"a": {"rotate": [[1, 0], [0, 5]]}}}}})", "not in time order"},
        {R"({"bones": [{"name": "a"}], "vertices": [], "triangles": [], "animations": {"x": {"bones": {"z": {}}}}})", "\"z\""},
    };
    for (const auto& [json, expected] : cases) {
        try {
            SkeletonData::Parse(json, "bad");
            ADD_FAILURE() << "accepted " << json;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("skeleton \"bad\""), std::string::npos) << e.what();
        }
    }
}

TEST(SkeletonGraphic, PlaysItsLoopedAnimationFrameByFrame) {
    Runtime::Reset();
    Runtime::UseSimulatedClock(0.125);
    SceneObject* o = SceneObject::Create("Hero");
    o->AddComponent<RectTransform>();
    auto* g = o->AddComponent<SkeletonGraphic>();
    g->SetSkeletonData(kArm, "arm");
    g->startingAnimation = "wave";
    Runtime::Step();  // Start, then the first update: 0.125 s in
    EXPECT_EQ(g->CurrentAnimation(), "wave");
    Runtime::RunFrames(3);
    EXPECT_FLOAT_EQ(g->AnimationTime(), 0.5f);
    ExpectNear(g->BonePosition("arm"), {0, 10});
    const auto& mesh = g->Mesh().Vertices();
    ASSERT_EQ(mesh.size(), 4u);
    ExpectNear({mesh[0].position.x, mesh[0].position.y}, {-10, 9});
    Runtime::RunFrames(5);  // 1.125 s: looped round
    EXPECT_FLOAT_EQ(g->AnimationTime(), 0.125f);
    g->SetAnimation("nope", true);  // logged; the setup pose stays
    EXPECT_EQ(g->CurrentAnimation(), "");
    Runtime::Reset();
}

}  // namespace
