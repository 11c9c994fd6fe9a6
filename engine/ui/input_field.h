#pragma once
// A text input: a click (or submit) starts editing; typed text (Engine::Input's text of the frame)
// goes in at the caret, which is drawn blinking after the character before it. Backspace and
// delete remove, the arrows, home and end move the caret. Return ends the edit of a single line
// (a multi-line field of the newline kind breaks the line instead); escape ends it and restores
// the text it had when editing began; losing the selection ends it too. Each change of the text
// calls onValueChanged, the end of an edit onEndEdit, with the text.
// The content type limits what may be typed (digits, a decimal number, letters and digits, a name
// with capitals, an e-mail address, a pin) and how it shows (password and pin as "*"); the
// character limit (0: none) counts characters, not bytes.
#include <string>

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

class InputField : public Selectable, public IPointerClickHandler, public ISubmitHandler {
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
    void SetCaretPosition(int position);
    void ActivateInputField();
    // Ends the edit (onEndEdit) when it was editing.
    void DeactivateInputField();
    // What the text component shows (the text, or stars for a password).
    std::string DisplayText() const;
    // The caret's graphic while editing (a child of the text component), or null.
    Image* Caret() const { return m_caretImage.Get(); }
    bool CaretVisible() const;

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    InputContentType contentType = InputContentType::Standard;
    InputLineType lineType = InputLineType::SingleLine;
    int characterLimit = 0;
    float caretBlinkRate = 0.85f;  // blinks per second; 0 keeps it shown
    float caretWidth = 1;
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    bool readOnly = false;
    std::string text;
    UIEvent<std::string> onValueChanged{"InputField.onValueChanged"};
    UIEvent<std::string> onEndEdit{"InputField.onEndEdit"};

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // The part of `typed` this field accepts at the caret (validation and the limit).
    std::string Accept(const std::string& typed) const;
    void Insert(const std::string& typed);
    void Changed();
    void UpdateLabel();
    void UpdateCaret();
    std::string m_original;
    bool m_focused = false;
    int m_caret = 0;
    double m_blinkStart = 0;
    Ref<Image> m_caretImage;
};

}  // namespace Engine
