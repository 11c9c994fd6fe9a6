// Widgets and effects as a person sees them: golden images through the real backend.
#include "tests/engine/render/render_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/system_font.h"

#include "tests/support/ui_pointer.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_effects.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using namespace Engine;
using VelmoraTest::MatchesGolden;

namespace {

// Draws widgets and mesh effects on small screens and compares each frame with a stored image. The
// mesh effect test adds its elements to the canvas made in SetUp, through the Add helper. The two
// widget tests destroy that canvas first and build their own screen with the TestUI helpers,
// because they need boxes given as rectangles and, in one case, touches. Vertex data and selection
// states are checked beside the pictures where a number says more than an image.
class UIWidgetsDraw : public VelmoraTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Screen::width = 200;
        Screen::height = 120;
        Text::SetDefaultFont(VelmoraTest::SystemFont());
        MakeCamera(6, {0.3f, 0.45f, 0.6f, 1});
        canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
    }
    template <typename T>
    T* Add(const char* name, Vector2 position, Vector2 size, Transform* parent = nullptr) {
        // A null parent means the fixture's canvas, so calls that leave it out work only while
        // canvasObject is alive.
        SceneObject* o = SceneObject::Create(name, parent ? parent : canvasObject->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return o->AddComponent<T>();
    }
    // Set anew for each test by SetUp. After a test destroys the object this pointer is stale and
    // must not be used again, directly or through Add.
    SceneObject* canvasObject = nullptr;
};

TEST_F(UIWidgetsDraw, ShadowAndOutlineDrawUnderTheirGraphic) {
    auto* box = Add<Image>("Box", {-50, 20}, {50, 30});
    box->SetColor({1, 0.8f, 0.2f, 1});
    auto* shadow = box->GetSceneObject()->AddComponent<Shadow>();
    shadow->SetEffectDistance({5, -5});
    // The alpha of 0.8 becomes 0.8 * 255 = 204 in the vertex colours, which the last check of this
    // test looks for.
    shadow->SetEffectColor({0, 0, 0, 0.8f});
    auto* label = Add<Text>("Label", {40, 20}, {110, 40});
    label->fontSize = 22;
    label->SetText("Outline");
    label->SetColor({1, 1, 1, 1});
    auto* outline = label->GetSceneObject()->AddComponent<Outline>();
    outline->SetEffectColor({0.6f, 0, 0, 1});
    outline->SetEffectDistance({2, 2});
    auto* plain = Add<Text>("Plain", {40, -30}, {110, 40});
    plain->fontSize = 22;
    plain->SetText("Plain");
    auto* off = plain->GetSceneObject()->AddComponent<Outline>();
    off->SetEnabled(false);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("ui_mesh_effects"));
    // The copies come first and the graphic last: 1 + 1 shadow, 4 + 1 outline quads per glyph.
    EXPECT_EQ(box->Mesh().CurrentVertCount(), 8);
    // Each glyph quad appears five times, four outline copies and the glyph itself, so the vertex
    // count must divide by 5.
    EXPECT_EQ(label->Mesh().CurrentVertCount() % 5, 0);
    // Five letters with four vertices each give 20; an active outline would make it 100.
    EXPECT_EQ(plain->Mesh().CurrentVertCount(), 4 * 5) << "a disabled outline adds nothing";
    const UIVertex last = box->Mesh().Vertices().back();
    // Green 204 is the box's own 0.8, while the shadow's green is 0, so this shows that the
    // graphic ends the list. The front vertex is told apart by alpha: 204 from the shadow, where
    // the opaque box would have 255.
    EXPECT_EQ(last.color.g, 204);
    EXPECT_EQ(box->Mesh().Vertices().front().color.a, 204);
}

// Each widget three times: as it is, pressed (a finger held on it) and not interactable.
TEST_F(UIWidgetsDraw, WidgetsShowNormalPressedAndDisabledStates) {
    // Removed at once, so that only the canvas of the new screen is drawn and receives touches.
    Object::DestroyImmediate(canvasObject);
    Screen::width = 240;
    Screen::height = 160;
    TestUI::Screen ui = TestUI::MakeScreen(240, 160, 96, 1.0 / 30);
    // The colour is applied only when the box has an image; calls that pass false for it therefore
    // give an empty colour.
    auto box = [&](const char* name, SceneObject* parent, Rect r, Color c, bool image = true) {
        SceneObject* o = TestUI::Box(name, parent, r, image);
        if (image) o->GetComponent<Image>()->SetColor(c);
        return o;
    };
    // Shared by all four widget kinds. No fade means the tint is complete in the frame that is
    // compared, and the darker pressed colour sets the middle column clearly apart.
    auto instant = [](Selectable* s) {
        s->colors.fadeDuration = 0;
        s->colors.pressedColor = {0.55f, 0.55f, 0.55f, 1};
    };
    std::vector<Selectable*> disabled;
    // Columns start at x 10, 88 and 166. Column 0 is left alone, column 1 gets the fingers and
    // column 2 is disabled after the loop.
    for (int column = 0; column < 3; ++column) {
        const float x = 10 + 78.0f * static_cast<float>(column);
        // A button with a label.
        SceneObject* b = box("Button", ui.canvasObject, {x, 120, 66, 28}, {0.3f, 0.7f, 0.35f, 1});
        auto* button = b->AddComponent<Button>();
        instant(button);
        auto* label = box("Label", b, {0, 0, 66, 28}, {}, false)->AddComponent<Text>();
        label->fontSize = 14;
        label->alignment = TextAnchor::MiddleCenter;
        label->SetText("OK");
        // A toggle with its checkmark on.
        SceneObject* t = box("Toggle", ui.canvasObject, {x, 84, 24, 24}, {0.9f, 0.9f, 0.95f, 1});
        auto* toggle = t->AddComponent<Toggle>();
        instant(toggle);
        toggle->graphic = box("Check", t, {5, 5, 14, 14}, {0.2f, 0.3f, 0.8f, 1})->GetComponent<Graphic>();
        // Shows the checkmark without a transition, so it is fully visible in the compared frame.
        toggle->toggleTransition = ToggleTransition::None;
        toggle->SetIsOn(true);
        // A slider at 60 % with a fill and a handle.
        SceneObject* s = box("Slider", ui.canvasObject, {x, 56, 66, 12}, {0.25f, 0.25f, 0.3f, 1});
        auto* slider = s->AddComponent<Slider>();
        instant(slider);
        SceneObject* fillArea = box("Fill Area", s, {0, 0, 66, 12}, {}, false);
        SceneObject* fill = box("Fill", fillArea, {0, 0, 0, 0}, {1, 0.8f, 0.3f, 1});
        fill->GetComponent<RectTransform>()->sizeDelta = {0, 0};
        slider->fillRect = fill->GetComponent<RectTransform>();
        SceneObject* handleArea = box("Handle Slide Area", s, {0, 0, 66, 12}, {}, false);
        SceneObject* handle = box("Handle", handleArea, {0, 0, 0, 0}, {1, 1, 1, 1});
        handle->GetComponent<RectTransform>()->sizeDelta = {8, 4};
        slider->handleRect = handle->GetComponent<RectTransform>();
        // The state tint goes to the handle, so the track and the fill keep their colours in each
        // column.
        slider->targetGraphic = handle->GetComponent<Graphic>();
        // 60 % of the 66 wide track is 39.6, which puts the middle column's handle at about x
        // 127.6; the finger at (127, 62) lands on it.
        slider->SetValue(0.6f);
        // An input field with a name in it.
        SceneObject* f = box("Field", ui.canvasObject, {x, 14, 66, 26}, {0.95f, 0.95f, 0.9f, 1});
        auto* field = f->AddComponent<InputField>();
        instant(field);
        // The text component is assigned before it is styled through the field and before the
        // field receives its text.
        field->textComponent = box("Text", f, {4, 0, 60, 26}, {}, false)->AddComponent<Text>();
        field->textComponent.Get()->fontSize = 14;
        field->textComponent.Get()->alignment = TextAnchor::MiddleLeft;
        field->textComponent.Get()->SetColor({0.1f, 0.1f, 0.1f, 1});
        field->SetText("Mira");
        if (column == 2)
            for (Selectable* w : std::initializer_list<Selectable*>{button, toggle, slider, field}) disabled.push_back(w);
    }
    for (Selectable* w : disabled) w->SetInteractable(false);
    MakeCamera(6, {0.12f, 0.13f, 0.18f, 1});
    Runtime::Step();
    // The middle column pressed: every widget there in turn would need its own finger; hold four.
    TestUI::TouchDown({121, 134}, 0);
    // Each finger has its own id, so all four stay down together. The points are aimed at the
    // middle column: the toggle covers x 88 to 112 and y 84 to 108, giving (100, 96), and the
    // field below covers y 14 to 40, giving 27.
    TestUI::TouchDown({100, 96}, 1);
    TestUI::TouchDown({127, 62}, 2);
    TestUI::TouchDown({121, 27}, 3);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("ui_widget_states"));
    // Only the disabled column is checked by state; the normal and pressed columns rest on the
    // golden image.
    for (Selectable* w : disabled) EXPECT_EQ(w->CurrentSelectionState(), SelectionState::Disabled);
}

// An input field while editing: the selection as a highlight behind its glyphs, the caret at
// the selection's moving end.
TEST_F(UIWidgetsDraw, InputFieldsDrawTheirSelectionBehindTheText) {
    Object::DestroyImmediate(canvasObject);
    TestUI::Screen ui = TestUI::MakeScreen(200, 120, 96, 1.0 / 30);
    SceneObject* f = TestUI::Box("Field", ui.canvasObject, {20, 43, 160, 34});
    f->GetComponent<Image>()->SetColor({0.95f, 0.95f, 0.9f, 1});
    auto* field = f->AddComponent<InputField>();
    // A rate of zero keeps the caret from blinking, so the picture does not depend on when the
    // frame is taken.
    field->caretBlinkRate = 0;
    field->caretWidth = 2;
    auto* label = TestUI::Box("Text", f, {6, 0, 148, 34}, false)->AddComponent<Text>();
    label->fontSize = 20;
    label->alignment = TextAnchor::MiddleLeft;
    label->SetColor({0.1f, 0.1f, 0.1f, 1});
    field->textComponent = label;
    field->SetText("Mira Vale");
    MakeCamera(6, {0.12f, 0.13f, 0.18f, 1});
    Runtime::Step();
    field->ActivateInputField();
    // Set after activation, so that the selection drawn is this one whatever activating the field
    // selects. Positions count the gaps between characters: 5 lies before the V and 9 after the
    // last letter, so "Vale" is highlighted. The ends are passed with the larger one first, which
    // also covers a reversed range.
    field->SetSelection(9, 5);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("ui_input_selection"));
}

}  // namespace
