// Canvases (root or nested, render mode, camera), layout rectangles and canvas groups, and how
// they survive cloning.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

using namespace Engine;

namespace {

// Builds small trees of scene objects and checks what canvases, layout rectangles and canvas
// groups answer about them. No test here runs a frame: each sets a property, moves or destroys an
// object and reads the result straight back, so the answers must be right without a Runtime::Step
// in between. The runtime is reset around each test, because the objects are created in it and not
// in the fixture.
class UIElements : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Reset(); }
    void TearDown() override { Runtime::Reset(); }
};

TEST_F(UIElements, TheOutermostCanvasIsTheRoot) {
    SceneObject* screen = SceneObject::Create("Screen");
    // This level has no canvas, so the way up from the panel has to pass over it to find the root.
    SceneObject* plain = SceneObject::Create("Plain", screen->GetTransform());
    SceneObject* panel = SceneObject::Create("Panel", plain->GetTransform());
    auto* root = screen->AddComponent<Canvas>();
    auto* nested = panel->AddComponent<Canvas>();
    EXPECT_TRUE(root->IsRootCanvas());
    EXPECT_FALSE(nested->IsRootCanvas());
    EXPECT_EQ(nested->RootCanvas(), root);
    // Moved out of the tree, the nested canvas becomes a root of its own.
    panel->GetTransform()->SetParent(nullptr);
    EXPECT_TRUE(nested->IsRootCanvas());
}

TEST_F(UIElements, CloningKeepsRenderModeAndCameraInsideAndOutsideTheSubtree) {
    // The camera lies outside the cloned subtree, so there is no copy of it and the clone must
    // point at this same camera.
    auto* camera = SceneObject::Create("UICamera")->AddComponent<Camera>();
    SceneObject* screen = SceneObject::Create("Screen");
    auto* canvas = screen->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->sortingOrder = 4;
    SceneObject* copy = SceneObject::Instantiate(*screen);
    auto* cloned = copy->GetComponent<Canvas>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetRenderMode(), RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(cloned->WorldCamera(), camera);
    EXPECT_EQ(cloned->sortingOrder, 4);
    // Only the camera goes. The clone lives on and must answer null at once instead of keeping a
    // dangling pointer.
    Object::DestroyImmediate(camera->GetSceneObject());
    EXPECT_EQ(cloned->WorldCamera(), nullptr);  // a weak handle
}

TEST_F(UIElements, RectanglesFollowAnchorsPivotAndParent) {
    SceneObject* parent = SceneObject::Create("Parent");
    auto* p = parent->AddComponent<RectTransform>();
    p->SetSizeDelta({200, 100});
    SceneObject* child = SceneObject::Create("Child", parent->GetTransform());
    auto* c = child->AddComponent<RectTransform>();
    // The rect is in the child's own space, with its pivot as the origin; localPosition runs from
    // the parent's pivot. In the stretched case the size is 200 - 20 by 100 - 20, and the pivot
    // sits at (-100, -50) + (10, 10) = (-90, -40).
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Rect rect;
        Vector2 localPosition;
    };
    const Case cases[] = {
        // Point anchors at the centre: the size is sizeDelta, the pivot sits at the centre.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0, 0}, {-20, -10, 40, 20}, {0, 0}},
        // Stretched across the parent, 10 smaller each way, pivot bottom left.
        {{0, 0}, {1, 1}, {0, 0}, {-20, -20}, {10, 10}, {0, 0, 180, 80}, {-90, -40}},
        // Anchored to the top right corner, offset inwards.
        {{1, 1}, {1, 1}, {1, 1}, {30, 30}, {-5, -5}, {-30, -30, 30, 30}, {95, 45}},
    };
    // One child serves all cases, so each case sets all of its layout inputs and nothing carries
    // over.
    for (const Case& k : cases) {
        c->SetAnchors(k.anchorMin, k.anchorMax);
        c->SetPivot(k.pivot);
        c->SetSizeDelta(k.sizeDelta);
        c->SetAnchoredPosition(k.anchored);
        EXPECT_EQ(c->GetRect(), k.rect);
        EXPECT_FLOAT_EQ(child->GetTransform()->LocalPosition().x, k.localPosition.x);
        EXPECT_FLOAT_EQ(child->GetTransform()->LocalPosition().y, k.localPosition.y);
    }
    c->SetSize({50, 60});
    EXPECT_EQ(c->Size(), Vector2(50, 60));
}

TEST_F(UIElements, CanvasGroupsCombineUpToOneThatIgnoresItsParents) {
    SceneObject* outer = SceneObject::Create("Outer");
    SceneObject* middle = SceneObject::Create("Middle", outer->GetTransform());
    SceneObject* inner = SceneObject::Create("Inner", middle->GetTransform());
    auto* a = outer->AddComponent<CanvasGroup>();
    auto* b = middle->AddComponent<CanvasGroup>();
    auto* c = inner->AddComponent<CanvasGroup>();
    a->SetAlpha(0.5f);
    b->SetAlpha(2.0f);  // clamped
    c->SetAlpha(0.5f);
    a->interactable = false;
    EXPECT_FLOAT_EQ(b->alpha, 1.0f);
    // The alphas multiply up the tree: 0.5 * 1 * 0.5.
    EXPECT_FLOAT_EQ(c->EffectiveAlpha(), 0.25f);
    EXPECT_FALSE(c->EffectiveInteractable());
    EXPECT_TRUE(c->EffectiveBlocksRaycasts());
    b->ignoreParentGroups = true;
    // The climb stops at b, so a's 0.5 and its interactable flag no longer count.
    EXPECT_FLOAT_EQ(c->EffectiveAlpha(), 0.5f);
    EXPECT_TRUE(c->EffectiveInteractable());
    b->SetEnabled(false);  // a disabled group counts for nothing
    // With b disabled its ignoreParentGroups is void too, so the climb reaches a again: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(c->EffectiveAlpha(), 0.25f);
}

}  // namespace
