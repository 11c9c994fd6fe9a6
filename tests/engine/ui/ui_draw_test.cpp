// UI drawing through the real backend: texts in Latin and Chinese, the image types, the three
// canvas modes with sorting order and scaler, hierarchy order and batching.
#include "tests/engine/render/render_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/system_font.h"

#include "engine/render/render_texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using namespace Engine;
using VelmoraTest::MatchesGolden;

namespace {

class UIDrawTest : public VelmoraTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Screen::width = 240;
        Screen::height = 160;
        Text::SetDefaultFont(VelmoraTest::SystemFont());
    }
    static Canvas* MakeCanvas(RenderMode mode = RenderMode::ScreenSpaceOverlay, int order = 0) {
        SceneObject* o = SceneObject::Create("Canvas");
        o->AddComponent<RectTransform>();
        auto* c = o->AddComponent<Canvas>();
        c->renderMode = mode;
        c->sortingOrder = order;
        return c;
    }
    template <typename T>
    static T* Add(Component* parent, const std::string& name, Vector2 position, Vector2 size, Vector2 anchor = {0.5f, 0.5f}) {
        SceneObject* o = SceneObject::Create(name, parent->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors(anchor, anchor);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return o->AddComponent<T>();
    }
    // A 16 x 16 frame: a 4-pixel light border around a dark centre (border 4 for slicing).
    static std::shared_ptr<Sprite> FrameSprite() {
        std::vector<uint8_t> px;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool edge = x < 4 || y < 4 || x >= 12 || y >= 12;
                px.insert(px.end(), {static_cast<uint8_t>(edge ? 240 : 60), static_cast<uint8_t>(edge ? 200 : 90), static_cast<uint8_t>(edge ? 80 : 160), 255});
            }
        auto texture = std::make_shared<Texture2D>("frame", 16, 16, std::move(px));
        auto s = std::make_shared<Sprite>("frame", texture, SpriteRect{0, 0, 16, 16}, 0.5f, 0.5f);
        s->SetBorder({4, 4, 4, 4});
        return s;
    }
};

TEST_F(UIDrawTest, TextsWrapAndAlignInLatinAndChinese) {
    MakeCamera(6, {0.12f, 0.13f, 0.18f, 1});
    Canvas* canvas = MakeCanvas();
    auto* title = Add<Text>(canvas, "Title", {0, 55}, {220, 30});
    title->SetText("Velmora Shop");
    title->fontSize = 22;
    title->alignment = TextAnchor::MiddleCenter;
    title->SetColor({1, 0.85f, 0.3f, 1});
    auto* body = Add<Text>(canvas, "Body", {-55, -10}, {110, 100});
    body->SetText("A wooden sword for the brave: twelve coins.");
    body->fontSize = 14;
    auto* chinese = Add<Text>(canvas, "Chinese", {60, -10}, {100, 100});
    chinese->SetText("欢迎来到维尔莫拉的商店，今天有新货。");
    chinese->fontSize = 16;
    chinese->alignment = TextAnchor::UpperRight;
    chinese->lineSpacing = 1.2f;
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("text_latin_chinese"));
    // The texts share one material and differ only in atlas (font size): one draw per size.
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 3u + 0u);
}

TEST_F(UIDrawTest, TextMeshesAreOneQuadPerGlyphInStreamOrder) {
    Canvas* canvas = MakeCanvas();
    auto* t = Add<Text>(canvas, "T", {0, 0}, {200, 50});
    t->SetText("Hi 你");
    const VertexHelper& mesh = t->Mesh();
    ASSERT_EQ(mesh.CurrentVertCount(), 3 * 4);  // the space has no quad
    std::vector<UIVertex> stream;
    mesh.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 3u * 6);
    for (size_t g = 0; g < 3; ++g) {
        const UIVertex* v = &stream[g * 6];
        const float left = v[0].position.x, right = v[1].position.x, top = v[0].position.y, bottom = v[2].position.y;
        EXPECT_LT(left, right);
        EXPECT_GT(top, bottom);
        // top-left, top-right, bottom-right, bottom-right, bottom-left, top-left
        const Vector2 expected[6] = {{left, top}, {right, top}, {right, bottom}, {right, bottom}, {left, bottom}, {left, top}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].position.x, expected[i].x) << g << ":" << i;
            EXPECT_FLOAT_EQ(v[i].position.y, expected[i].y) << g << ":" << i;
        }
    }
    // A new text is a new mesh; the same text again is the cached one.
    t->SetText("Hi 你");
    EXPECT_FALSE(t->IsVerticesDirty());
    t->SetText("Hi!");
    EXPECT_TRUE(t->IsVerticesDirty());
    EXPECT_EQ(t->Mesh().CurrentVertCount(), 3 * 4);
}

TEST_F(UIDrawTest, ImagesDrawSimpleSlicedTiledAndFilled) {
    MakeCamera(6, {0.1f, 0.1f, 0.1f, 1});
    Canvas* canvas = MakeCanvas();
    auto sprite = FrameSprite();
    auto* simple = Add<Image>(canvas, "Simple", {-85, 40}, {50, 50});
    simple->SetSprite(sprite);
    auto* aspect = Add<Image>(canvas, "Aspect", {-30, 40}, {50, 30});
    aspect->SetSprite(sprite);
    aspect->preserveAspect = true;
    auto* sliced = Add<Image>(canvas, "Sliced", {40, 40}, {80, 50});
    sliced->SetSprite(sprite);
    sliced->type = ImageType::Sliced;
    auto* tiled = Add<Image>(canvas, "Tiled", {-70, -35}, {80, 40});
    tiled->SetSprite(sprite);
    tiled->type = ImageType::Tiled;
    auto* bar = Add<Image>(canvas, "Bar", {25, -25}, {60, 14});
    bar->SetSprite(sprite);
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.5f;
    auto* radial = Add<Image>(canvas, "Radial", {85, -35}, {40, 40});
    radial->SetSprite(sprite);
    radial->type = ImageType::Filled;
    radial->fillMethod = FillMethod::Radial360;
    radial->fillAmount = 0.75f;
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("ui_images"));
    // All from one sprite and the default material: the whole canvas is one draw.
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 1u);
    // Sliced: the borders keep 4 pixels, the centre stretches.
    EXPECT_EQ(Pixel(120 + 40, 80 - 40).r, 60);       // centre of the sliced image: dark
    EXPECT_EQ(Pixel(120 + 40 - 38, 80 - 40).r, 240);  // 2 px inside its left edge: border
}

TEST_F(UIDrawTest, CanvasModesOrderAndScale) {
    // A world sprite behind everything; a world-space canvas beside it; a camera-space canvas;
    // two overlay canvases whose sorting order decides which covers the other; and a scaler.
    Camera* camera = MakeCamera(8, {0.15f, 0.2f, 0.25f, 1});
    MakeSprite("world", SpriteOf(Solid({40, 160, 60, 255}), 6), {-4, 0, 0});

    Canvas* world = MakeCanvas(RenderMode::WorldSpace);
    world->GetSceneObject()->GetComponent<RectTransform>()->SetSizeDelta({4, 4});
    world->GetTransform()->SetPosition({5, 3, 0});
    Add<Image>(world, "Panel", {0, 0}, {4, 4})->SetColor({0.8f, 0.3f, 0.8f, 1});

    Canvas* onCamera = MakeCanvas(RenderMode::ScreenSpaceCamera);
    onCamera->SetWorldCamera(camera);
    onCamera->planeDistance = 5;
    Add<Image>(onCamera, "Strip", {0, -60}, {240, 20}, {0.5f, 0.5f})->SetColor({0.9f, 0.9f, 0.9f, 1});

    Canvas* top = MakeCanvas(RenderMode::ScreenSpaceOverlay, 10);
    Canvas* below = MakeCanvas(RenderMode::ScreenSpaceOverlay, 0);
    Add<Image>(top, "Blue", {10, 10}, {60, 60})->SetColor({0.2f, 0.3f, 0.9f, 1});
    Add<Image>(below, "Red", {-10, -10}, {60, 60})->SetColor({0.9f, 0.2f, 0.2f, 1});
    auto* group = below->GetSceneObject()->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    // Scale with screen size: a 480 x 320 reference on a 240 x 160 screen halves everything.
    auto* scaler = top->GetSceneObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {480, 320};
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("canvas_modes"));
    EXPECT_FLOAT_EQ(top->scaleFactor, 0.5f);
    const Color32 blue = Pixel(120 + 5, 80 - 5);  // the scaled blue square (30 px, centred at 5, 5)
    EXPECT_GT(blue.b, 200);
    const Color32 red = Pixel(120 - 30, 80 + 30);  // the half-transparent red square over the background
    EXPECT_GT(red.r, 100);
    EXPECT_LT(red.r, 160);
}

TEST_F(UIDrawTest, LaterSiblingsDrawOverEarlierOnesAndNeighboursBatch) {
    MakeCamera(6, Color::Black());
    Canvas* canvas = MakeCanvas();
    auto white = SpriteOf(Solid({255, 255, 255, 255}));
    for (int i = 0; i < 5; ++i) Add<Image>(canvas, "same", {static_cast<float>(i * 10 - 60), 0}, {30, 30})->SetColor({1, 0, 0, 1});
    Add<Image>(canvas, "other", {0, 0}, {20, 20})->SetSprite(SpriteOf(Solid({0, 255, 0, 255})));
    Add<Image>(canvas, "last", {5, 5}, {20, 20})->SetColor({0, 0, 1, 1});
    Runtime::Step();
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 3u);  // 5 plain images | the textured one | the last plain one
    EXPECT_EQ(Pixel(120 + 10, 80 - 10).b, 255);           // "last" over "other"
    EXPECT_EQ(Pixel(120 - 5, 80 + 5).g, 255);             // "other" over the row of red
}

TEST_F(UIDrawTest, ARawImageShowsARenderTexture) {
    auto texture = std::make_shared<RenderTexture>("view", 32, 32);
    Camera* offscreen = MakeCamera(6, {1, 0.5f, 0, 1});
    offscreen->targetTexture = texture;
    offscreen->depth = -1;
    MakeCamera(6, Color::Black());
    Canvas* canvas = MakeCanvas();
    Add<RawImage>(canvas, "View", {0, 0}, {40, 40})->SetTexture(texture);
    Runtime::Step();
    const Color32 c = Pixel(120, 80);
    EXPECT_EQ(c.r, 255);
    EXPECT_NEAR(c.g, 128, 1);
    EXPECT_EQ(Pixel(10, 10).r, 0);
}

}  // namespace
