// Toggles, sliders, scrollbars, input fields and drop-downs driven frame by frame by scripted
// pointer and keyboard input on the simulated clock.
#include <gtest/gtest.h>

#include "tests/support/system_font.h"
#include "tests/support/ui_pointer.h"

#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/mask.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

using namespace Engine;
using TestUI::Box;

namespace {

// Feeds scripted events into the input system, steps the runtime one frame at a time and then
// compares widget state with what the listeners recorded. Keys and text enter through Input::Feed
// here, pointer input through the TestUI helpers. The fixture builds a 400 by 300 canvas on a
// reset runtime, and widget boxes and tap points share its units, with y growing upwards. Tests
// lay out their objects, usually step once so the widgets settle, and only then tap or type.
// Listeners write into local variables by reference, so the objects that hold them must be gone
// before those variables are.
void Key(const char* key) {
    InputEvent down;
    down.kind = InputEventKind::KeyDown;
    down.key = key;
    Input::Feed(down);
    Runtime::Step();
    InputEvent up;
    up.kind = InputEventKind::KeyUp;
    up.key = key;
    Input::Feed(up);
    Runtime::Step();
}

// The whole string arrives as one Text event in one frame, so a field has to filter and limit
// several characters at once. There is no release to send afterwards, unlike for a key.
void Type(const std::string& text) {
    InputEvent e;
    e.kind = InputEventKind::Text;
    e.text = text;
    Input::Feed(e);
    Runtime::Step();
}

// Tests end with Runtime::Reset() when listeners hold the test's locals: the objects go (and
// a focused field ends its edit) while those still live.
class UIWidgets : public ::testing::Test {
protected:
    // The reset comes first so that nothing from an earlier test shares the scene. The closing
    // step lets the empty canvas run a frame before a test adds widgets.
    void SetUp() override {
        Runtime::Reset();
        Text::SetDefaultFont(VelmoraTest::SystemFont());
        screen = TestUI::MakeScreen(400, 300);
        Runtime::Step();
    }
    // Covers the tests that don't reset themselves. For those that do, this is a second reset in a
    // row, which has to stay harmless.
    void TearDown() override { Runtime::Reset(); }
    TestUI::Screen screen;
};

TEST_F(UIWidgets, TogglesSwitchOnClicksAndGroupsKeepOneOn) {
    std::vector<Toggle*> toggles;
    // Pairs of toggle index and new state in the order they were reported, so the checks below
    // cover the order of notifications as well as their content.
    std::vector<std::pair<int, bool>> heard;
    auto* group = Box("Group", screen.canvasObject, {0, 0, 400, 300}, false)->AddComponent<ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
        // The toggles cover x 10 to 60, 70 to 120 and 130 to 180, each from y 10 to 60. The taps
        // at (95, 35) and (155, 35) therefore hit the middle of the second and the third.
        SceneObject* o = Box("Toggle", group->GetSceneObject(), {10.0f + 60 * static_cast<float>(i), 10, 50, 50});
        auto* t = o->AddComponent<Toggle>();
        t->SetGroup(group);
        t->graphic = Box("Check", o, {10, 10, 30, 30})->GetComponent<Graphic>();
        // The index is captured by value because it changes with the loop; the list is captured by
        // reference, which is why the test ends with a reset.
        t->onValueChanged.AddListener([&heard, i](bool on) { heard.emplace_back(i, on); });
        toggles.push_back(t);
    }
    // No toggle was switched on by the test, so the group itself has to pick one by the end of
    // this frame.
    Runtime::Step();
    EXPECT_TRUE(toggles[0]->IsOn()) << "a group without switch-off has one on";
    // Drops whatever the group's own first choice reported, leaving only the effects of the tap.
    heard.clear();
    TestUI::Tap({95, 35});
    // The toggle that loses its place reports first, then the one that gains it.
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[1]});
    heard.clear();
    TestUI::Tap({95, 35});
    EXPECT_TRUE(heard.empty()) << "the one on stays on";
    // The same tap that was ignored a moment ago now switches the last active toggle off, leaving
    // the group with none.
    group->allowSwitchOff = true;
    TestUI::Tap({95, 35});
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_FALSE(group->AnyTogglesOn());
    // Alone, a toggle flips on each click; not interactable, it stays.
    toggles[2]->SetGroup(nullptr);
    heard.clear();
    TestUI::Tap({155, 35});
    TestUI::Tap({155, 35});
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    toggles[2]->SetInteractable(false);
    TestUI::Tap({155, 35});
    EXPECT_FALSE(toggles[2]->IsOn());
    Runtime::Reset();
}

TEST_F(UIWidgets, SlidersFollowThePointerInTheirDirectionAndRange) {
    // The track runs from x 100 to 300, so a tap at x gives (x - 100) / 200 of the range. At 250
    // that is 0.75, or 7.5 between 0 and 10.
    SceneObject* o = Box("Slider", screen.canvasObject, {100, 100, 200, 20});
    auto* slider = o->AddComponent<Slider>();
    SceneObject* area = Box("Fill Area", o, {0, 0, 200, 20}, false);
    SceneObject* fill = Box("Fill", area, {0, 0, 0, 0});
    auto* frt = fill->GetComponent<RectTransform>();
    // With no size of its own beyond the anchors, the fill is just as wide as the anchors the
    // slider moves, so the checks can read the shown fraction from them.
    frt->sizeDelta = {0, 0};
    slider->fillRect = frt;
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    Runtime::Step();
    TestUI::Tap({250, 110});  // three quarters along
    EXPECT_FLOAT_EQ(slider->GetValue(), 7.5f);
    EXPECT_FLOAT_EQ(frt->anchorMax.x, 0.75f);
    // The current value is rounded at once, without new input. Going from 7.5 to 8 would fit
    // rounding to even as well; the 2.5 in the drag below tells the two rules apart.
    slider->SetWholeNumbers(true);
    EXPECT_FLOAT_EQ(slider->GetValue(), 8);
    // A drag (no threshold) follows the pointer and clamps at the ends.
    heard.clear();
    // The press at x 150 already sets a value, (150 - 100) / 200 * 10 = 2.5 before rounding. The
    // drag ends 100 units past the track's right end, where the value must stop at 10.
    TestUI::Drag({150, 110}, {400, 110}, 5);
    EXPECT_EQ(heard.front(), 3) << "2.5 rounds up";
    EXPECT_EQ(heard.back(), 10);
    slider->SetDirection(SliderDirection::RightToLeft);
    // Measured from the right end at x 300, the tap lies 150 of 200 units along, so 0.75 of the
    // range gives 7.5 and rounds to 8.
    TestUI::Tap({150, 110});
    EXPECT_FLOAT_EQ(slider->GetValue(), 8) << "a quarter from the right end";
    // The fill now grows from the right, so its left anchor is 1 - 8 / 10 = 0.2. It follows the
    // rounded value, as the pointer itself would give 0.25.
    EXPECT_FLOAT_EQ(frt->anchorMin.x, 0.2f);
    // Values set by code are clamped to the range too, so 42 becomes the maximum.
    slider->SetValue(42);
    EXPECT_FLOAT_EQ(slider->GetValue(), 10);
    heard.clear();
    slider->SetValueWithoutNotify(3);
    EXPECT_TRUE(heard.empty());
    Runtime::Reset();
}

TEST_F(UIWidgets, ScrollbarsDragTheirHandlePageBesideItAndDriveAScrollRect) {
    SceneObject* view = Box("View", screen.canvasObject, {0, 0, 200, 100});
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // Without inertia the content doesn't glide on after a move, so the positions compared below
    // hold still.
    scroll->inertia = false;
    // The content is 400 high in a view of 100, with their lower edges level. That is why the bar
    // starts at value 0 and a size of 100 / 400.
    SceneObject* content = Box("Content", view, {0, 0, 200, 400}, false);
    scroll->SetContent(content->GetComponent<RectTransform>());
    SceneObject* barObject = Box("Bar", screen.canvasObject, {210, 0, 20, 100});
    auto* bar = barObject->AddComponent<Scrollbar>();
    bar->SetDirection(ScrollbarDirection::BottomToTop);
    SceneObject* area = Box("Sliding Area", barObject, {0, 0, 20, 100}, false);
    SceneObject* handle = Box("Handle", area, {0, 0, 0, 0});
    handle->GetComponent<RectTransform>()->sizeDelta = {0, 0};
    bar->handleRect = handle->GetComponent<RectTransform>();
    scroll->SetVerticalScrollbar(bar);
    // The test sets neither size nor value on the bar; both have to reach it from the scroll
    // rectangle during these frames.
    Runtime::RunFrames(2);
    EXPECT_FLOAT_EQ(bar->GetSize(), 0.25f) << "a quarter of the content shows";
    EXPECT_FLOAT_EQ(bar->GetValue(), 0) << "at the bottom";
    // Beside the handle (above it): a page up.
    TestUI::Tap({220, 90});
    // The handle covers y 0 to 25, and the tap at 90 moves the value by one handle size only; it
    // does not jump to the pointer.
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    Runtime::Step();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.25f, 1e-4);
    // Dragging the handle by half the free length moves the value by a half.
    const float handleMiddle = (bar->GetValue() * 0.75f + 0.125f) * 100;
    // The handle fills 25 of 100 units, which leaves 75 to travel. At value 0.25 its middle is at
    // 0.25 * 75 + 12.5 = 31.25, so the press grabs the handle instead of paging. Moving 37.5 up is
    // half of 75 and adds 0.5 to the value.
    TestUI::Drag({220, handleMiddle}, {220, handleMiddle + 37.5f}, 4);
    EXPECT_NEAR(bar->GetValue(), 0.75f, 1e-3);
    Runtime::Step();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.75f, 1e-3);
}

TEST_F(UIWidgets, InputFieldsEditWithTheKeyboardAndReportTheirEnd) {
    SceneObject* o = Box("Name", screen.canvasObject, {50, 100, 200, 30});
    auto* field = o->AddComponent<InputField>();
    SceneObject* label = Box("Text", o, {5, 0, 190, 30}, false);
    field->textComponent = label->AddComponent<Text>();
    field->placeholder = Box("Placeholder", o, {5, 0, 190, 30}, false)->AddComponent<Text>();
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    Runtime::Step();
    // Text sent while nothing has the focus must be lost, not kept for the field that is focused
    // next.
    Type("ignored");
    EXPECT_EQ(field->GetText(), "") << "not focused";
    TestUI::Tap({150, 115});
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(field->Caret() && field->Caret()->GetSceneObject()->ActiveSelf());
    Type("Ann");
    // Added at the caret after "Ann". The last character takes several bytes in UTF-8, so the
    // backspace below shows that editing works on characters, not bytes.
    Type("a 漢");
    EXPECT_EQ(field->GetText(), "Anna 漢");
    EXPECT_FALSE(field->placeholder.Get()->Enabled());
    // The first backspace removes the last character and leaves "Anna " with the caret at 5. Left
    // moves it to 4, between the "a" and the space, and the second backspace takes the "a", so the
    // caret ends at 3.
    Key("backspace");
    Key("left");
    Key("backspace");
    EXPECT_EQ(field->GetText(), "Ann ");
    EXPECT_EQ(field->CaretPosition(), 3);
    EXPECT_EQ(field->textComponent.Get()->GetText(), "Ann ");
    // The line type is left at its default here, under which return ends the edit and gives up the
    // focus.
    Key("return");
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, std::vector<std::string>{"Ann "});
    EXPECT_EQ(changes.back(), "Ann ");
    // Escape restores the text of the edit's start.
    TestUI::Tap({150, 115});
    Type("xyz");
    Key("escape");
    EXPECT_EQ(field->GetText(), "Ann ");
    // Cancelling also reports an end, and it passes the restored text, not the typed one.
    EXPECT_EQ(ends.back(), "Ann ");
    // Tapping elsewhere ends the edit too.
    TestUI::Tap({150, 115});
    TestUI::Tap({350, 280});
    EXPECT_FALSE(field->IsFocused());
    // One end for each edit: by return, by escape and by the tap outside. Losing the focus adds no
    // second report to the first two.
    EXPECT_EQ(ends.size(), 3u);
    Runtime::Reset();
}

TEST_F(UIWidgets, InputFieldsKeepToTheirContentTypeAndLimit) {
    SceneObject* o = Box("Field", screen.canvasObject, {50, 100, 200, 30});
    auto* field = o->AddComponent<InputField>();
    field->textComponent = Box("Text", o, {0, 0, 200, 30}, false)->AddComponent<Text>();
    struct Case {
        InputContentType type;
        int limit;
        const char* typed;
        const char* text;
        const char* shown;
    };
    // A limit of 0 means no limit, and limits count characters, not bytes. Characters a type
    // rejects are dropped without using up the limit: a Pin of 4 turns "12a345" into "1234". A
    // minus counts only at the start and a decimal point only once. Names lose leading and doubled
    // spaces and get a capital at the start of each word, and masked types change what is shown
    // but not the text.
    const Case cases[] = {
        {InputContentType::Standard, 4, "abcdef", "abcd", "abcd"},
        {InputContentType::Standard, 3, "漢字です", "漢字で", "漢字で"},
        {InputContentType::IntegerNumber, 0, "-12-3.4a", "-1234", "-1234"},
        {InputContentType::DecimalNumber, 0, "3.1.4-", "3.14", "3.14"},
        {InputContentType::Alphanumeric, 0, "a-b_c9!", "abc9", "abc9"},
        {InputContentType::Name, 0, "  joHN  o'neil", "John O'neil", "John O'neil"},
        {InputContentType::EmailAddress, 0, "a b@c@d.e", "ab@cd.e", "ab@cd.e"},
        {InputContentType::Password, 0, "s3cret", "s3cret", "******"},
        {InputContentType::Pin, 4, "12a345", "1234", "****"},
    };
    for (const Case& k : cases) {
        // Emptied first, so each case sees only its own typed characters and not what the case
        // before left behind.
        field->SetText("");
        field->SetContentType(k.type);
        field->SetCharacterLimit(k.limit);
        // Focus is given by code, with no tap, and taken away again at the end of the turn so that
        // the next case begins a fresh edit.
        field->ActivateInputField();
        Type(k.typed);
        EXPECT_EQ(field->GetText(), k.text) << k.typed;
        EXPECT_EQ(field->textComponent.Get()->GetText(), k.shown) << k.typed;
        field->DeactivateInputField();
    }
    // Text set by code is held to the same rules.
    field->SetContentType(InputContentType::IntegerNumber);
    field->SetCharacterLimit(3);
    field->SetText("12x345");
    // The letter goes before the limit applies. Cutting to three characters first would keep "12x"
    // and leave only "12".
    EXPECT_EQ(field->GetText(), "123");
}

TEST_F(UIWidgets, MultiLineFieldsBreakLinesOnReturn) {
    SceneObject* o = Box("Notes", screen.canvasObject, {50, 100, 200, 80});
    auto* field = o->AddComponent<InputField>();
    field->textComponent = Box("Text", o, {0, 0, 200, 80}, false)->AddComponent<Text>();
    field->lineType = InputLineType::MultiLineNewline;
    std::vector<std::string> ends;
    field->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    Runtime::Step();
    TestUI::Tap({150, 140});
    Type("one");
    Key("return");
    Type("two");
    EXPECT_EQ(field->GetText(), "one\ntwo");
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(ends.empty());
    // Changed in the middle of the edit: the break already in the text stays, while a new one
    // arriving as text is dropped.
    field->lineType = InputLineType::SingleLine;
    Type("\n");
    EXPECT_EQ(field->GetText(), "one\ntwo") << "a single line takes no line breaks";
    // The field still has the focus, so the reset ends its edit and calls the listener, which
    // writes to the local list once more.
    Runtime::Reset();
}

TEST_F(UIWidgets, DropDownsListTheirOptionsAndTakeTheChosenOne) {
    SceneObject* o = Box("Choice", screen.canvasObject, {100, 200, 150, 30});
    auto* dropdown = o->AddComponent<Dropdown>();
    dropdown->captionText = Box("Label", o, {0, 0, 150, 30}, false)->AddComponent<Text>();
    // The template hangs below the drop-down, covering y 100 to 200 on the canvas, with its item
    // in the top 30 units.
    SceneObject* tmpl = Box("Template", o, {0, -100, 150, 100});
    SceneObject* item = Box("Item", tmpl, {0, 70, 150, 30}, false);
    // The toggle on the item is what makes a choice: the copy that is switched on gives the
    // drop-down its new value.
    item->AddComponent<Toggle>();
    dropdown->itemText = Box("Item Label", item, {0, 0, 150, 30}, false)->AddComponent<Text>();
    dropdown->templateRect = tmpl->GetComponent<RectTransform>();
    dropdown->AddOptions(std::vector<std::string>{"Sword", "Shield", "Bow"});
    std::vector<int> heard;
    dropdown->onValueChanged.AddListener([&](int v) { heard.push_back(v); });
    Runtime::Step();
    EXPECT_EQ(dropdown->captionText.Get()->GetText(), "Sword");
    // The template only serves as a pattern, so it is hidden once the drop-down has run a frame.
    EXPECT_FALSE(tmpl->ActiveSelf());
    TestUI::Tap({175, 215});
    ASSERT_TRUE(dropdown->IsExpanded());
    const auto items = dropdown->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->GetName(), "Item 2: Bow");
    // The item of the current value starts switched on. That must not count as a choice, as the
    // list of heard values below holds the 2 alone.
    EXPECT_TRUE(items[0]->GetComponent<Toggle>()->IsOn());
    // The items share the template item's place here: choose the third by code, as a click would.
    items[2]->GetComponent<Toggle>()->SetIsOn(true);
    Runtime::Step();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(heard, std::vector<int>{2});
    EXPECT_EQ(dropdown->captionText.Get()->GetText(), "Bow");
    // A tap beside the open list closes it without a change.
    TestUI::Tap({175, 215});
    ASSERT_TRUE(dropdown->IsExpanded());
    TestUI::Tap({390, 10});
    Runtime::Step();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(heard, std::vector<int>{2});
    Runtime::Reset();
}

// The open list sorts on a canvas of its own: a canvas of a higher order than the drop-down's,
// with a button where the list opens, neither hides the list nor takes its taps; a tap on that
// button beside the list only closes the list.
TEST_F(UIWidgets, AnOpenDropDownListSortsAboveOtherCanvases) {
    SceneObject* o = Box("Choice", screen.canvasObject, {100, 200, 150, 30});
    auto* dropdown = o->AddComponent<Dropdown>();
    SceneObject* tmpl = Box("Template", o, {0, -100, 150, 100});
    SceneObject* item = Box("Item", tmpl, {0, 70, 150, 30});
    item->AddComponent<Toggle>();
    dropdown->templateRect = tmpl->GetComponent<RectTransform>();
    dropdown->AddOptions(std::vector<std::string>{"Sword", "Shield", "Bow"});
    SceneObject* top = SceneObject::Create("Top");
    top->AddComponent<RectTransform>();
    top->AddComponent<Canvas>()->sortingOrder = 5;
    top->AddComponent<GraphicRaycaster>();
    int topClicks = 0;
    // The banner covers x 90 to 290 and y 120 to 210, so it lies over the whole width of the list
    // and also over the lowest 10 units of the drop-down.
    Box("Banner", top, {90, 120, 200, 90})->AddComponent<Button>()->onClick.AddListener([&] { ++topClicks; });
    Runtime::Step();

    // At y 215 the tap hits the drop-down just above the banner's upper edge at 210; lower down
    // the banner would take it.
    TestUI::Tap({175, 215});
    ASSERT_TRUE(dropdown->IsExpanded());
    auto* listCanvas = dropdown->List()->GetComponent<Canvas>();
    ASSERT_NE(listCanvas, nullptr);
    EXPECT_TRUE(listCanvas->overrideSorting);
    EXPECT_GT(listCanvas->sortingOrder, 5);
    // It opens where the template lies, at the template's size.
    const Vector3 at = dropdown->List()->GetTransform()->Position(), want = tmpl->GetTransform()->Position();
    EXPECT_NEAR(at.x, want.x, 1e-3);
    EXPECT_NEAR(at.y, want.y, 1e-3);
    EXPECT_EQ(dropdown->List()->GetComponent<RectTransform>()->GetRect().Size(), (Vector2{150, 100}));
    // The copies all lie at the template item's place, y 170 to 200. The tap reaches the last one,
    // which is on top, and so selects index 2.
    TestUI::Tap({175, 185});  // on the list's last item, over the banner
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->GetValue(), 2);
    EXPECT_EQ(topClicks, 0);

    TestUI::Tap({175, 215});
    ASSERT_TRUE(dropdown->IsExpanded());
    // The list ends at x 250 and the banner at 290, so x 275 is on the banner only.
    TestUI::Tap({275, 140});  // on the banner, beside the list
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(topClicks, 0) << "the blocker above the banner takes the tap";
    EXPECT_EQ(dropdown->GetValue(), 2);
    TestUI::Tap({275, 140});
    EXPECT_EQ(topClicks, 1) << "closed: the banner is back";
    Runtime::Reset();
}

TEST_F(UIWidgets, MasksBlockClicksOutsideTheirRectangle) {
    // A button 200 wide under each mask, the mask 100 wide: its right half is hidden.
    for (bool stencil : {false, true}) {
        // The first mask covers y 0 to 100 and the second 150 to 250. The button fills the middle
        // half of each height, so y 50 and 200 pass through its centre.
        SceneObject* mask = Box(stencil ? "Stencil" : "Rect", screen.canvasObject, {0, stencil ? 150.0f : 0.0f, 100, 100});
        if (stencil) mask->AddComponent<Mask>();
        else mask->AddComponent<RectMask2D>();
        auto* button = Box("Button", mask, {0, 25, 200, 50})->AddComponent<Button>();
        int clicks = 0;
        button->onClick.AddListener([&clicks] { ++clicks; });
        const float y = stencil ? 200.0f : 50.0f;
        TestUI::Tap({50, y});
        EXPECT_EQ(clicks, 1) << "inside the mask (" << (stencil ? "stencil" : "rectangle") << ")";
        // Still on the button, which reaches to x 200, but past the mask's edge at 100.
        TestUI::Tap({150, y});
        EXPECT_EQ(clicks, 1) << "outside the mask: no click";
        if (stencil) mask->GetComponent<Mask>()->SetEnabled(false);
        else mask->GetComponent<RectMask2D>()->SetEnabled(false);
        TestUI::Tap({150, y});
        EXPECT_EQ(clicks, 2) << "a disabled mask lets it through";
        // Takes the button and its listener away before the counter they refer to goes out of
        // scope at the end of the turn.
        Object::DestroyImmediate(mask);
    }
}

}  // namespace
