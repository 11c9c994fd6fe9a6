// Input fields edited frame by frame with scripted keys, pointer and input-method events:
// selection with the keyboard and the pointer, copy / cut / paste through the clipboard (held to
// the content type and the limit), and composed text shown at the caret until it is committed.
#include <gtest/gtest.h>

#include "tests/support/system_font.h"
#include "tests/support/ui_pointer.h"

#include "engine/input/clipboard.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_list_graphic.h"
#include "engine/ui/text.h"

using namespace Engine;
using TestUI::Box;

namespace {

// Drives a real input field by feeding one event at a time to Input and stepping Runtime once, so
// each event is handled in a frame of its own. The fixture builds a fresh scene with a field and
// its label, and records what onValueChanged reports. Tests then compare three views of an edit:
// the field's text and selection, the label's shown text, and the recorded changes. Pointer
// positions and expected rectangles come from laying out the label's text again with its own font
// and settings, so no glyph width is written down here.
void KeyEvent(InputEventKind kind, const char* key) {
    InputEvent e;
    e.kind = kind;
    e.key = key;
    Input::Feed(e);
    Runtime::Step();
}
// Press and release take a frame each. The release matters: without it the key would still be held
// when the next Key call presses it.
void Key(const char* key) {
    KeyEvent(InputEventKind::KeyDown, key);
    KeyEvent(InputEventKind::KeyUp, key);
}
// `key` pressed `times` while `modifier` is held.
void Chord(const char* modifier, const char* key, int times = 1) {
    // The modifier goes down a frame before the key and comes up a frame after the last one, so
    // every press of `key` sees it held.
    KeyEvent(InputEventKind::KeyDown, modifier);
    for (int i = 0; i < times; ++i) Key(key);
    KeyEvent(InputEventKind::KeyUp, modifier);
}
// The whole string travels in one Text event, so several characters arrive as a single edit and
// are reported as one change.
void Type(const std::string& text) {
    InputEvent e;
    e.kind = InputEventKind::Text;
    e.text = text;
    Input::Feed(e);
    Runtime::Step();
}
// `cursor` counts characters inside the composed text: 3 in "nihao" puts the caret after "nih".
void Compose(const std::string& text, int cursor) {
    InputEvent e;
    e.kind = InputEventKind::Composition;
    e.text = text;
    e.cursor = cursor;
    Input::Feed(e);
    Runtime::Step();
}
// Takes two frames. Clicks made back to back therefore fall close together in time and count as
// one series, which the double and triple click checks rely on.
void Click(Vector2 p) {
    TestUI::MouseDown(p);
    Runtime::Step();
    TestUI::MouseUp(p);
    Runtime::Step();
}

class InputFieldEditing : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Text::SetDefaultFont(VelmoraTest::SystemFont());
        screen = TestUI::MakeScreen(400, 300);
        SceneObject* o = Box("Name", screen.canvasObject, {50, 100, 200, 30});
        field = o->AddComponent<InputField>();
        // The label starts 5 units inside a field placed at x = 50, y = 100, so its lower left
        // corner is at (55, 100) on the screen. StopPoint and the candidate window check use these
        // numbers; move the boxes and those must change too.
        label = Box("Text", o, {5, 0, 190, 30}, false)->AddComponent<Text>();
        label->alignment = TextAnchor::MiddleLeft;
        field->textComponent = label;
        field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
        // Empties the clipboard so that no test can pass on text an earlier one copied.
        Clipboard::SetText("");
        Runtime::Step();
    }
    void TearDown() override { Runtime::Reset(); }

    // The screen point of the caret stop before character `index` of what the label shows.
    Vector2 StopPoint(int index) const {
        // Layout positions are in the label's own space, so taking off r.x and r.y turns them into
        // distances from its lower left corner. If r.x were -95, a stop at x = -95 would land on
        // screen x = 55. The height is the middle of the stop's line, and an index past the last
        // stop throws from at().
        const Rect r = label->GetRectTransform()->GetRect();
        const TextLayoutResult layout = TextLayout::Generate(*label->GetFont(), label->GetText(), label->GenerationSettings(r));
        const CaretStop& stop = layout.carets.at(static_cast<size_t>(index));
        const TextLineExtent& line = layout.lines.at(static_cast<size_t>(stop.line));
        return {55 + stop.x - r.x, 100 + (line.bottom + line.top) / 2 - r.y};
    }
    // Halfway between two neighbouring stops lies over a character instead of on a boundary, so a
    // click there names that character without doubt.
    Vector2 Between(int a, int b) const { return Vector2::LerpUnclamped(StopPoint(a), StopPoint(b), 0.5f); }
    // Activating leaves the caret at the end of the text. The list is cleared last, so `changes`
    // holds only the edits the test makes afterwards.
    void Edit(const std::string& text) {
        field->SetText(text);
        field->ActivateInputField();
        changes.clear();
    }

    TestUI::Screen screen;
    InputField* field = nullptr;
    Text* label = nullptr;
    // The texts reported by onValueChanged, oldest first.
    std::vector<std::string> changes;
};

TEST_F(InputFieldEditing, ShiftArrowsSelectAndTypingOrDeletingReplacesTheSelection) {
    Edit("hello world");
    // The caret walks from 11 to 6 while the anchor stays at 11, so the selection runs backwards.
    Chord("left shift", "left", 5);
    EXPECT_EQ(field->SelectedText(), "world");
    EXPECT_EQ(field->SelectionAnchor(), 11);
    EXPECT_EQ(field->CaretPosition(), 6);
    // The caret already stands on the left edge. A key that collapsed the selection and also moved
    // would end at 5.
    Key("left");
    EXPECT_FALSE(field->HasSelection()) << "an arrow without shift collapses the selection to its edge";
    EXPECT_EQ(field->CaretPosition(), 6);
    Chord("right shift", "home");
    EXPECT_EQ(field->SelectedText(), "hello ");
    // Typing over the selected "hello " leaves "J" and "world", with the caret after the new
    // letter.
    Type("J");
    EXPECT_EQ(field->GetText(), "Jworld");
    EXPECT_EQ(field->CaretPosition(), 1);
    Chord("left shift", "end");
    Key("delete");
    EXPECT_EQ(field->GetText(), "J");
    Chord("left ctrl", "a");
    Key("backspace");
    EXPECT_EQ(field->GetText(), "");
    // Replacing "hello " with "J" is reported once, with no "world" in between for the removal.
    EXPECT_EQ(changes, (std::vector<std::string>{"Jworld", "J", ""})) << "one change per edit";
}

TEST_F(InputFieldEditing, AHeldKeyRepeatsKeepDeletingAndMovingButAreNoNewPresses) {
    Edit("abcdef");
    const auto repeat = [](const char* key) {
        InputEvent e;
        e.kind = InputEventKind::KeyDown;
        e.key = key;
        // The flag marks this KeyDown as a repeat of a key that is already held, so no KeyUp comes
        // before it.
        e.flag = true;
        Input::Feed(e);
        Runtime::Step();
    };
    KeyEvent(InputEventKind::KeyDown, "backspace");
    EXPECT_EQ(field->GetText(), "abcde");
    Runtime::Step();
    EXPECT_EQ(field->GetText(), "abcde") << "holding is not repeating: only the platform's repeats delete again";
    repeat("backspace");
    // In the frame of a repeat the two queries must disagree, or code that waits for a new press
    // would fire again while the key is held.
    EXPECT_FALSE(Input::GetKeyDown("backspace"));
    EXPECT_TRUE(Input::GetKeyRepeat("backspace"));
    repeat("backspace");
    EXPECT_EQ(field->GetText(), "abc");
    KeyEvent(InputEventKind::KeyUp, "backspace");
    KeyEvent(InputEventKind::KeyDown, "left");
    // Three deletions left the caret at 3. The first press moves it to 2 and the repeat to 1.
    repeat("left");
    EXPECT_EQ(field->CaretPosition(), 1);
    KeyEvent(InputEventKind::KeyUp, "left");
    EXPECT_EQ(changes, (std::vector<std::string>{"abcde", "abcd", "abc"}));
}

TEST_F(InputFieldEditing, CopyCutAndPasteGoThroughTheClipboardButNeverOutOfASecret) {
    Edit("hello world");
    Chord("left ctrl", "a");
    Chord("left ctrl", "c");
    EXPECT_EQ(Clipboard::GetText(), "hello world");
    EXPECT_EQ(field->GetText(), "hello world");
    // The anchor is after the caret here, which shows that cutting works on a selection made
    // backwards.
    field->SetSelection(11, 6);
    Chord("right ctrl", "x");
    EXPECT_EQ(Clipboard::GetText(), "world");
    EXPECT_EQ(field->GetText(), "hello ");
    // Two pastes under one held modifier: the 6 characters of "hello " plus twice 5 put the caret
    // at 16.
    Chord("left gui", "v", 2);  // the command key of a desktop keyboard
    EXPECT_EQ(field->GetText(), "hello worldworld");
    EXPECT_EQ(field->CaretPosition(), 16);

    field->readOnly = true;
    field->SelectAll();
    // Everything is selected, so a cut that still copied would put "hello worldworld" on the
    // clipboard in place of "world".
    Chord("left ctrl", "x");
    Chord("left ctrl", "v");
    EXPECT_EQ(field->GetText(), "hello worldworld") << "read-only: copy only";
    EXPECT_EQ(Clipboard::GetText(), "world");
    field->readOnly = false;

    field->SetContentType(InputContentType::Password);
    Edit("s3cret");
    Chord("left ctrl", "a");
    Chord("left ctrl", "c");
    Chord("left ctrl", "x");
    // "world" is left over from the earlier cut, so finding it again proves that neither the copy
    // nor the cut wrote anything.
    EXPECT_EQ(Clipboard::GetText(), "world") << "a password never reaches the clipboard";
    EXPECT_EQ(field->GetText(), "s3cret");
    // The refused copy and cut left the whole text selected, so the paste replaces "s3cret"
    // instead of adding to it.
    Chord("left ctrl", "v");
    EXPECT_EQ(field->GetText(), "world") << "pasting into a password works";
}

TEST_F(InputFieldEditing, PastedTextKeepsToTheContentTypeAndTheLimit) {
    // One paste: `text` with the selection from `anchor` to `caret`, the clipboard, then the text
    // and caret expected. A limit of 0 means no limit.
    struct Case {
        InputContentType type;
        int limit;
        const char* text;
        int anchor, caret;
        const char* clipboard;
        const char* result;
        int caretAfter;
    };
    // In the third row, removing "bcd" from "abcde" leaves two characters and room for three of
    // "XYZW", so the caret ends at 1 + 3 = 4. Limits and positions count characters, not bytes:
    // "漢字" under a limit of 3 has room for just one more.
    const Case cases[] = {
        {InputContentType::IntegerNumber, 0, "12", 2, 2, "3a4\n5", "12345", 5},
        {InputContentType::Standard, 5, "abc", 3, 3, "defgh", "abcde", 5},
        {InputContentType::Standard, 5, "abcde", 1, 4, "XYZW", "aXYZe", 4},  // the selection frees its room first
        {InputContentType::Standard, 0, "one", 0, 3, "two\nlines\t!", "twolines!", 9},
        {InputContentType::EmailAddress, 0, "a@b", 3, 3, "@c d", "a@bcd", 5},
        {InputContentType::Name, 0, "", 0, 0, "joHN smith", "John Smith", 10},
        {InputContentType::Standard, 3, "漢字", 2, 2, "です", "漢字で", 3},
        // Nothing accepted: the selection stays.
        {InputContentType::IntegerNumber, 0, "12", 0, 2, "ab", "12", 2},
    };
    for (const Case& c : cases) {
        // Lifts the previous row's limit before the type changes. The row's own limit is set
        // before its text, and each starting text fits within it.
        field->SetCharacterLimit(0);
        field->SetContentType(c.type);
        field->SetCharacterLimit(c.limit);
        Edit(c.text);
        field->SetSelection(c.anchor, c.caret);
        Clipboard::SetText(c.clipboard);
        Chord("left ctrl", "v");
        EXPECT_EQ(field->GetText(), c.result) << c.clipboard;
        EXPECT_EQ(field->CaretPosition(), c.caretAfter) << c.clipboard;
        field->DeactivateInputField();
    }
    EXPECT_EQ(field->SelectionAnchor(), 2);
}

TEST_F(InputFieldEditing, PressPlacesTheCaretDragSelectsAndMultipleClicksTakeAWordOrAll) {
    // Edit is not used, because the first click has to focus the field by itself. The frame that
    // follows lets the label show the text, which StopPoint reads.
    field->SetText("hello brave world");
    Runtime::Step();
    Click(StopPoint(6));
    ASSERT_TRUE(field->IsFocused());
    EXPECT_EQ(field->CaretPosition(), 6) << "the press puts the caret where it lands";
    EXPECT_FALSE(field->HasSelection());

    // A drag from the end of "brave" back to its start.
    const Vector2 from = StopPoint(11), to = StopPoint(6);
    TestUI::MouseDown(from);
    Runtime::Step();
    for (int i = 1; i <= 4; ++i) {
        // Moves in quarters, one a frame, so the selection follows a moving pointer; the fourth
        // lands exactly on `to`.
        TestUI::MouseMove(Vector2::LerpUnclamped(from, to, static_cast<float>(i) / 4));
        Runtime::Step();
    }
    TestUI::MouseUp(to);
    Runtime::Step();
    EXPECT_EQ(field->SelectedText(), "brave");
    EXPECT_EQ(field->SelectionAnchor(), 11);

    // Shift and a press extend the selection from its anchor.
    KeyEvent(InputEventKind::KeyDown, "left shift");
    // The anchor is still 11 from the drag, so the selection becomes 11 to 17 and "brave" drops
    // out of it.
    Click(StopPoint(17));
    KeyEvent(InputEventKind::KeyUp, "left shift");
    EXPECT_EQ(field->SelectedText(), " world");

    // Far from the earlier presses in time: a new click series.
    for (int i = 0; i < 60; ++i) Runtime::Step();
    // This point is over the "o" of "world", well inside the word that spans 12 to 17.
    Click(Between(13, 14));
    Click(Between(13, 14));
    EXPECT_EQ(field->SelectedText(), "world") << "a double click takes the word";
    Click(Between(13, 14));
    EXPECT_EQ(field->SelectedText(), "hello brave world") << "a triple click takes all";
    for (int i = 0; i < 60; ++i) Runtime::Step();
    // The pause before this starts the count again; otherwise these would be the fourth and fifth
    // clicks of the series.
    Click(Between(5, 6));
    Click(Between(5, 6));
    EXPECT_EQ(field->SelectionAnchor(), 5);
    EXPECT_EQ(field->CaretPosition(), 6) << "between words: the space";
}

TEST_F(InputFieldEditing, TheSelectionIsHighlightedBehindTheTextLineByLine) {
    field->lineType = InputLineType::MultiLineNewline;
    label->alignment = TextAnchor::UpperLeft;
    label->GetRectTransform()->SetSizeDelta({190, 60});
    Edit("one\ntwo");
    // The line break is character 3, so 1 to 6 covers "ne", the break and "tw", and needs one
    // rectangle on each line.
    field->SetSelection(1, 6);
    Runtime::Step();
    RectListGraphic* h = field->Highlight();
    ASSERT_NE(h, nullptr);
    EXPECT_LT(h->GetTransform()->GetSiblingIndex(), label->GetTransform()->GetSiblingIndex()) << "drawn before the text";
    const Rect r = label->GetRectTransform()->GetRect();
    const TextLayoutResult layout = TextLayout::Generate(*label->GetFont(), "one\ntwo", label->GenerationSettings(r));
    ASSERT_EQ(h->GetQuads().size(), 2u);
    const Rect first = h->GetQuads()[0].first, second = h->GetQuads()[1].first;
    EXPECT_FLOAT_EQ(first.x, layout.carets[1].x);
    EXPECT_FLOAT_EQ(first.x + first.width, layout.lines[0].right) << "the first line to its end";
    // Stop 4 is the start of the second line, just after the line break.
    EXPECT_FLOAT_EQ(second.x, layout.carets[4].x);
    EXPECT_FLOAT_EQ(second.x + second.width, layout.carets[6].x);
    // Y grows upwards, so the first line has the larger value.
    EXPECT_GT(first.y, second.y);
    EXPECT_EQ(h->GetQuads()[0].second, field->selectionColor);
    field->SetCaretPosition(2);
    Runtime::Step();
    // With nothing selected the graphic stays but draws no rectangles; ending the edit is what
    // switches its object off.
    EXPECT_TRUE(h->GetQuads().empty());
    field->DeactivateInputField();
    EXPECT_FALSE(h->GetSceneObject()->ActiveSelf());
}

TEST_F(InputFieldEditing, ComposedTextShowsUnderlinedAtTheCaretUntilItIsCommitted) {
    // "abcd" leaves room for one more character. The composition below shows six in all, so it is
    // not held to the limit until it is committed.
    field->SetCharacterLimit(5);
    Edit("abcd");
    field->SetCaretPosition(2);
    Compose("ni", 2);
    EXPECT_EQ(field->GetText(), "abcd") << "not typed yet";
    EXPECT_EQ(label->GetText(), "abnicd");
    EXPECT_EQ(field->CompositionText(), "ni");
    EXPECT_TRUE(changes.empty());
    // Nothing is selected, so the one rectangle is the underline, running from stop 2 to stop 4
    // beneath "ni".
    ASSERT_EQ(field->Highlight()->GetQuads().size(), 1u);
    const Rect underline = field->Highlight()->GetQuads()[0].first;
    const Rect r = label->GetRectTransform()->GetRect();
    const TextLayoutResult shown = TextLayout::Generate(*label->GetFont(), "abnicd", label->GenerationSettings(r));
    EXPECT_FLOAT_EQ(underline.x, shown.carets[2].x);
    EXPECT_FLOAT_EQ(underline.x + underline.width, shown.carets[4].x);
    EXPECT_LT(underline.height, 3.0f);
    // The caret follows the composition's own caret.
    Compose("nihao", 3);
    // Brings the caret's anchored position back into layout space by adding the rectangle's centre
    // and taking off half the caret's width. The stop expected is 2 + 3 = 5: the insertion point
    // plus the composition's cursor.
    const float caretX = field->Caret()->GetRectTransform()->AnchoredPosition().x + r.Center().x - field->caretWidth / 2;
    EXPECT_NEAR(caretX, TextLayout::Generate(*label->GetFont(), "abnihaocd", label->GenerationSettings(r)).carets[5].x, 0.01f);
    // The window shows the input method's candidates beside the caret, in screen pixels.
    const Rect at = Input::TextInputRect();
    EXPECT_NEAR(at.x, 55 + caretX - r.x, 0.01f);
    EXPECT_GT(at.height, 10);
    // The field reaches from 100 to 130 on the screen, so the reported rectangle must lie inside
    // it.
    EXPECT_GT(at.y, 100);
    EXPECT_LT(at.y + at.height, 130);

    // Committed as typed text: held to the limit like any typing.
    Type("你好");
    // Only one of the two characters fits beside "abcd", so the second is dropped and the caret
    // stops at 3.
    EXPECT_EQ(field->GetText(), "ab你cd");
    EXPECT_EQ(label->GetText(), "ab你cd");
    EXPECT_EQ(field->CaretPosition(), 3);
    EXPECT_TRUE(field->CompositionText().empty());
    EXPECT_TRUE(field->Highlight()->GetQuads().empty());
    EXPECT_EQ(changes, std::vector<std::string>{"ab你cd"});

    // A composition stands in place of the selection and replaces it when committed.
    field->SetCharacterLimit(0);
    field->SetSelection(0, 2);
    Compose("wei", 3);
    EXPECT_EQ(label->GetText(), "wei你cd");
    Type("喂");
    EXPECT_EQ(field->GetText(), "喂你cd");

    // The input method owns the keys while it composes; ending the edit drops what it composed.
    Compose("zai", 3);
    // If the field took these keys, backspace would shorten the text and return could end the
    // edit.
    Key("backspace");
    Key("return");
    EXPECT_TRUE(field->IsFocused());
    EXPECT_EQ(field->GetText(), "喂你cd");
    field->DeactivateInputField();
    EXPECT_EQ(Input::TextInputRect().width, 0) << "nothing is edited";
    EXPECT_EQ(field->GetText(), "喂你cd");
    EXPECT_EQ(label->GetText(), "喂你cd");
}

}  // namespace
