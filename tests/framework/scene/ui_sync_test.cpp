// UI elements kept over a scene object as the main camera moves.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "framework/scene/scene_ui_sync_controller.h"

namespace VelmoraTest {
namespace {

using Game::SceneSystem::SceneUISyncController;

// The fixture builds the smallest scene the sync needs: an orthographic main camera, a Canvas with
// a Label under it, and a House to follow. The tests compare the pixel where the label is drawn
// with the pixel where the camera shows the house.
class UISyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(1.0 / 60);
        auto* camObject = Engine::SceneObject::Create("MainCamera");
        camera = camObject->AddComponent<Engine::Camera>();
        camera->isMain = true;
        camera->orthographic = true;
        camera->orthographicSize = 5;
        camObject->GetTransform()->SetPosition({0, 0, -10});
        auto* canvasObject = Engine::SceneObject::Create("Canvas");
        canvasObject->AddComponent<Engine::RectTransform>();
        canvasObject->AddComponent<Engine::Canvas>();
        label = Engine::SceneObject::Create("Label");
        label->AddComponent<Engine::RectTransform>();
        label->GetTransform()->SetParent(canvasObject->GetTransform(), false);
        target = Engine::SceneObject::Create("House");
    }
    void TearDown() override { Engine::Runtime::Reset(); }
    // Where the label shows on the screen: the pixel its origin is drawn at.
    Engine::Vector3 LabelOnScreen() const {
        const auto* canvas = Engine::SceneObject::Find("Canvas")->GetComponent<Engine::Canvas>();
        // Canvas drawing and world drawing go through different matrices, so both sides are turned
        // into pixels before they are compared.
        return Engine::RectTransformUtility::CanvasDrawMatrix(*canvas, nullptr).MultiplyPoint(label->GetTransform()->Position());
    }
    Engine::Vector3 TargetOnScreen() const { return camera->WorldToScreenPoint(target->GetTransform()->Position()); }

    Engine::Camera* camera = nullptr;
    Engine::SceneObject* label = nullptr;
    Engine::SceneObject* target = nullptr;
};

// Only x and y are compared, to a hundredth of a pixel; z plays no part in where something shows
// on the screen.
void ExpectNear(const Engine::Vector3& a, const Engine::Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
}

TEST_F(UISyncTest, ElementsFollowTheObjectAsTheCameraMovesOncePerElement) {
    // The house stands off the centre of the view, so a label left at the origin would not match
    // by chance.
    target->GetTransform()->SetPosition({2, 1, 0});
    auto* sync = SceneUISyncController::Get(target);
    // An object and its transform lead to the same controller.
    EXPECT_EQ(SceneUISyncController::Get(target->GetTransform()), sync);
    sync->SetSyncTransform(label->GetTransform());
    // Adding the same element again must not make a second entry, so the count stays 1.
    sync->SetSyncTransform(label->GetTransform());
    EXPECT_EQ(sync->Count(), 1u);
    ExpectNear(LabelOnScreen(), TargetOnScreen());  // at once, before any frame

    // Only the camera moves: the house goes from (2, 1) to (5, -1) relative to it, and the label
    // has to follow within one frame.
    camera->GetTransform()->SetPosition({-3, 2, -10});
    Engine::Runtime::Step();
    ExpectNear(LabelOnScreen(), TargetOnScreen());

    sync->RemoveSyncTransform(label->GetTransform());
    sync->RemoveSyncTransform(target->GetTransform());  // never added: nothing happens
    // Taken after the removal and before the camera moves, so any later change of the label would
    // show.
    const Engine::Vector3 before = LabelOnScreen();
    camera->GetTransform()->SetPosition({4, 0, -10});
    Engine::Runtime::Step();
    ExpectNear(LabelOnScreen(), before);
}

TEST_F(UISyncTest, DestroyedElementsAreSkippedAndNoMainCameraLeavesThemBe) {
    auto* sync = SceneUISyncController::Get(target);
    sync->SetSyncTransform(label->GetTransform());
    // The label is destroyed while still registered; the step that follows must pass over it. From
    // here on the label pointer must not be used.
    Engine::Object::DestroyImmediate(label);
    Engine::Runtime::Step();
    auto* other = Engine::SceneObject::Create("Other");
    other->AddComponent<Engine::RectTransform>();
    other->GetTransform()->SetParent(Engine::SceneObject::Find("Canvas")->GetTransform(), false);
    other->GetTransform()->SetLocalPosition({7, 7, 0});
    // The flag is cleared before the element is added, because adding places an element at once
    // and would overwrite the 7.
    camera->isMain = false;
    sync->SetSyncTransform(other->GetTransform());
    Engine::Runtime::Step();
    EXPECT_FLOAT_EQ(other->GetTransform()->LocalPosition().x, 7);
}

}  // namespace
}  // namespace VelmoraTest
