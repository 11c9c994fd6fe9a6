// The map camera frame by frame on scripted input: the map follows the finger, a fling decays
// by the dampening, pinches stop at the overshoot and spring back into the size range, the
// camera springs back into its pan box, scripted moves and zooms call back in the frame they
// arrive, and a deactivated camera still shows the tap effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/gridmap/camera_lua.h"
#include "framework/gridmap/top_down_camera.h"
#include "tests/framework/input/gesture_fixture.h"

using namespace Game::GridMapSystem;
using Engine::Vector3;
using ::testing::ElementsAre;

namespace {

std::string Touch(const char* kind, int frame, int finger, float x, float y) {
    return fmt::format(R"({{"frame": {}, "kind": "{}", "finger": {}, "pos": [{}, {}]}})", frame, kind, finger, x, y) + "\n";
}

class CameraFrames : public GestureTest::GestureFrames {
protected:
    void SetUp() override {
        GestureFrames::SetUp();
        object = Engine::SceneObject::Create("Main Camera");
        // Straight down at the ground: screen right is world +x, screen up world +z.
        object->GetTransform()->SetPosition({0, 20, 0});
        object->GetTransform()->SetRotation(Engine::Quaternion::Euler(90, 0, 0));
        camera = object->AddComponent<Engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 5;
        camera->isMain = true;
        topDown = object->AddComponent<TopDownCamera>();
    }
    Vector3 Position() const { return object->GetTransform()->Position(); }

    Engine::SceneObject* object = nullptr;
    Engine::Camera* camera = nullptr;
    TopDownCamera* topDown = nullptr;
};

TEST_F(CameraFrames, TheMapFollowsTheFingerAndAFlingDecays) {
    // 800 pixels are 10 world units: 80 pixels per unit. 16 pixels a frame of 1/16 s.
    std::string script = Touch("touch-down", 1, 0, 500, 400);
    for (int f = 2; f <= 10; ++f) script += Touch("touch-move", f, 0, 500 + 16.0f * static_cast<float>(f - 1), 400);
    script += Touch("touch-up", 11, 0, 644, 400);
    Engine::Input::Play(Engine::InputScript::Parse(script, "drag.jsonl"));
    int moveEnds = 0;
    topDown->AddCameraMoveEvent([&] { ++moveEnds; });
    Engine::Runtime::RunFrames(4);  // 48 pixels: the pan has begun (40 pixels at 200 dpi)
    const Vector3 grabbed = camera->ScreenToWorldPoint({548, 400, 0});
    Engine::Runtime::RunFrames(6);  // frame 10: the finger at 644
    const Vector3 under = camera->ScreenToWorldPoint({644, 400, 0});
    EXPECT_NEAR(under.x, grabbed.x, 1e-4);
    EXPECT_NEAR(under.z, grabbed.z, 1e-4);
    EXPECT_TRUE(topDown->ChechCameraOnAnim());

    // Release: the finger went 256 pixels a second to the right, and stood still for the last
    // of the 8 samples (224 on average); the camera goes left, damped once by this late update.
    Engine::Runtime::Step();
    EXPECT_EQ(moveEnds, 1);
    EXPECT_FALSE(topDown->ChechCameraOnAnim());
    EXPECT_NEAR(topDown->PanVelocity().x, 0.9f * -224.0f / 80.0f, 1e-3);
    std::vector<float> steps;
    float x = Position().x;
    for (int f = 0; f < 3; ++f) {
        Engine::Runtime::Step();
        steps.push_back(Position().x - x);
        x = Position().x;
    }
    EXPECT_NEAR(steps[1] / steps[0], 0.9f, 1e-4);
    EXPECT_NEAR(steps[2] / steps[1], 0.9f, 1e-4);
    // It stops once the squared speed is below 1e-10: 0.9^n * 2.5 < 1e-5 after ~120 frames.
    Engine::Runtime::RunFrames(200);
    x = Position().x;
    Engine::Runtime::Step();
    EXPECT_EQ(Position().x, x);
    EXPECT_EQ(topDown->PanVelocity().SqrMagnitude() < 1e-10f, true);
}

TEST_F(CameraFrames, APinchStopsAtTheOvershootAndSpringsBack) {
    // Spreading the fingers 1.5x per frame shrinks the size by (2 - 1.5) per update.
    std::string script = Touch("touch-down", 1, 0, 400, 400) + Touch("touch-down", 1, 1, 600, 400);
    float half = 100;
    for (int f = 3; f <= 8; ++f) {
        half *= 1.5f;
        script += Touch("touch-move", f, 0, 500 - half, 400) + Touch("touch-move", f, 1, 500 + half, 400);
    }
    script += Touch("touch-up", 9, 0, 0, 400) + Touch("touch-up", 9, 1, 1000, 400);
    Engine::Input::Play(Engine::InputScript::Parse(script, "pinch.jsonl"));
    // Accepted factors from frame 6: 5 -> 2.5 -> 1.25, held at 2 - 0.2 = 1.8 by the pinch, and
    // one spring step in the late update.
    Engine::Runtime::RunFrames(8);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 1.8f + (2.0f - 1.8f) * 0.05f);
    std::vector<float> sizes;
    for (int f = 0; f < 3; ++f) {
        Engine::Runtime::Step();
        sizes.push_back(camera->orthographicSize);
    }
    EXPECT_NEAR(2.0f - sizes[1], (2.0f - sizes[0]) * 0.95f, 1e-5);
    EXPECT_NEAR(2.0f - sizes[2], (2.0f - sizes[1]) * 0.95f, 1e-5);
}

TEST_F(CameraFrames, TheCameraSpringsBackIntoThePanBoxAndIsHeldNearItWhileDragging) {
    topDown->PanLimitBoundary = true;
    topDown->PanLimitBoxMin = {0, 0};
    topDown->PanLimitBoxMax = {10, 10};
    object->GetTransform()->SetPosition({20, 20, -4});
    Engine::Runtime::Step();
    EXPECT_FLOAT_EQ(Position().x, 20 - 10 * 0.05f);
    EXPECT_FLOAT_EQ(Position().z, -4 + 4 * 0.05f);
    EXPECT_FLOAT_EQ(Position().y, 20);

    // A long drag to the left pushes the camera right, but never beyond the box plus 2.
    std::string script = Touch("touch-down", 1, 0, 900, 400);
    for (int f = 2; f <= 12; ++f) script += Touch("touch-move", f, 0, 900 - 80.0f * static_cast<float>(f - 1), 400);
    Engine::Input::Play(Engine::InputScript::Parse(script, "push.jsonl"));
    Engine::Runtime::RunFrames(12);
    EXPECT_FLOAT_EQ(Position().x, 12);
}

TEST_F(CameraFrames, ScriptedMovesAndZoomsCallBackOnArrival) {
    Engine::SceneObject* house = Engine::SceneObject::Create("House");
    house->GetTransform()->SetPosition({10, 0, 10});
    std::vector<std::string> events;
    topDown->AddCameraMoveEvent([&] { events.push_back(fmt::format("move end @{}", Engine::Time::FrameCount())); });

    topDown->LookAt(house->GetTransform(), {0, 20, 0}, 0, [&] { events.push_back("instant"); });
    EXPECT_FLOAT_EQ(Position().x, 10);
    EXPECT_THAT(events, ElementsAre());  // speed 0: no callback, no event

    house->GetTransform()->SetPosition({0, 0, 0});
    topDown->LookAt(house->GetTransform(), {0, 20, 0}, 8, [&] {
        events.push_back(fmt::format("arrived @{} x={:g}", Engine::Time::FrameCount(), Position().x));
    });
    EXPECT_TRUE(topDown->ChechCameraOnAnim());
    // Half the way each frame (1/16 s x 8; no time passes before the first frame): 14.1 units
    // away, below 0.1 after 8 halvings.
    const int frames = Engine::Runtime::RunUntil([&] { return !events.empty(); }, 20);
    EXPECT_EQ(frames, 8);
    EXPECT_THAT(events, ElementsAre("arrived @8 x=0", "move end @8"));

    events.clear();
    // Half the gap at once and every frame after: 7, 8, 8.5, ... within 0.1 in frame 13.
    topDown->ZoomTo(9, 8, [&] { events.push_back(fmt::format("zoomed @{}", Engine::Time::FrameCount())); });
    Engine::Runtime::RunUntil([&] { return !events.empty(); }, 20);
    EXPECT_THAT(events, ElementsAre("zoomed @13"));
    EXPECT_NEAR(camera->orthographicSize, 9, 0.1);
    topDown->RecoverZoom(0, [&] { events.push_back("recovered"); });
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5);
    topDown->RecoverZoom(0, [&] { events.push_back("again"); });  // nothing remembered now
    camera->orthographicSize = 7;
    topDown->RecoverZoom(0, nullptr);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 7);
    EXPECT_THAT(events, ElementsAre("zoomed @13"));
}

TEST_F(CameraFrames, FollowingATargetCancelsAZoom) {
    Engine::SceneObject* hero = Engine::SceneObject::Create("Hero");
    bool zoomed = false;
    topDown->ZoomTo(9, 2, [&] { zoomed = true; });
    topDown->SetLookAtTarget(hero->GetTransform());
    Engine::Runtime::RunFrames(2);
    const float size = camera->orthographicSize;
    Engine::Runtime::RunFrames(60);
    EXPECT_FALSE(zoomed);
    EXPECT_EQ(camera->orthographicSize, size);
    EXPECT_NEAR(Position().x, TopDownCamera::LookAtOffset.x, 0.1);
}

TEST_F(CameraFrames, ADeactivatedCameraStillShowsTheTapEffect) {
    Engine::SceneObject* effect = Engine::SceneObject::Create("fx", object->GetTransform());
    topDown->SetClickEffect(effect->GetTransform());
    topDown->activated = false;
    Engine::Input::Play(Engine::InputScript::Parse(Touch("touch-down", 1, 0, 900, 400) + Touch("touch-up", 2, 0, 900, 400) +
                                                       Touch("touch-down", 4, 0, 500, 400) + Touch("touch-move", 5, 0, 700, 400) +
                                                       Touch("touch-move", 6, 0, 900, 400) + Touch("touch-up", 7, 0, 900, 400),
                                                   "taps.jsonl"));
    Engine::Runtime::RunFrames(8);
    // 400 pixels right of the middle are 5 units along the camera's x; 5 in front of it.
    const Vector3 local = effect->GetTransform()->LocalPosition();
    EXPECT_NEAR(local.x, 5, 1e-4);
    EXPECT_NEAR(local.y, 0, 1e-4);
    EXPECT_EQ(local.z, 5);
    EXPECT_EQ(Position().x, 0);
    EXPECT_EQ(Position().z, 0);
}

TEST_F(CameraFrames, ScriptsDriveTheCamera) {
    RegisterCameraLuaClasses();
    Engine::LuaEnv env;
    env.Global().Set("camera", topDown);
    env.DoString(R"(
        log = {}
        camera.ZoomMinSize = 3
        camera:ZoomTo(3, 8, function() log[#log + 1] = "zoomed " .. CS.Engine.Time.FrameCount end)
        camera:SetGestureEnabled(false)
        assert(camera.ScaleGesture.Enabled == false)
    )",
                 "camera");
    Engine::Runtime::RunFrames(20);
    EXPECT_EQ(env.DoString("return table.concat(log, ',')", "read").at(0).As<std::string>(), "zoomed 5");
}

}  // namespace

namespace {

TEST_F(CameraFrames, TheSettingsPanelTunesTheCameraLive) {
    Engine::Object::DestroyImmediate(object);  // the camera comes after the panel here
    Engine::SceneObject* panelObject = Engine::SceneObject::Create("CameraSettings");
    auto slider = [&](const char* name) {
        Engine::SceneObject* o = Engine::SceneObject::Create(name, panelObject->GetTransform());
        o->AddComponent<Engine::RectTransform>();
        return o->AddComponent<Engine::Slider>();
    };
    Engine::Slider* dampening = slider("Dampening");
    Engine::Slider* zoom = slider("ZoomSpeed");
    zoom->SetMaxValue(5);
    auto* zoomText = Engine::SceneObject::Create("ZoomText", panelObject->GetTransform())->AddComponent<Engine::Text>();
    auto* panel = panelObject->AddComponent<TopDownCameraSettings>();
    panel->panDampening = dampening;
    panel->zoomSpeed = zoom;
    panel->zoomSpeedValue = zoomText;

    object = Engine::SceneObject::Create("Main Camera");
    camera = object->AddComponent<Engine::Camera>();
    camera->orthographic = camera->isMain = true;
    topDown = object->AddComponent<TopDownCamera>();  // finds the panel and binds it
    EXPECT_EQ(panel->_camera.Get(), topDown);
    EXPECT_FLOAT_EQ(dampening->GetValue(), 0.9f);
    EXPECT_FLOAT_EQ(zoom->GetValue(), 1);
    EXPECT_EQ(zoomText->GetText(), "1.00");

    dampening->SetValue(0.5f);
    zoom->SetValue(2.5f);
    EXPECT_FLOAT_EQ(topDown->PanDampening, 0.5f);
    EXPECT_FLOAT_EQ(topDown->ZoomSpeed, 2.5f);
    EXPECT_FLOAT_EQ(topDown->ScaleGesture()->ZoomSpeed, 2.5f);
    EXPECT_EQ(zoomText->GetText(), "2.50");
}

}  // namespace
