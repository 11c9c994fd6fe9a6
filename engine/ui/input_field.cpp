#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Engine {

VELMORA_DEFINE_TYPE(InputField, "Engine.UI.InputField") {
    type.Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Property("contentType", ValueKind::Int, [](const InputField& f) { return static_cast<int64_t>(f.contentType); },
                  [](InputField& f, const Value& v) { f.SetContentType(static_cast<InputContentType>(v.AsInteger())); })
        .Property("lineType", ValueKind::Int, [](const InputField& f) { return static_cast<int64_t>(f.lineType); },
                  [](InputField& f, const Value& v) { f.lineType = static_cast<InputLineType>(v.AsInteger()); })
        .Property("characterLimit", ValueKind::Int, [](const InputField& f) { return int64_t{f.characterLimit}; },
                  [](InputField& f, const Value& v) { f.SetCharacterLimit(static_cast<int>(v.AsInteger())); })
        .Field("caretBlinkRate", &InputField::caretBlinkRate)
        .Field("caretWidth", &InputField::caretWidth)
        .Field("caretColor", &InputField::caretColor)
        .Field("readOnly", &InputField::readOnly)
        .Property("text", ValueKind::String, [](const InputField& f) { return f.text; },
                  [](InputField& f, const Value& v) { f.SetText(v.As<std::string>()); });
}

namespace {

// UTF-8 text as its characters (one string per code point; broken bytes stand alone).
std::vector<std::string> Characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string Join(const std::vector<std::string>& chars, size_t from = 0, size_t to = SIZE_MAX) {
    std::string s;
    for (size_t i = from; i < std::min(to, chars.size()); ++i) s += chars[i];
    return s;
}

bool IsDigit(const std::string& c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }
bool IsAsciiLetter(const std::string& c) { return c.size() == 1 && std::isalpha(static_cast<unsigned char>(c[0])); }
// Letters of other scripts come as several bytes: they count as letters.
bool IsLetter(const std::string& c) { return IsAsciiLetter(c) || c.size() > 1; }

}  // namespace

void InputField::SetText(const std::string& value) {
    const std::string before = text;
    SetTextWithoutNotify(value);
    if (text != before) onValueChanged.Invoke(text);
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    // Validated as if typed into an empty field.
    const int caret = m_caret;
    text.clear();
    m_caret = 0;
    text = Accept(value);
    const int length = static_cast<int>(Characters(text).size());
    m_caret = m_focused ? std::min(caret, length) : length;
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit = std::max(0, limit);
    SetText(text);
}

void InputField::SetContentType(InputContentType type) {
    contentType = type;
    if (type != InputContentType::Standard && type != InputContentType::Autocorrected && type != InputContentType::Custom)
        lineType = InputLineType::SingleLine;
    SetText(text);
}

void InputField::SetCaretPosition(int position) {
    m_caret = std::clamp(position, 0, static_cast<int>(Characters(text).size()));
    m_blinkStart = Time::UnscaledTime();
    UpdateCaret();
}

std::string InputField::Accept(const std::string& typed) const {
    std::vector<std::string> chars = Characters(text);
    size_t caret = static_cast<size_t>(std::clamp(m_caret, 0, static_cast<int>(chars.size())));
    std::string accepted;
    for (std::string c : Characters(typed)) {
        if (characterLimit > 0 && static_cast<int>(chars.size()) >= characterLimit) break;
        const bool newline = c == "\n" || c == "\r";
        if (newline) {
            if (lineType != InputLineType::MultiLineNewline) continue;
            c = "\n";
        } else if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x20) {
            continue;  // other control characters never enter the text
        }
        bool ok = true;
        switch (contentType) {
            case InputContentType::IntegerNumber:
                ok = IsDigit(c) || (c == "-" && caret == 0 && (chars.empty() || chars[0] != "-"));
                break;
            case InputContentType::DecimalNumber:
                ok = IsDigit(c) || (c == "-" && caret == 0 && (chars.empty() || chars[0] != "-")) ||
                     (c == "." && std::find(chars.begin(), chars.end(), ".") == chars.end());
                break;
            case InputContentType::Pin: ok = IsDigit(c); break;
            case InputContentType::Alphanumeric: ok = IsDigit(c) || IsAsciiLetter(c); break;
            case InputContentType::Name:
                if (IsLetter(c)) {
                    // Capitals begin the words, the rest is lower case.
                    const bool wordStart = caret == 0 || chars[caret - 1] == " ";
                    if (c.size() == 1) c[0] = static_cast<char>(wordStart ? std::toupper(static_cast<unsigned char>(c[0])) : std::tolower(static_cast<unsigned char>(c[0])));
                } else {
                    ok = (c == " " || c == "'") && caret > 0 && chars[caret - 1] != " " && chars[caret - 1] != "'";
                }
                break;
            case InputContentType::EmailAddress:
                ok = IsDigit(c) || IsAsciiLetter(c) || (c.size() == 1 && std::string("!#$%&'*+-/=?^_`{|}~.").find(c[0]) != std::string::npos) ||
                     (c == "@" && std::find(chars.begin(), chars.end(), "@") == chars.end());
                break;
            default: break;
        }
        if (!ok) continue;
        chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(caret), c);
        ++caret;
        accepted += c;
    }
    return accepted;
}

void InputField::Insert(const std::string& typed) {
    const std::string accepted = Accept(typed);
    if (accepted.empty()) return;
    std::vector<std::string> chars = Characters(text);
    const auto caret = static_cast<size_t>(std::clamp(m_caret, 0, static_cast<int>(chars.size())));
    text = Join(chars, 0, caret) + accepted + Join(chars, caret);
    m_caret = static_cast<int>(caret + Characters(accepted).size());
    Changed();
}

void InputField::Changed() {
    m_blinkStart = Time::UnscaledTime();
    UpdateLabel();
    onValueChanged.Invoke(text);
}

std::string InputField::DisplayText() const {
    if (contentType == InputContentType::Password || contentType == InputContentType::Pin)
        return std::string(Characters(text).size(), '*');
    return text;
}

void InputField::UpdateLabel() {
    if (Text* label = textComponent.Get()) label->SetText(DisplayText());
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text.empty());
    UpdateCaret();
}

bool InputField::CaretVisible() const {
    if (!m_focused) return false;
    if (caretBlinkRate <= 0) return true;
    const double period = 1.0 / caretBlinkRate;
    return std::fmod(Time::UnscaledTime() - m_blinkStart, period) < period / 2;
}

void InputField::UpdateCaret() {
    Text* label = textComponent.Get();
    if (!m_focused || !label) {
        if (Image* caret = m_caretImage.Get()) caret->GetSceneObject()->SetActive(false);
        return;
    }
    if (!m_caretImage.Get()) {
        SceneObject* o = SceneObject::Create("Caret", label->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        auto* image = o->AddComponent<Image>();
        image->raycastTarget = false;
        m_caretImage = image;
    }
    Image* caret = m_caretImage.Get();
    caret->SetColor(caretColor);
    caret->GetSceneObject()->SetActive(true);
    // After the glyph before the caret, on its line; at the line's start when there is none.
    const RectTransform* labelRect = label->GetRectTransform();
    const Rect r = labelRect ? labelRect->GetRect() : Rect();
    const float lineHeight = static_cast<float>(label->fontSize) * label->lineSpacing * 1.2f;
    float x = r.x, y = r.y + r.height - lineHeight / 2;
    if (Font* font = label->GetFont(); font && m_caret > 0) {
        const std::string shown = DisplayText();
        const TextLayoutResult layout = TextLayout::Generate(*font, shown, label->GenerationSettings(r));
        const std::vector<std::string> chars = Characters(shown);
        const GlyphQuad* before = nullptr;
        for (const GlyphQuad& g : layout.glyphs)
            if (g.character < m_caret && (!before || g.character >= before->character)) before = &g;
        int lines = 0;
        for (int i = 0; i < m_caret && i < static_cast<int>(chars.size()); ++i)
            if (chars[static_cast<size_t>(i)] == "\n") ++lines;
        const bool afterBreak = m_caret <= static_cast<int>(chars.size()) && chars[static_cast<size_t>(m_caret - 1)] == "\n";
        if (before && !afterBreak) {
            x = before->position.x + before->position.width;
            // Spaces draw no glyph: step over the ones between that glyph and the caret.
            const float space = static_cast<float>(label->fontSize) * 0.3f;
            for (int i = before->character + 1; i < m_caret && i < static_cast<int>(chars.size()); ++i)
                if (chars[static_cast<size_t>(i)] == " ") x += space;
            y = before->position.y + before->position.height / 2;
        } else {
            y = r.y + r.height - lineHeight * (static_cast<float>(lines) + 0.5f);
        }
    }
    auto* rt = caret->GetRectTransform();
    rt->SetSizeDelta({caretWidth, static_cast<float>(label->fontSize) * 1.1f});
    rt->SetAnchoredPosition({x + caretWidth / 2 - r.Center().x, y - r.Center().y});
    caret->SetEnabled(CaretVisible());
}

void InputField::ActivateInputField() {
    if (m_focused || !IsActiveAndEnabled() || !IsInteractable()) return;
    m_focused = true;
    m_original = text;
    m_caret = static_cast<int>(Characters(text).size());
    m_blinkStart = Time::UnscaledTime();
    if (EventSystem* events = EventSystem::Current(); events && events->CurrentSelectedGameObject() != GetSceneObject())
        events->SetSelectedGameObject(GetSceneObject());
    UpdateCaret();
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    m_focused = false;
    UpdateCaret();
    onEndEdit.Invoke(text);
}

void InputField::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == InputButton::Left) ActivateInputField();
}

void InputField::OnSubmit(BaseEventData& eventData) {
    if (!m_focused) {
        ActivateInputField();
        eventData.Use();
    }
}

void InputField::OnDeselect(BaseEventData& eventData) {
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::Update() {
    if (!m_focused) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    const int length = static_cast<int>(Characters(text).size());
    if (Input::GetKeyDown("escape")) {
        // Cancelled: the text it had before.
        const bool changed = text != m_original;
        text = m_original;
        m_caret = static_cast<int>(Characters(text).size());
        UpdateLabel();
        if (changed) onValueChanged.Invoke(text);
        DeactivateInputField();
        return;
    }
    if (Input::GetKeyDown("return") && lineType != InputLineType::MultiLineNewline) {
        DeactivateInputField();
        return;
    }
    if (!readOnly) {
        if (Input::GetKeyDown("backspace") && m_caret > 0) {
            std::vector<std::string> chars = Characters(text);
            chars.erase(chars.begin() + (m_caret - 1));
            text = Join(chars);
            --m_caret;
            Changed();
        }
        if (Input::GetKeyDown("delete") && m_caret < length) {
            std::vector<std::string> chars = Characters(text);
            chars.erase(chars.begin() + m_caret);
            text = Join(chars);
            Changed();
        }
        std::string typed = Input::InputString();
        if (Input::GetKeyDown("return") && lineType == InputLineType::MultiLineNewline && typed.find('\n') == std::string::npos) typed += "\n";
        if (!typed.empty()) Insert(typed);
    }
    if (Input::GetKeyDown("left")) SetCaretPosition(m_caret - 1);
    if (Input::GetKeyDown("right")) SetCaretPosition(m_caret + 1);
    if (Input::GetKeyDown("home")) SetCaretPosition(0);
    if (Input::GetKeyDown("end")) SetCaretPosition(static_cast<int>(Characters(text).size()));
    UpdateCaret();
}

}  // namespace Engine
