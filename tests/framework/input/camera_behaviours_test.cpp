// The two stand-alone camera controllers: the 3-D rig kept inside its circle and zoomed by the
// pinch's direction; the raw-touch pinch zoom that ignores fingers on UI elements and on a
// previewed object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "framework/input/camera_gesture_behaviours.h"
#include "tests/framework/input/gesture_fixture.h"

using namespace AnyInput;
using Engine::Vector3;

namespace {

std::string Touch(const char* kind, int frame, int finger, float x, float y) {
    // Doubled braces are literal braces to fmt. The newline at the end lets the calls be joined
    // into one script with one JSON object a line.
    return fmt::format(R"({{"frame": {}, "kind": "{}", "finger": {}, "pos": [{}, {}]}})", frame, kind, finger, x, y) + "\n";
}

class Behaviours : public GestureTest::GestureFrames {};

TEST_F(Behaviours, TheRigIsPutBackOnItsCircle) {
    Engine::SceneObject* rig = Engine::SceneObject::Create("Rig");
    // The rig starts 2 units outside its circle of radius 10. Its height takes no part in the
    // limit: (12, 5, 0) goes back to (10, 5, 0).
    rig->GetTransform()->SetPosition({12, 5, 0});
    auto* mover = Engine::SceneObject::Create("Mover")->AddComponent<CameraMove3DBehavior>();
    mover->Target = rig->GetTransform();
    mover->PanLimitBoundary = true;
    mover->PanRadius = 10;
    Play(Touch("touch-down", 1, 0, 500, 400) + Touch("touch-move", 2, 0, 520, 400) + Touch("touch-move", 3, 0, 550, 400) +
             Touch("touch-move", 4, 0, 580, 400),
         4);
    EXPECT_LT(mover->MoveVelocity().x, 0);  // against the finger
    const Vector3 p = rig->GetTransform()->Position();
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 5);
    EXPECT_FLOAT_EQ(p.z, 0);
}

TEST_F(Behaviours, SpreadingMovesTheRigForwardAndPinchingBack) {
    for (const float factor : {1.5f, 1 / 1.5f}) {
        // The second pass needs a scene without the first rig. The clock is set after Reset, in
        // the order SetUp uses.
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(GestureTest::kStep);
        Engine::SceneObject* rig = Engine::SceneObject::Create("Rig");
        auto* mover = Engine::SceneObject::Create("Mover")->AddComponent<CameraMove3DBehavior>();
        mover->Target = rig->GetTransform();
        std::string script = Touch("touch-down", 1, 0, 400, 400) + Touch("touch-down", 1, 1, 600, 400);
        float half = 100;
        for (int f = 3; f <= 7; ++f) {
            // From 100 pixels, five steps of 1.5 take half to 759.375, and five of 1/1.5 to about
            // 13.2. The fingers stay symmetrical about x = 500, so their midpoint does not move.
            half *= factor;
            script += Touch("touch-move", f, 0, 500 - half, 400) + Touch("touch-move", f, 1, 500 + half, 400);
        }
        Play(script, 7);
        const float z = rig->GetTransform()->Position().z;
        if (factor > 1) EXPECT_GT(z, 0) << "spread";
        else EXPECT_LT(z, 0) << "pinched";
    }
}

class PinchZoomFrames : public GestureTest::GestureFrames {
protected:
    void SetUp() override {
        // The base SetUp resets the runtime, so it has to come before the objects are created.
        GestureFrames::SetUp();
        Engine::SceneObject* object = Engine::SceneObject::Create("Main Camera");
        object->GetTransform()->SetPosition({0, 20, 0});
        object->GetTransform()->SetRotation(Engine::Quaternion::Euler(90, 0, 0));
        camera = object->AddComponent<Engine::Camera>();
        camera->orthographic = true;
        camera->isMain = true;
        zoom = object->AddComponent<PinchZoom>();
        button = Engine::SceneObject::Create("Button");
        house = Engine::SceneObject::Create("House");
        house->AddComponent<Engine::BoxCollider>();
        // A button on the left strip, the house (a world collider) on the right strip.
        AnyInputSystem::SetUIRaycast([this](Engine::Vector2 p, std::vector<Engine::SceneObject*>& hits) {
            // From x = 200 to 800 nothing is hit, which leaves the middle free for touches that
            // should reach the camera.
            if (p.x < 200) hits.push_back(button);
            if (p.x > 800) hits.push_back(house);
        });
    }
    void TearDown() override {
        // The predicate is static and may capture this fixture, so it is cleared here; the base
        // class clears the raycast.
        PinchZoom::IsPreviewTargetHit() = nullptr;
        GestureFrames::TearDown();
    }
    float X() const { return camera->GetTransform()->Position().x; }

    Engine::Camera* camera = nullptr;
    PinchZoom* zoom = nullptr;
    Engine::SceneObject *button = nullptr, *house = nullptr;
};

TEST_F(PinchZoomFrames, OneFingerDragsTwoZoomButNotFromAButton) {
    // 800 pixels are 10 units at size 5: 80 pixels a unit.
    Play(Touch("touch-down", 1, 0, 500, 400) + Touch("touch-move", 2, 0, 580, 400) + Touch("touch-up", 3, 0, 580, 400), 3);
    // The finger goes 80 pixels right, which is one unit, and the camera goes the same distance
    // left.
    EXPECT_NEAR(X(), -1, 1e-4);
    // The finger leaves the button's strip at frame 2, yet the drag stays ignored to the end: the
    // place of the press decides. Frame numbers start again at 1 with each Play.
    Play(Touch("touch-down", 1, 0, 100, 400) + Touch("touch-move", 2, 0, 300, 400) + Touch("touch-move", 3, 0, 400, 400) +
             Touch("touch-up", 4, 0, 400, 400),
         4);
    EXPECT_NEAR(X(), -1, 1e-4);  // started on the button
    Play(Touch("touch-down", 1, 0, 400, 400) + Touch("touch-down", 1, 1, 600, 400) + Touch("touch-move", 2, 0, 350, 400) +
             Touch("touch-move", 2, 1, 650, 400) + Touch("touch-up", 3, 0, 350, 400) + Touch("touch-up", 3, 1, 650, 400),
         3);
    // The gap grows from 200 to 300 pixels and the size falls from 5 to 4, one unit per 100
    // pixels.
    EXPECT_FLOAT_EQ(camera->orthographicSize, 4);  // spread by 100 pixels
}

TEST_F(PinchZoomFrames, BlockedFramesSkipTheClampAndAPreviewedObjectHoldsTheCamera) {
    // Half a unit is below the minimum size of 1, so the test can tell whether the clamp ran.
    camera->orthographicSize = 0.5f;
    Play(Touch("touch-down", 1, 0, 100, 400), 2);
    // The finger held on the button makes the update skip the clamp; after its release the size is
    // brought up to 1.
    EXPECT_FLOAT_EQ(camera->orthographicSize, 0.5f);
    Play(Touch("touch-up", 1, 0, 500, 400), 1);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 1);

    // World colliders do not block, unless they are the previewed object. At size 1, 80 pixels
    // are 0.2 units.
    Play(Touch("touch-down", 1, 0, 900, 400) + Touch("touch-move", 2, 0, 980, 400) + Touch("touch-up", 3, 0, 980, 400), 3);
    EXPECT_NEAR(X(), -0.2, 1e-4);
    PinchZoom::IsPreviewTargetHit() = [this](Engine::SceneObject* hit) { return hit == house; };
    // This is the same drag as before, so the predicate alone makes the difference.
    Play(Touch("touch-down", 1, 0, 900, 400) + Touch("touch-move", 2, 0, 980, 400) + Touch("touch-up", 3, 0, 980, 400), 3);
    EXPECT_NEAR(X(), -0.2, 1e-4);
}

}  // namespace
