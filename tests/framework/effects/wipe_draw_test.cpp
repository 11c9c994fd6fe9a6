// The wipe and the text reveal drawn headless, against golden images: the circle at several
// radii and offsets over a scene, and a reveal caught halfway through a glyph.
#include "tests/support/golden_image.h"
#include "tests/engine/render/render_fixture.h"

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/effects/circle_wipe.h"
#include "framework/ui/text_show_alpha.h"
#include "tests/support/system_font.h"

namespace {

using namespace Engine;
using Game::UI::Effects::CircleWipe;
using VelmoraTest::MatchesGolden;

class WipeDraw : public VelmoraTest::RenderTest {
protected:
    CircleWipe* Scene() {
        Camera* camera = MakeCamera(6, {0.2f, 0.4f, 0.6f, 1});
        MakeSprite("red", SpriteOf(Solid({220, 40, 40, 255}), 4), {-3, 0, 0});
        MakeSprite("green", SpriteOf(Solid({40, 200, 60, 255}), 4), {3, 0, 0});
        auto* wipe = camera->GetSceneObject()->AddComponent<CircleWipe>();
        wipe->fadeDuration = 0;  // straight to the radius asked for
        wipe->fadeColour = {0.05f, 0.05f, 0.05f, 1};
        return wipe;
    }
};

TEST_F(WipeDraw, TheCircleShowsTheImageInsideAndTheFadeColourOutside) {
    CircleWipe* wipe = Scene();
    Runtime::Step();
    const Color32 open = Pixel(2, 2);  // idle: the image untouched
    EXPECT_NEAR(open.b, 153, 2);

    wipe->FadeOut(nullptr, {0, 0}, 1.0f);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("wipe_radius_1"));
    EXPECT_NEAR(Pixel(80, 60).b, 153, 2);  // the centre: the image
    EXPECT_NEAR(Pixel(2, 2).b, 13, 2);     // a corner: covered

    wipe->SetEnabled(false);
    wipe->FadeOut(nullptr, {0.5f, 0.2f}, 0.45f);  // moved right and up
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("wipe_radius_045_offset"));
    EXPECT_NEAR(Pixel(120, 48).g, 200, 2);  // the green square, inside the moved circle
    EXPECT_NEAR(Pixel(40, 60).r, 13, 2);    // the red one, outside

    wipe->SetEnabled(false);
    wipe->FadeOut(nullptr, {0, 0}, 0);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("wipe_radius_0"));
    EXPECT_NEAR(Pixel(80, 60).r, 13, 2);  // all covered
}

TEST_F(WipeDraw, TheRevealHalfwayThroughAGlyph) {
    Text::SetDefaultFont(VelmoraTest::SystemFont());
    MakeCamera(6, {0.1f, 0.1f, 0.15f, 1});
    auto* canvasObject = SceneObject::Create("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    auto* label = SceneObject::Create("label", canvasObject->GetTransform());
    label->AddComponent<RectTransform>()->SetSizeDelta({150, 60});
    auto* text = label->AddComponent<Text>();
    text->fontSize = 40;
    text->alignment = TextAnchor::MiddleCenter;
    text->SetText("ABCD");
    auto* reveal = label->AddComponent<Game::UISystem::TextShowAlpha>();
    reveal->TextShowMode = Game::UISystem::TextShowType::LEFT_TO_RIGHT;
    reveal->EachEffectTime = 0.1f;  // four steps per glyph: C at its first step
    reveal->UpdateMeshTime = 0.025f;
    Runtime::RunFrames(10);
    EXPECT_EQ(reveal->_currentWordIndex, 3);
    EXPECT_EQ(reveal->_updateNum, 1);
    EXPECT_TRUE(MatchesGolden("text_reveal_left_to_right"));
}

}  // namespace
