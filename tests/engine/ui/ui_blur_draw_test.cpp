// The UI blur drawn through the real backend: what lies behind it (the cameras' image and the UI
// before it in its canvas) blurred by its strength, the UI after it sharp, in a screen-space
// overlay and in a camera's canvas; and the pooled textures it takes, given back when it goes.
#include "tests/engine/render/render_fixture.h"
#include "tests/support/golden_image.h"

#include <algorithm>

#include "engine/render/gpu_counts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_blur.h"

using namespace Engine;
using VelmoraTest::MatchesGolden;

namespace {

class UIBlurDraw : public VelmoraTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Screen::width = 240;
        Screen::height = 160;
    }
    // Sharp stripes, 3 screen pixels wide, under a camera; a canvas with a checker image, the
    // blur over the middle of the screen, then a small image drawn after it.
    UIBlur* Scene(RenderMode mode) {
        Camera* camera = MakeCamera(8, {0.1f, 0.1f, 0.15f, 1});
        std::vector<uint8_t> stripes;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 80; ++x) {
                const bool on = (x / 3) % 2 == 0;
                stripes.insert(stripes.end(), {static_cast<uint8_t>(on ? 240 : 20), static_cast<uint8_t>(on ? 220 : 30), static_cast<uint8_t>(on ? 60 : 120), 255});
            }
        auto texture = std::make_shared<Texture2D>("stripes", 80, 8, std::move(stripes));
        texture->filterMode = FilterMode::Point;
        MakeSprite("stripes", SpriteOf(texture, 24), {0, 0, 0})->GetTransform()->SetLocalScale({1, 12, 1});

        SceneObject* canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        auto* canvas = canvasObject->AddComponent<Canvas>();
        canvas->renderMode = mode;
        canvas->SetWorldCamera(camera);
        canvas->planeDistance = 5;  // in front of the stripes
        std::vector<uint8_t> checker;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t v = (x + y) % 2 ? 250 : 10;
                checker.insert(checker.end(), {v, v, v, 255});
            }
        auto checkerTexture = std::make_shared<Texture2D>("checker", 8, 8, std::move(checker));
        checkerTexture->filterMode = FilterMode::Point;
        auto* board = Add<Image>(canvasObject, "board", {-70, 40}, {64, 64});
        board->SetSprite(std::make_shared<Sprite>("checker", checkerTexture, SpriteRect{0, 0, 8, 8}, 0.5f, 0.5f));
        auto* blur = Add<UIBlur>(canvasObject, "blur", {0, 0}, {180, 120});
        auto* front = Add<Image>(canvasObject, "front", {0, -20}, {40, 20});
        front->SetColor({0.9f, 0.2f, 0.2f, 1});
        return blur;
    }
    template <typename T>
    static T* Add(SceneObject* parent, const std::string& name, Vector2 position, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, parent->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return o->AddComponent<T>();
    }
    static void Show(UIBlur* blur, float strength) {
        blur->SetIntensity(strength);
        blur->ApplyIntensity();
        Runtime::Step();
    }
    // The largest difference of red along row y between x0 and x1: how sharp the stripes are.
    static int Contrast(int y, int x0, int x1) {
        int lo = 255, hi = 0;
        for (int x = x0; x < x1; ++x) {
            lo = std::min<int>(lo, Pixel(x, y).r);
            hi = std::max<int>(hi, Pixel(x, y).r);
        }
        return hi - lo;
    }
};

TEST_F(UIBlurDraw, TheOverlayBlursWhatLiesBehindByItsStrength) {
    UIBlur* blur = Scene(RenderMode::ScreenSpaceOverlay);
    blur->SetEnabled(false);
    Runtime::Step();
    int w = 0, h = 0;
    const auto sharp = RenderSystem::ReadScreen(w, h);
    const uint32_t sharpDraws = RenderSystem::LastFrame().drawCalls;
    blur->SetEnabled(true);

    Show(blur, 0);  // at 0 it is not there: the same frame, no capture, no extra draw
    EXPECT_EQ(RenderSystem::ReadScreen(w, h), sharp);
    EXPECT_EQ(RenderSystem::LastFrame().backdropBlurs, 0u);
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, sharpDraws);
    const int sharpContrast = Contrast(70, 60, 100);

    blur->SetColor({1, 1, 1, 0});  // clear: not there either
    Show(blur, 1);
    EXPECT_EQ(RenderSystem::LastFrame().backdropBlurs, 0u);
    blur->SetColor(Color::White());

    Show(blur, 0.3f);  // most of the way faded in, a short reach
    EXPECT_TRUE(MatchesGolden("ui_blur_overlay_030"));
    EXPECT_EQ(RenderSystem::LastFrame().backdropBlurs, 1u);
    const int halfContrast = Contrast(70, 60, 100);

    Show(blur, 1);
    EXPECT_TRUE(MatchesGolden("ui_blur_overlay_full"));
    const int fullContrast = Contrast(70, 60, 100);
    EXPECT_GT(sharpContrast, 200);
    EXPECT_LT(halfContrast, sharpContrast * 3 / 4);
    EXPECT_LT(fullContrast, 30);
    EXPECT_EQ(Contrast(70, 2, 28), sharpContrast);  // outside its rectangle: sharp
    EXPECT_EQ(Pixel(120, 100).r, sharp[(100 * w + 120) * 4]);  // the image after it: sharp
}

TEST_F(UIBlurDraw, ACameraCanvasBlursTheCamerasImage) {
    UIBlur* blur = Scene(RenderMode::ScreenSpaceCamera);
    Show(blur, 1);
    EXPECT_TRUE(MatchesGolden("ui_blur_camera_full"));
    EXPECT_LT(Contrast(70, 60, 100), 30);
    EXPECT_GT(Contrast(70, 2, 28), 200);
}

TEST_F(UIBlurDraw, ItsTexturesArePooledAndGoWhenItDoes) {
    UIBlur* blur = Scene(RenderMode::ScreenSpaceOverlay);
    Show(blur, 0);
    const int before = GpuObjectCounts().textures;
    Show(blur, 1);
    const int during = GpuObjectCounts().textures;
    EXPECT_GT(during, before);
    Runtime::RunFrames(5);  // the pool serves every frame: nothing more is made
    EXPECT_EQ(GpuObjectCounts().textures, during);
    Show(blur, 0);
    Runtime::Step();
    EXPECT_EQ(GpuObjectCounts().textures, before);
    Show(blur, 0.7f);
    Object::DestroyImmediate(blur->GetSceneObject());
    Runtime::RunFrames(2);
    EXPECT_EQ(GpuObjectCounts().textures, before);
}

}  // namespace
