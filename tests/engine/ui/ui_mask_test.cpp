// Masks: stencil masks (nested, showing or hiding their graphic, leaving their bits set when asked),
// rectangular clipping, the depth query and the ray casters' point test.
#include "tests/engine/render/render_fixture.h"
#include "tests/support/golden_image.h"

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/stencil_material.h"

using namespace Engine;
using VelmoraTest::MatchesGolden;

namespace {

class UIMaskTest : public VelmoraTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Screen::width = 160;
        Screen::height = 120;
        MakeCamera(6, {0, 0, 0, 1});
        canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // A coloured box at `position` (centre, canvas units from the parent's centre).
    static Image* Box(Component* parent, const char* name, Vector2 position, Vector2 size, Color color) {
        SceneObject* o = SceneObject::Create(name, parent->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        auto* image = o->AddComponent<Image>();
        image->SetColor(color);
        return image;
    }
    // Screen pixel (origin bottom left) of a canvas point (origin at the screen's centre).
    static Color32 At(float x, float y) { return Pixel(static_cast<int>(80 + x), static_cast<int>(60 - y)); }
    static bool IsColor(Color32 c, uint8_t r, uint8_t g, uint8_t b) { return std::abs(c.r - r) < 4 && std::abs(c.g - g) < 4 && std::abs(c.b - b) < 4; }

    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(UIMaskTest, StencilMasksNestAndClipTheirChildren) {
    // Outer mask 80 x 80 (shown, dark grey); inner mask 40 x 40 at its top right (hidden); a red
    // sheet under the inner one, a green one under the outer one only; a blue box outside both.
    Image* outer = Box(canvas, "Outer", {-20, 0}, {80, 80}, {0.25f, 0.25f, 0.25f, 1});
    outer->GetSceneObject()->AddComponent<Mask>();
    Box(outer, "Green", {0, -30}, {200, 30}, {0, 1, 0, 1});
    Image* inner = Box(outer, "Inner", {20, 20}, {40, 40}, {1, 1, 1, 1});
    inner->GetSceneObject()->AddComponent<Mask>()->showMaskGraphic = false;
    Box(inner, "Red", {0, 0}, {200, 200}, {1, 0, 0, 1});
    Box(canvas, "Blue", {60, 40}, {30, 30}, {0, 0, 1, 1});
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("ui_stencil_masks"));
    EXPECT_TRUE(IsColor(At(0, 20), 255, 0, 0));         // inside both masks
    EXPECT_TRUE(IsColor(At(-50, 20), 64, 64, 64));      // outer only: its own graphic shows
    EXPECT_TRUE(IsColor(At(-50, -30), 0, 255, 0));      // the green sheet inside the outer mask
    EXPECT_TRUE(IsColor(At(40, -30), 0, 0, 0));         // ... and cut at its right edge
    EXPECT_TRUE(IsColor(At(30, 20), 0, 0, 0));          // the red sheet outside the outer mask
    EXPECT_TRUE(IsColor(At(60, 40), 0, 0, 255));        // drawn after the masks popped their bits
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*outer->GetTransform()), 0);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*inner->GetTransform()), 1);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*inner->GetTransform()->GetChild(0)), 2);
}

TEST_F(UIMaskTest, AMaskWithoutItsPopLeavesItsBitsForLaterElements) {
    Image* mask = Box(canvas, "Mask", {-30, 0}, {40, 40}, {1, 1, 1, 1});
    auto* m = mask->GetSceneObject()->AddComponent<Mask>();
    m->showMaskGraphic = false;
    Box(mask, "Child", {0, 0}, {10, 10}, {0, 1, 0, 1});
    // A later element that tests the outermost bit: it shows only where the mask left it set.
    Image* later = Box(canvas, "Later", {0, 0}, {160, 120}, {1, 0, 0, 1});
    auto tested = StencilMaterial::Add(Graphic::DefaultGraphicMaterial(), 1, StencilOp::Keep, CompareFunction::Equal, kColorWriteAll, 1, 0);
    later->SetMaterial(tested.get());
    Runtime::Step();
    EXPECT_TRUE(IsColor(At(-45, 0), 0, 0, 0)) << "popped: the bit is cleared";
    m->popStencil = false;
    Runtime::Step();
    EXPECT_TRUE(IsColor(At(-45, 0), 255, 0, 0)) << "left set for a cleaner to clear";
    EXPECT_TRUE(IsColor(At(30, 0), 0, 0, 0));
}

TEST_F(UIMaskTest, ElementsOfOneMaskShareOneStencilMaterial) {
    Image* mask = Box(canvas, "Mask", {0, 0}, {40, 40}, {1, 1, 1, 1});
    mask->GetSceneObject()->AddComponent<Mask>();
    Image* a = Box(mask, "A", {-10, 0}, {10, 10}, {1, 0, 0, 1});
    Image* b = Box(mask, "B", {10, 0}, {10, 10}, {0, 1, 0, 1});
    Image* free = Box(canvas, "Free", {60, 0}, {10, 10}, {0, 0, 1, 1});
    EXPECT_EQ(a->MaterialForRendering(), b->MaterialForRendering());
    EXPECT_EQ(a->MaterialForRendering()->Stencil().comparison, CompareFunction::Equal);
    EXPECT_EQ(free->MaterialForRendering(), Graphic::DefaultGraphicMaterial());
    // Not maskable: it ignores the mask.
    b->maskable = false;
    b->SetMaterialDirty();
    EXPECT_EQ(b->MaterialForRendering(), Graphic::DefaultGraphicMaterial());
    // A disabled mask masks nothing.
    mask->GetSceneObject()->GetComponent<Mask>()->SetEnabled(false);
    EXPECT_EQ(a->MaterialForRendering(), Graphic::DefaultGraphicMaterial());
}

TEST_F(UIMaskTest, ANinthNestedMaskLogsAndDoesNotMask) {
    Component* parent = canvas;
    std::vector<Image*> masks;
    for (int i = 0; i < 9; ++i) {
        masks.push_back(Box(parent, "Mask", {0, 0}, {100, 100}, {1, 1, 1, 1}));
        masks.back()->GetSceneObject()->AddComponent<Mask>();
        parent = masks.back();
    }
    std::vector<std::string> errors;
    const int sink = Debug::AddLogListener([&](const std::string& text, const std::string&, LogType type) {
        if (type == LogType::Error) errors.push_back(text);
    });
    EXPECT_EQ(masks[7]->MaterialForRendering()->Stencil().reference, 0xFF);  // the eighth still masks
    EXPECT_EQ(masks[8]->MaterialForRendering()->Stencil().passOperation, StencilOp::Keep);  // the ninth only tests
    Debug::RemoveLogListener(sink);
    EXPECT_EQ(errors, std::vector<std::string>{"Attempting to use a stencil mask with depth > 8"});
}

TEST_F(UIMaskTest, RectMasksClipMeshesToTheirIntersection) {
    SceneObject* clipper = SceneObject::Create("Clip", canvasObject->GetTransform());
    auto* rt = clipper->AddComponent<RectTransform>();
    rt->SetSizeDelta({60, 40});
    rt->SetAnchoredPosition({-20, 0});
    clipper->AddComponent<RectMask2D>();
    SceneObject* inner = SceneObject::Create("Inner", clipper->GetTransform());
    auto* irt = inner->AddComponent<RectTransform>();
    irt->SetSizeDelta({40, 100});
    irt->SetAnchoredPosition({20, 0});
    inner->AddComponent<RectMask2D>();
    Box(rt, "Wide", {0, 10}, {200, 10}, {0, 1, 0, 1});  // cut by the outer mask only
    Box(irt, "Tall", {0, 0}, {10, 200}, {1, 0, 0, 1});     // cut by both: 40 high
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("ui_rect_mask"));
    EXPECT_TRUE(IsColor(At(-45, 10), 0, 255, 0));
    EXPECT_TRUE(IsColor(At(-55, 10), 0, 0, 0));
    EXPECT_TRUE(IsColor(At(5, 10), 0, 255, 0));
    EXPECT_TRUE(IsColor(At(15, 10), 0, 0, 0));
    EXPECT_TRUE(IsColor(At(0, -15), 255, 0, 0));
    EXPECT_TRUE(IsColor(At(0, -25), 0, 0, 0));
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 1u) << "clipping keeps one batch";
}

TEST_F(UIMaskTest, MasksAcceptRayPointsOnlyInsideTheirRectangle) {
    canvas->scaleFactor = 2;  // 2 screen pixels per canvas unit
    Image* image = Box(canvas, "Mask", {10, 0}, {20, 10}, {1, 1, 1, 1});
    auto* stencil = image->GetSceneObject()->AddComponent<Mask>();
    auto* rect = image->GetSceneObject()->AddComponent<RectMask2D>();
    Runtime::Step();
    struct Case {
        Vector2 screen;
        bool inside;
    };
    // The mask covers canvas x 0..20, y -5..5: screen x 80..120, y 50..70.
    for (const Case& k : {Case{{100, 60}, true}, Case{{80, 50}, true}, Case{{121, 60}, false}, Case{{79, 60}, false}, Case{{100, 71}, false}}) {
        EXPECT_EQ(stencil->IsRaycastLocationValid(k.screen, nullptr), k.inside) << k.screen.x << "," << k.screen.y;
        EXPECT_EQ(rect->IsRaycastLocationValid(k.screen, nullptr), k.inside) << k.screen.x << "," << k.screen.y;
    }
    stencil->SetEnabled(false);
    EXPECT_TRUE(stencil->IsRaycastLocationValid({0, 0}, nullptr)) << "a disabled mask lets every point through";
}

TEST_F(UIMaskTest, CameraCanvasMasksTestAlongTheCameraRay) {
    Camera* camera = MakeCamera(6, {0, 0, 0, 1});
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    Image* image = Box(canvas, "Mask", {0, 0}, {40, 20}, {1, 1, 1, 1});
    auto* rect = image->GetSceneObject()->AddComponent<RectMask2D>();
    Runtime::Step();
    EXPECT_TRUE(rect->IsRaycastLocationValid({80, 60}, camera));
    EXPECT_TRUE(rect->IsRaycastLocationValid({99, 69}, camera));
    EXPECT_FALSE(rect->IsRaycastLocationValid({101, 60}, camera));
    EXPECT_FALSE(rect->IsRaycastLocationValid({80, 71}, camera));
}

}  // namespace
