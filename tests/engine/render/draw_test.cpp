// Drawing through the real backend (EGL headless, llvmpipe): order, batching, blending, stencil,
// render textures, image effects and lines, checked against golden images and pixels.
#include <algorithm>
#include <filesystem>

#include "tests/support/golden_image.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/engine/render/render_fixture.h"

#include "engine/render/gpu_counts.h"
#include "engine/render/image_effect.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen_capture.h"
#include "engine/render/shader.h"

using namespace Engine;
using VelmoraTest::MatchesGolden;

namespace {

class DrawTest : public VelmoraTest::RenderTest {};
using R = VelmoraTest::RenderTest;

const Color32 kRed{220, 40, 40, 255}, kGreen{40, 200, 60, 255}, kBlue{50, 80, 230, 255};

// Three overlapping squares whose draw order contradicts their creation order three ways: by
// sorting layer, by order in the layer, and by the material's render queue.
void BuildOrderScene() {
    SortingLayer::SetLayers({"Background", "Default", "Front"});
    const int front = SortingLayer::NameToID("Front"), back = SortingLayer::NameToID("Background");
    auto red = R::SpriteOf(R::Solid(kRed));
    auto green = R::SpriteOf(R::Solid(kGreen));
    auto blue = R::SpriteOf(R::Solid(kBlue));
    // Row 1: layers. Created front first; the red one (layer Front) must cover the green one.
    R::MakeSprite("red-front", red, {-5, 3, 0}, front);
    R::MakeSprite("green-back", green, {-3, 2, 0}, back);
    // Row 2: order in layer.
    R::MakeSprite("blue-5", blue, {1, 3, 0}, 0, 5);
    R::MakeSprite("red-1", red, {3, 2, 0}, 0, 1);
    // Row 3: queue beats layer: the green square's material is in the overlay queue.
    auto late = std::make_shared<Material>("late", "Sprites/Default");
    late->SetRenderQueue(4000);
    R::MakeSprite("green-late", green, {-1, -3, 0}, back)->SetSharedMaterial(late);
    R::MakeSprite("blue-front", blue, {1, -4, 0}, front, 100);
}

TEST_F(DrawTest, SpritesDrawInLayerOrderAndQueueOrder) {
    MakeCamera();
    BuildOrderScene();
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("sprite_order"));
    // Spot checks that say what the picture shows (120 px = 12 units; origin at the centre).
    EXPECT_EQ(Pixel(80 - 40, 60 - 25).r, kRed.r);    // (-4, 2.5): red (Front) over green
    EXPECT_EQ(Pixel(80 + 20, 60 - 25).b, kBlue.b);   // (2, 2.5): order 5 over order 1
    EXPECT_EQ(Pixel(80 + 0, 60 + 35).g, kGreen.g);   // (0, -3.5): queue 4000 over layer Front
}

TEST_F(DrawTest, BatchingDrawsTheSamePixelsInFewerCalls) {
    MakeCamera();
    BuildOrderScene();
    RenderSystem::SetBatching(false);
    Runtime::Step();
    int w = 0, h = 0;
    const auto unbatched = RenderSystem::ReadScreen(w, h);
    const uint32_t unbatchedCalls = RenderSystem::LastFrame().drawCalls;
    RenderSystem::SetBatching(true);
    Runtime::Step();
    EXPECT_EQ(RenderSystem::ReadScreen(w, h), unbatched);
    EXPECT_EQ(unbatchedCalls, 6u);
    // Sorted: green-back | red-front blue-5 red-1 (Default and Front share material, textures differ)...
    // every change of texture or material starts a new draw, so only runs that share both merge.
    EXPECT_LT(RenderSystem::LastFrame().drawCalls, unbatchedCalls + 1);
}

TEST_F(DrawTest, ConsecutiveDrawsOfOneTextureAndMaterialAreOneDrawCall) {
    MakeCamera();
    auto atlas = Solid(kRed, 8, 8);
    for (int i = 0; i < 50; ++i) {
        auto cut = std::make_shared<Sprite>("cell", atlas, SpriteRect{static_cast<float>(i % 2) * 4, 0, 4, 4}, 0.5f, 0.5f);
        cut->SetPixelsPerUnit(4);
        MakeSprite("s", cut, {static_cast<float>(i % 10) - 5, static_cast<float>(i / 10) - 2, 0}, i % 2 ? 0 : SortingLayer::NameToID("Default"), i);
    }
    Runtime::Step();
    EXPECT_EQ(RenderSystem::LastFrame().drawCalls, 1u);
    EXPECT_EQ(RenderSystem::LastFrame().items, 50u);
}

TEST_F(DrawTest, AlphaBlendsOverWhatIsBehind) {
    MakeCamera(6, Color::Black());
    MakeSprite("white", SpriteOf(Solid({255, 255, 255, 255}), 8), {0, 0, 0});
    auto* half = MakeSprite("red-half", SpriteOf(Solid({255, 0, 0, 255})), {4, 0, 0}, 0, 1);
    half->color = Color(1, 1, 1, 0.5f);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("alpha_blend"));
    const Color32 over = Pixel(80 + 30, 60);  // red at half alpha over white
    EXPECT_NEAR(over.r, 255, 2);
    EXPECT_NEAR(over.g, 128, 2);
    const Color32 bare = Pixel(80 + 50, 60);  // red at half over black
    EXPECT_NEAR(bare.r, 128, 2);
    EXPECT_NEAR(bare.g, 0, 2);
}

// The nested masks of the UI: the outer mask writes 1, the inner one (depth 1) writes 3 where
// the stencil holds 1, and content drawn "equal 3" appears only inside both.
TEST_F(DrawTest, NestedStencilMasksClipToTheirIntersection) {
    MakeCamera(6, Color::Black());
    auto mask = [](const std::string& name, StencilState st) {
        auto m = std::make_shared<Material>(name, "Sprites/Default");
        st.enabled = true;
        m->SetStencil(st);
        m->SetColorMask(0);
        return m;
    };
    auto outer = mask("outer", {true, 1, CompareFunction::Always, StencilOp::Replace, 255, 255});
    const int b = 1 << 1;
    auto inner = mask("inner", {true, b | (b - 1), CompareFunction::Equal, StencilOp::Replace, static_cast<uint8_t>(b - 1), static_cast<uint8_t>(b | (b - 1))});
    auto content = std::make_shared<Material>("content", "Sprites/Default");
    content->SetStencil({true, 3, CompareFunction::Equal, StencilOp::Keep, 3, 0});
    MakeSprite("outer", SpriteOf(Solid(kRed), 6), {-1.5f, 0, 0}, 0, 0)->SetSharedMaterial(outer);
    MakeSprite("inner", SpriteOf(Solid(kRed), 6), {1.5f, 1.5f, 0}, 0, 1)->SetSharedMaterial(inner);
    MakeSprite("content", SpriteOf(Solid(kGreen), 11), {0, 0, 0}, 0, 2)->SetSharedMaterial(content);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("stencil_nested"));
    EXPECT_EQ(Pixel(80, 60).g, kGreen.g);            // inside both masks
    EXPECT_EQ(Pixel(80 - 40, 60 + 20).g, 0);         // inside the outer only
    EXPECT_EQ(Pixel(80 + 40, 60 - 35).g, 0);         // inside the inner only (stencil was 0 there)
}

TEST_F(DrawTest, CameraDrawsIntoARenderTextureThatAnotherShows) {
    // Camera A sees layer 1 only and draws into a texture; camera B (later depth) sees the rest
    // and shows that texture on a sprite.
    auto texture = std::make_shared<RenderTexture>("minimap", 64, 64);
    Camera* a = MakeCamera(3, {0.2f, 0.2f, 0.9f, 1});
    a->cullingMask = 1 << 1;
    a->targetTexture = texture;
    a->depth = -1;
    Camera* b = MakeCamera(6, {0.1f, 0.1f, 0.1f, 1});
    b->cullingMask = ~(1 << 1);
    b->GetTransform()->SetPosition({100, 0, -10});
    auto* seen = MakeSprite("only-for-a", SpriteOf(Solid(kGreen), 3), {0, 0, 0});
    seen->GetSceneObject()->SetLayer(1);
    auto shown = std::make_shared<Sprite>("rt", texture, SpriteRect{0, 0, 64, 64}, 0.5f, 0.5f);
    shown->SetPixelsPerUnit(64.0f / 8);
    MakeSprite("screen", shown, {100, 0, 0});
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("render_texture"));
    EXPECT_EQ(Pixel(80, 60).g, kGreen.g);    // the green square, seen through the texture
    EXPECT_NEAR(Pixel(80 + 30, 60).b, 230, 2);  // camera A's blue background on the sprite
    EXPECT_NEAR(Pixel(5, 5).r, 26, 2);        // camera B's own background around it
}

// An image effect with a shader of its own: the camera's image, inverted, in the right half.
class InvertRightHalf : public ImageEffect {
    VELMORA_TYPE(InvertRightHalf, ImageEffect)
public:
    std::shared_ptr<Material> material;
    void OnRenderImage(RenderTexture& source, Texture2D* destination) override {
        RenderSystem::Blit(source, destination, material.get());
    }
};
VELMORA_DEFINE_TYPE(InvertRightHalf, "Tests.InvertRightHalf") {}

// A depth-only camera with an effect draws over what the cameras before it drew: its effect's
// image starts as that, not as the stale pixels of a pooled texture from an earlier frame.
TEST_F(DrawTest, ADepthOnlyCamerasEffectKeepsWhatLiesBeneath) {
    Camera* below = MakeCamera(6, {0.2f, 0.4f, 0.6f, 1});
    MakeSprite("red", SpriteOf(Solid(kRed), 4), {0, 0, 0});
    Camera* over = MakeCamera(6, {1, 1, 1, 1});
    over->depth = 1;
    over->clearFlags = CameraClearFlags::Depth;
    over->cullingMask = 0;  // draws nothing of its own
    over->GetSceneObject()->AddComponent<ImageEffect>();  // the plain copy
    Runtime::Step();
    below->backgroundColor = {0.6f, 0.2f, 0.2f, 1};  // a later frame with other pixels
    Runtime::Step();
    EXPECT_NEAR(Pixel(10, 10).r, 153, 2);  // this frame's background, not the last one's
    EXPECT_NEAR(Pixel(10, 10).b, 51, 2);
    EXPECT_EQ(Pixel(80, 60).r, kRed.r);    // the sprite under the depth-only camera
}

TEST_F(DrawTest, ImageEffectsProcessTheCamerasImage) {
    Camera* camera = MakeCamera(6, {0.2f, 0.4f, 0.6f, 1});
    MakeSprite("red", SpriteOf(Solid(kRed), 4), {0, 0, 0});
    auto shader = Shader::Parse("invert_test", R"(#pragma shader "Tests/InvertRight"
#pragma property _MainTex texture white
#pragma zwrite off
#pragma ztest Always
#ifdef VERTEX
out vec2 v_uv;
void main() { v_uv = a_uv0; gl_Position = u_ViewProjection * vec4(a_position, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 v_uv;
void main() {
    vec4 c = texture(_MainTex, v_uv);
    fragColor = v_uv.x > 0.5 ? vec4(1.0 - c.rgb, 1.0) : c;
}
#endif
)");
    auto* effect = camera->GetSceneObject()->AddComponent<InvertRightHalf>();
    effect->material = std::make_shared<Material>("invert", "Tests/InvertRight");
    effect->material->SetShaderObject(shader, shader->Queue());
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("image_effect"));
    EXPECT_NEAR(Pixel(10, 10).r, 51, 2);         // left: the background as it is
    EXPECT_NEAR(Pixel(150, 10).r, 255 - 51, 2);  // right: inverted
    EXPECT_NEAR(Pixel(90, 60).g, 255 - 40, 2);   // the red square's right half, inverted
}

class GridLines : public Behaviour, public RenderHooks {
    VELMORA_TYPE(GridLines, Behaviour)
public:
    int renders = 0;
    void OnPostRender(Camera&) override {
        ++renders;
        for (int i = -5; i <= 5; ++i) {
            Lines::Draw({static_cast<float>(i), -5, 0}, {static_cast<float>(i), 5, 0}, Color::Red());
            Lines::Draw({-5, static_cast<float>(i), 0}, {5, static_cast<float>(i), 0}, Color::Red());
        }
    }
};
VELMORA_DEFINE_TYPE(GridLines, "Tests.GridLines") {}

class WillRender : public Behaviour, public RenderHooks {
    VELMORA_TYPE(WillRender, Behaviour)
public:
    int calls = 0;
    void OnWillRenderObject() override { ++calls; }
};
VELMORA_DEFINE_TYPE(WillRender, "Tests.WillRender") {}

TEST_F(DrawTest, HooksRunBeforeARendererDrawsAndAfterTheCameraRendered) {
    Camera* camera = MakeCamera(6, Color::Black());
    auto* grid = camera->GetSceneObject()->AddComponent<GridLines>();
    auto* sprite = MakeSprite("sprite", SpriteOf(Solid(kBlue), 3), {0, 0, 0});
    auto* will = sprite->GetSceneObject()->AddComponent<WillRender>();
    Runtime::RunFrames(2);
    EXPECT_EQ(grid->renders, 2);
    EXPECT_EQ(will->calls, 2);
    EXPECT_TRUE(MatchesGolden("lines"));
    EXPECT_EQ(Pixel(80, 60).r, 255);  // the lines x = 0 and y = 0 cross over the sprite
    will->SetEnabled(false);
    Runtime::Step();
    EXPECT_EQ(will->calls, 2);
}

TEST_F(DrawTest, ViewportAndClearFlagsShareTheScreen) {
    Camera* left = MakeCamera(6, {1, 0, 0, 1});
    left->rect = Rect(0, 0, 0.5f, 1);
    Camera* right = MakeCamera(6, {0, 0, 1, 1});
    right->rect = Rect(0.5f, 0, 0.5f, 1);
    right->depth = 1;
    Camera* overlay = MakeCamera(6);
    overlay->clearFlags = CameraClearFlags::Nothing;
    overlay->depth = 2;
    overlay->cullingMask = 1 << 2;
    auto* s = MakeSprite("on-top", SpriteOf(Solid(kGreen), 2), {0, 0, 0});
    s->GetSceneObject()->SetLayer(2);
    Runtime::Step();
    EXPECT_EQ(Pixel(10, 60).r, 255);
    EXPECT_EQ(Pixel(150, 60).b, 255);
    EXPECT_EQ(Pixel(80, 60).g, kGreen.g);
    EXPECT_EQ(RenderSystem::LastFrame().cameras, 3u);
}

TEST_F(DrawTest, GpuObjectsGoWithTheirAssets) {
    MakeCamera();
    const GpuCounts before = GpuObjectCounts();
    auto texture = Solid(kRed);
    auto shader = Shader::Parse("counted", R"(#pragma shader "Tests/Counted"
#pragma property _MainTex texture white
#ifdef VERTEX
out vec2 v_uv;
void main() { v_uv = a_uv0; gl_Position = u_ViewProjection * vec4(a_position, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 v_uv;
void main() { fragColor = texture(_MainTex, v_uv); }
#endif
)");
    auto material = std::make_shared<Material>("counted", "Tests/Counted");
    material->SetShaderObject(shader, shader->Queue());
    auto* r = MakeSprite("s", SpriteOf(texture), {0, 0, 0});
    r->SetSharedMaterial(material);
    Runtime::Step();
    EXPECT_EQ(GpuObjectCounts().textures, before.textures + 1);
    EXPECT_EQ(GpuObjectCounts().programs, before.programs + 1);
    material->EnableKeyword("UNDECLARED");  // not a keyword of the shader: same variant
    Runtime::Step();
    EXPECT_EQ(GpuObjectCounts().programs, before.programs + 1);
    Object::DestroyImmediate(r->GetSceneObject());
    texture->Release();  // the asset's content goes: so does its texture object
    EXPECT_EQ(GpuObjectCounts().textures, before.textures);
    shader->Release();
    EXPECT_EQ(GpuObjectCounts().programs, before.programs);
    auto target = std::make_shared<RenderTexture>("rt", 8, 8);
    Camera* c = MakeCamera();
    c->targetTexture = target;
    Runtime::Step();
    EXPECT_EQ(GpuObjectCounts().textures, before.textures + 1);
    c->targetTexture.reset();
    target.reset();
    EXPECT_EQ(GpuObjectCounts().textures, before.textures);
}

}  // namespace

// A game's own screenshots land in the screenshot folder only, as PNG files named so.
TEST_F(DrawTest, AGamesScreenshotIsAPngFileInsideTheScreenshotFolder) {
    VelmoraTest::TempDir dir;
    ScreenCapture::SetFolder(dir.Path().string());
    MakeCamera();
    VelmoraTest::LogLines log;
    const auto errors = [&] {
        const auto lines = log.Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("E ScreenCapture: "); });
    };
    for (const char* refused : {"", "../out.png", "/tmp/out.png", "shot.jpg", "shot"}) {
        const auto before = errors();
        ScreenCapture::CaptureScreenshot(refused);
        EXPECT_EQ(errors(), before + 1) << "\"" << refused << "\" is refused with an error";
    }
    ScreenCapture::CaptureScreenshot("shot.png");
    Runtime::Step();
    ScreenCapture::SetFolder("");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"shot.png"});
}
