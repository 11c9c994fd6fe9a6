/*
 * Checks how a camera maps world points to screen pixels and back, and how the main camera is
 * chosen. The expected values assume a 1280 by 720 screen with its origin at the bottom left, and
 * the z of a screen point is the depth in front of the camera. The projection tests use an
 * orthographic camera with hand-computed pixels and a perspective camera with round trips. The
 * last test switches cameras on and off and asks for the main one after each change.
 */
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"

using namespace Engine;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        // The screen size is static and AspectFollowsTheScreen changes it, so each test sets it
        // again first.
        Screen::width = 1280;
        Screen::height = 720;
    }
    void TearDown() override { Runtime::Reset(); }
    static Camera* Make(bool orthographic, Vector3 position, Quaternion rotation, bool main = true) {
        auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera->orthographic = orthographic;
        camera->isMain = main;
        camera->GetTransform()->SetPosition(position);
        camera->GetTransform()->SetRotation(rotation);
        return camera;
    }
};

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tolerance) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tolerance) << a << " vs " << b;
}

TEST_F(CameraTest, OrthographicLookingDownMapsTheGroundLinearly) {
    // Turned 90 degrees about x, the camera looks along -y and its up side points to +z.
    Camera* camera = Make(true, {0, 10, 0}, Quaternion::Euler(90, 0, 0));
    camera->orthographicSize = 5;
    // Screen centre is under the camera; the top edge is orthographicSize ahead (+z).
    ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {640, 360, 10});
    // Half the screen height, 360 pixels, covers 5 units, so one unit is 72 pixels. Half the width
    // covers 5 * 1280 / 720, about 8.89 units.
    ExpectNear(camera->WorldToScreenPoint({0, 0, 5}), {640, 720, 10});
    ExpectNear(camera->WorldToScreenPoint({5 * 1280.0f / 720.0f, 0, 0}), {1280, 360, 10});
    ExpectNear(camera->ScreenToWorldPoint({1280, 0, 10}), {5 * 1280.0f / 720.0f, 0, -5});

    const Ray ray = camera->ScreenPointToRay({320, 180, 0});
    ExpectNear(ray.direction, {0, -1, 0});
    // The pixel lies halfway from the centre to the left and bottom edges, giving x of about -4.44
    // and z -2.5. The ray starts on the near plane, not at the camera's height of 10.
    ExpectNear(ray.origin, {-5 * 1280.0f / 720.0f / 2, 10 - camera->nearClipPlane, -2.5f});
}

TEST_F(CameraTest, PerspectiveRoundTripsAndRaysPassThroughTheirPoint) {
    Camera* camera = Make(false, {3, 20, -15}, Quaternion::Euler(50, 20, 0));
    camera->fieldOfView = 40;
    for (Vector3 world : {Vector3{0, 0, 0}, Vector3{4, 0, 6}, Vector3{-2, 1, 3}}) {
        const Vector3 screen = camera->WorldToScreenPoint(world);
        EXPECT_GT(screen.z, 0.0f);
        ExpectNear(camera->ScreenToWorldPoint(screen), world);
        const Ray ray = camera->ScreenPointToRay(screen);
        const Vector3 toPoint = world - ray.origin;
        // The point lies on the ray: no component across it.
        ExpectNear(Vector3::Cross(ray.direction, toPoint.Normalized()), {0, 0, 0});
        // The cross product is also zero for a point behind the origin, so the sign has to be
        // checked separately.
        EXPECT_GT(Vector3::Dot(ray.direction, toPoint), 0.0f);
    }
    // The centre ray is the view direction.
    ExpectNear(camera->ScreenPointToRay({640, 360, 0}).direction, camera->GetTransform()->Forward());
}

TEST_F(CameraTest, AspectFollowsTheScreen) {
    Camera* camera = Make(false, {0, 0, -10}, Quaternion::Identity());
    const Vector3 wide = camera->WorldToScreenPoint({1, 1, 0});
    Screen::width = 720;
    Screen::height = 1280;
    EXPECT_FLOAT_EQ(Camera::Aspect(), 720.0f / 1280.0f);
    const Vector3 tall = camera->WorldToScreenPoint({1, 1, 0});
    // Same vertical angle, so the same point sits at the same fraction of the height.
    EXPECT_NEAR((wide.y - 360) / 360, (tall.y - 640) / 640, 1e-4f);
    // The horizontal fraction grows by the ratio of the two aspects, 16/9 over 9/16, which is
    // (16/9) squared or about 3.16.
    EXPECT_NEAR((tall.x - 360) / 360, (wide.x - 640) / 640 * (1280.0f / 720.0f) * (1280.0f / 720.0f), 1e-3f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraMarkedMain) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* other = Make(false, {}, Quaternion::Identity(), false);
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* first = Make(false, {}, Quaternion::Identity());
    Camera* second = Make(false, {}, Quaternion::Identity());
    EXPECT_EQ(Camera::Main(), first);
    // The list holds enabled cameras whether or not they are marked main.
    EXPECT_EQ(Camera::AllCameras().size(), 3u);

    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    second->GetSceneObject()->SetActive(false);
    // The first is disabled, the second sits on an inactive object and the third is not marked, so
    // none qualifies.
    EXPECT_EQ(Camera::Main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), first);
    Object::DestroyImmediate(first->GetSceneObject());
    EXPECT_EQ(Camera::Main(), nullptr);
    // Setting the flag on an existing camera is enough; it need not be enabled again.
    other->isMain = true;
    EXPECT_EQ(Camera::Main(), other);
}

}  // namespace
