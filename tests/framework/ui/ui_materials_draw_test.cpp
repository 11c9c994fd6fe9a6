// UI materials and masking as drawn (headless, llvmpipe): a stencil mask whose bits stay set for
// later elements until a cleaner clears them, and the greyscale and colour-grading modes.
#include "tests/framework/ui/ui_materials_fixture.h"
#include "tests/support/golden_image.h"

#include "engine/core/application.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/stencil_material.h"
#include "framework/ui/stencil_mask.h"
#include "framework/ui/ui_material_helper.h"

namespace UITest {
namespace {

using Engine::Color32;

// Renders real frames and checks them twice: against a golden image, and at single pixels whose
// colours can be worked out by hand. The renderer is shared by the whole suite, starting after the
// base suite setup and stopping before its teardown.
class UIMaterialsDrawTest : public UIMaterialsBase {
protected:
    static void SetUpTestSuite() {
        UITestBase::SetUpTestSuite();
        Engine::RenderSystem::StartHeadless();
    }
    static void TearDownTestSuite() {
        Engine::RenderSystem::Stop();
        UITestBase::TearDownTestSuite();
    }
    void SetUp() override {
        UIMaterialsBase::SetUp();
        // The base SetUp has to come first, because the camera looked up below must already exist.
        // At() has half of this width and height built in, so the size cannot change on its own.
        // The black background makes undrawn pixels read as 0, 0, 0.
        Engine::Screen::width = 160;
        Engine::Screen::height = 120;
        Engine::SceneObject::Find("UICamera")->GetComponent<Engine::Camera>()->backgroundColor = {0, 0, 0, 1};
    }
    // The position is relative to the parent, and later siblings draw over earlier ones, so the
    // order of Box calls matters in the tests.
    template <typename G = Engine::Image>
    G* Box(const char* name, Engine::Transform* parent, Engine::Vector2 at, Engine::Vector2 size, Engine::Color color) {
        Engine::SceneObject* o = Engine::SceneObject::Create(name, parent);
        auto* rt = o->AddComponent<Engine::RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(at);
        auto* g = o->AddComponent<G>();
        g->SetColor(color);
        return g;
    }
    // Canvas point (origin at the screen's centre) to the last frame's pixel.
    static Color32 At(float x, float y) {
        int w = 0, h = 0;
        const auto px = Engine::RenderSystem::ReadScreen(w, h);
        // Rows count down from the top while canvas y points up. For (-60, 20) this is row 40,
        // column 20, so byte (40 * 160 + 20) * 4 = 25680. x must stay within -80 to below 80 and y
        // above -60 up to 60, as nothing checks the index.
        const size_t i = (static_cast<size_t>(60 - y) * w + static_cast<size_t>(80 + x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    // Allows a difference of up to 5 per channel and ignores alpha.
    static bool Near(Color32 c, int r, int g, int b) { return std::abs(c.r - r) < 6 && std::abs(c.g - g) < 6 && std::abs(c.b - b) < 6; }
};

// The window covers x from -70 to -10 and marks the stencil there. The cleaner covers -70 to -40
// and clears that part, leaving bits only from -40 to -10 for the probe drawn last.
TEST_F(UIMaterialsDrawTest, StencilMaskBitsStaySetUntilACleanerClearsThem) {
    Engine::Transform* root = canvas->GetTransform();
    Engine::Image* window = Box("Window", root, {-40, 0}, {60, 60}, {0.1f, 0.15f, 0.5f, 1});
    window->GetSceneObject()->AddComponent<StencilMask>();
    Box("Sheet", window->GetTransform(), {0, 0}, {200, 16}, {0.9f, 0.2f, 0.2f, 1});
    Box<StencilCleaner>("Cleaner", root, {-55, 0}, {30, 60}, {1, 1, 1, 1});
    // Draws only where bit 0 is still set: inside the window, right of the cleaner.
    Engine::Image* probe = Box("Probe", root, {0, 0}, {160, 120}, {0.2f, 0.8f, 0.3f, 1});
    // Reference 1 with read mask 1 tests bit 0 alone. Keep and a write mask of 0 leave the stencil
    // as it was found, so the probe only reports the bits.
    auto tested = Engine::StencilMaterial::Add(Engine::Graphic::DefaultGraphicMaterial(), 1, Engine::StencilOp::Keep,
                                               Engine::CompareFunction::Equal, Engine::kColorWriteAll, 1, 0);
    probe->SetMaterial(tested);
    Frame();
    EXPECT_TRUE(VelmoraTest::MatchesGolden("ui_stencil_mask_cleaner"));
    // The window's colour times 255: 0.1, 0.15 and 0.5 give about 26, 38 and 128.
    EXPECT_TRUE(Near(At(-60, 20), 26, 38, 128));  // cleaned half: the window itself
    EXPECT_TRUE(Near(At(-60, 0), 230, 51, 51));   // ... and its clipped sheet
    EXPECT_TRUE(Near(At(-25, 20), 51, 204, 77));  // bits left set: the probe shows
    EXPECT_TRUE(Near(At(-25, 0), 51, 204, 77));
    // The unclipped sheet would reach from -140 to 60 and the probe fills the screen, so black
    // here shows that both were held back.
    EXPECT_TRUE(Near(At(20, 0), 0, 0, 0));        // outside the window: neither sheet nor probe
}

TEST_F(UIMaterialsDrawTest, GreyscaleAndColourGradingModes) {
    // Four colour blocks, drawn plain, in greyscale, colour-graded, and with every mode on.
    std::vector<uint8_t> px;
    const uint8_t blocks[4][3] = {{230, 60, 50}, {60, 190, 70}, {50, 90, 230}, {240, 210, 60}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) px.insert(px.end(), {blocks[y * 2 + x][0], blocks[y * 2 + x][1], blocks[y * 2 + x][2], 255});
    auto texture = std::make_shared<Engine::Texture2D>("blocks", 2, 2, std::move(px));
    // Point filtering keeps each texel a flat block, so a sample inside a block is not mixed with
    // its neighbours.
    texture->filterMode = Engine::FilterMode::Point;
    auto sprite = std::make_shared<Engine::Sprite>("blocks", texture, Engine::SpriteRect{0, 0, 2, 2}, 0.5f, 0.5f);
    struct Column {
        const char* name;
        uint8_t mode;
    };
    const Column columns[] = {{"Plain", NONE}, {"Grey", MODE_GRAYSCALE}, {"Graded", MODE_COLOR}, {"All", MODE_ALL}};
    std::vector<Engine::Image*> images;
    for (int i = 0; i < 4; ++i) {
        // The centres fall at -57, -19, 19 and 57, which leaves gaps of 4 between columns 34 wide.
        Engine::Image* img = Box(columns[i].name, canvas->GetTransform(), {-57.0f + 38.0f * static_cast<float>(i), 0}, {34, 80}, {1, 1, 1, 1});
        img->SetSprite(sprite);
        images.push_back(img);
        // The first column gets no helper and serves as the reference.
        if (i == 0) continue;
        auto* h = img->GetSceneObject()->AddComponent<UIMaterialHelper>();
        // The colour bit is left out of mMode because SetColorModel switches that mode on together
        // with its three values.
        h->mMode = columns[i].mode & ~MODE_COLOR;
        if (columns[i].mode & MODE_COLOR) h->SetColorModel(true, 1.2f, 1.4f, 0.35f);
    }
    Frame();
    EXPECT_TRUE(VelmoraTest::MatchesGolden("ui_material_modes"));
    // Each sample lies 8 left of its column's centre and 20 up, inside the upper left block, so
    // all four start from 230, 60, 50.
    const Color32 plain = At(-65, 20), grey = At(-27, 20), graded = At(11, 20);
    EXPECT_TRUE(Near(plain, 230, 60, 50));
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_LT(std::abs(graded.r - graded.g), std::abs(plain.r - plain.g));  // less saturated
    const Color32 all = At(49, 20);
    // Equal channels show that greyscale still holds when grading is on as well.
    EXPECT_EQ(all.r, all.g);
}

}  // namespace
}  // namespace UITest
