#pragma once
// A text input: a click (or submit) starts editing; typed text (Engine::Input's text of the frame)
// goes in at the caret, which is drawn blinking after the character before it. Backspace and
// delete remove, the arrows, home and end move the caret. Return ends the edit of a single line
// (a multi-line field of the newline kind breaks the line instead); escape ends it and restores
// the text it had when editing began; losing the selection ends it too. Each change of the text
// calls onValueChanged, the end of an edit onEndEdit, with the text.
// Selection: shift with the arrows, home and end; a press places the caret and a drag selects
// from there; a double click selects a word, a triple click (or ctrl+A) everything. The selection
// draws as a highlight behind the text; typing, paste, backspace and delete replace it. Ctrl+C,
// ctrl+X and ctrl+V copy, cut and paste through Engine::Clipboard (never out of a password or pin
// field); pasted text keeps to the content type and the limit like typed text.
// An input method's composition (Engine::Input::CompositionString) shows at the caret, in place of
// the selection, underlined; it enters the text only when the method commits it as typed text.
// The content type limits what may be typed (digits, a decimal number, letters and digits, a name
// with capitals, an e-mail address, a pin) and how it shows (password and pin as "*"); the
// character limit (0: none) counts characters, not bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/rect_list_graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace Engine {

class Image;
class Text;

enum class InputContentType : int32_t {
    Standard = 0, Autocorrected = 1, IntegerNumber = 2, DecimalNumber = 3, Alphanumeric = 4, Name = 5,
    EmailAddress = 6, Password = 7, Pin = 8, Custom = 9
};
enum class InputLineType : int32_t { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

class InputField : public Selectable, public IPointerClickHandler, public ISubmitHandler, public IDragHandler {
    VELMORA_TYPE(InputField, Selectable)
public:
    const std::string& GetText() const { return text; }
    // Validated and cut to the limit; listeners hear of a change.
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    void SetCharacterLimit(int limit);
    void SetContentType(InputContentType type);
    bool IsFocused() const { return m_focused; }
    bool IsMultiLine() const { return lineType != InputLineType::SingleLine; }
    // Characters before the caret.
    int CaretPosition() const { return m_caret; }
    // Moves the caret; the selection collapses to it.
    void SetCaretPosition(int position);
    // The selection runs from its anchor to the caret (either way round); empty when they meet.
    int SelectionAnchor() const { return m_anchor; }
    void SetSelection(int anchor, int caret);
    void SelectAll();
    bool HasSelection() const { return m_anchor != m_caret; }
    std::string SelectedText() const;
    // Through Engine::Clipboard; copy and cut do nothing in a password or pin field, cut and
    // paste nothing in a read-only one.
    void Copy() const;
    void Cut();
    void Paste();
    // The input method's text being composed, shown at the caret while editing.
    const std::string& CompositionText() const { return m_composition; }
    void ActivateInputField();
    // Ends the edit (onEndEdit) when it was editing.
    void DeactivateInputField();
    // What the text component shows (the text, or stars for a password), with the composition.
    std::string DisplayText() const;
    // The caret's graphic while editing (a child of the text component), or null.
    Image* Caret() const { return m_caretImage.Get(); }
    // The selection highlight and composition underline while editing (drawn just before the
    // text component, in its space), or null.
    RectListGraphic* Highlight() const { return m_highlight.Get(); }
    bool CaretVisible() const;

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    InputContentType contentType = InputContentType::Standard;
    InputLineType lineType = InputLineType::SingleLine;
    int characterLimit = 0;
    float caretBlinkRate = 0.85f;  // blinks per second; 0 keeps it shown
    float caretWidth = 1;
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    Color selectionColor{0.66f, 0.81f, 1.0f, 0.75f};
    bool readOnly = false;
    std::string text;
    UIEvent<std::string> onValueChanged{"InputField.onValueChanged"};
    UIEvent<std::string> onEndEdit{"InputField.onEndEdit"};

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // The part of `typed` that `chars` accept at `caret` (validation and the limit).
    std::string Accept(const std::vector<std::string>& chars, size_t caret, const std::string& typed) const;
    // Replaces the selection with what it accepts of `typed`; a refused insert keeps the selection.
    void Insert(const std::string& typed);
    void DeleteSelection();
    void Changed();
    void UpdateLabel();
    void UpdateCaret();
    void HandleKeys();
    // The caret boundary under a screen point.
    int CaretAtScreenPoint(Vector2 screen, const Camera* camera) const;
    int SelectionBegin() const { return std::min(m_anchor, m_caret); }
    int SelectionEnd() const { return std::max(m_anchor, m_caret); }
    bool Secret() const { return contentType == InputContentType::Password || contentType == InputContentType::Pin; }
    std::string m_original;
    std::string m_composition;
    bool m_focused = false;
    int m_caret = 0;
    int m_anchor = 0;
    double m_blinkStart = 0;
    Ref<Image> m_caretImage;
    Ref<RectListGraphic> m_highlight;
};

}  // namespace Engine
