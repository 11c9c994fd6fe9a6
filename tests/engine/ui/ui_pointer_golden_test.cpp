// What a player sees of the pointer widgets: buttons normal, pressed (a finger held on it) and
// disabled; a scroll view dragged by a finger, its rows cut by a rectangular mask.
#include "tests/engine/render/render_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/system_font.h"
#include "tests/support/ui_pointer.h"

#include "engine/ui/button.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

using namespace Engine;
using VelmoraTest::MatchesGolden;

namespace {

// Lays out small touch-driven screens and compares the rendered frame with a stored image. The
// fixture sets the default font and offers one helper for labelled boxes, which become buttons in
// one test and list rows in the other. Each test runs a frame before it sends touches, then checks
// a state or position as well as the picture.
class UIPointerGolden : public VelmoraTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Text::SetDefaultFont(VelmoraTest::SystemFont());
    }
    // Returns the box rather than its label, so callers can add a Button beside the Image or move
    // box and label together.
    static SceneObject* Labelled(SceneObject* parent, Rect r, Color color, const std::string& label) {
        SceneObject* o = TestUI::Box(label, parent, r);
        o->GetComponent<Image>()->SetColor(color);
        SceneObject* t = TestUI::Box("Label", o, {0, 0, r.width, r.height}, false);
        auto* text = t->AddComponent<Text>();
        text->fontSize = 16;
        text->alignment = TextAnchor::MiddleCenter;
        text->SetText(label);
        return o;
    }
};

TEST_F(UIPointerGolden, ButtonsNormalPressedAndDisabled) {
    TestUI::Screen screen = TestUI::MakeScreen(240, 80, 96, 1.0 / 30);
    MakeCamera();
    const Color blue{0.25f, 0.55f, 0.95f, 1};
    Button* buttons[3];
    const char* names[] = {"Normal", "Pressed", "Off"};
    for (int i = 0; i < 3; ++i) {
        // Left edges fall at 8, 86 and 164; the middle button spans x 86 to 156 and y 20 to 60,
        // which puts the finger at its centre.
        buttons[i] = Labelled(screen.canvasObject, {8.0f + 78.0f * static_cast<float>(i), 20, 70, 40}, blue, names[i])->AddComponent<Button>();
        buttons[i]->colors.fadeDuration = 0;
    }
    buttons[2]->SetInteractable(false);
    Runtime::Step();
    TestUI::TouchDown({121, 40});  // held on the middle one
    Runtime::RunFrames(2);
    EXPECT_EQ(buttons[1]->CurrentSelectionState(), SelectionState::Pressed);
    EXPECT_TRUE(MatchesGolden("ui_button_states"));
}

TEST_F(UIPointerGolden, AScrollViewDraggedByAFingerShowsOnlyWhatItsMaskLetsThrough) {
    TestUI::Screen screen = TestUI::MakeScreen(160, 120, 96, 1.0 / 30);
    MakeCamera();
    SceneObject* view = TestUI::Box("View", screen.canvasObject, {20, 20, 120, 80});
    view->GetComponent<Image>()->SetColor({0.1f, 0.1f, 0.1f, 1});
    view->AddComponent<RectMask2D>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    SceneObject* content = TestUI::Box("Content", view, {0, 0, 120, 300}, false);
    auto* crt = content->GetComponent<RectTransform>();
    // Anchored at the top left, y 0 aligns the content's top with the view's and a positive y is
    // the distance scrolled.
    crt->anchorMin = crt->anchorMax = crt->pivot = {0, 1};
    crt->SetAnchoredPosition({0, 0});
    scroll->content = crt;
    for (int i = 0; i < 10; ++i) {
        const float shade = 0.3f + 0.07f * static_cast<float>(i);
        SceneObject* row = Labelled(content, {0, 0, 120, 28}, {shade, 0.4f, 1 - shade, 1}, "Row " + std::to_string(i + 1));
        auto* rt = row->GetComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
        rt->SetAnchoredPosition({4, -30.0f * static_cast<float>(i)});
    }
    Runtime::Step();
    TestUI::Drag({80, 40}, {80, 85}, 3);  // 45 pixels up in steps of 15: the drag begins after the first
    // Of the 45 pixels, 45 - 15 = 30 move the content: one row pitch, so Row 1 sits just above the
    // view. Inertia is off, so nothing is added after release.
    EXPECT_FLOAT_EQ(crt->AnchoredPosition().y, 30.0f);
    EXPECT_TRUE(MatchesGolden("ui_masked_scroll_view"));
}

}  // namespace
