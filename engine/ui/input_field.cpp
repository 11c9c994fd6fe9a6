/*
 * Edits text from the keyboard, the input method and the pointer. The state is text plus two
 * positions, m_caret and m_anchor, counted in characters and not bytes; the selection lies between
 * them. Update polls the keys while the field is focused; typed or pasted text passes through
 * Accept inside Insert, then Changed refreshes the label and raises onValueChanged. Pointer events
 * become positions by laying the text out again. UpdateCaret places the caret and highlight
 * objects, creating them when first needed. Activation and deactivation bracket an edit, which
 * closes with onEndEdit.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/clipboard.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_list_graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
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
        .Field("selectionColor", &InputField::selectionColor)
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
        // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is
        // 14, so 3. A stray continuation byte or a sequence cut off at the end counts as 1, so the
        // loop moves on and joining the pieces gives back the same bytes.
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
// What a double click takes together: letters, digits and "_"; or a run of spaces; or one other mark.
int WordClass(const std::string& c) {
    if (IsLetter(c) || IsDigit(c) || c == "_") return 0;
    return c == " " ? 1 : 2;
}

bool Held(std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (Input::GetKey(k)) return true;
    return false;
}
bool ShiftHeld() { return Held({"left shift", "right shift"}); }
// Ctrl, or the command key of a desktop keyboard.
bool CommandHeld() { return Held({"left ctrl", "right ctrl", "left gui", "right gui"}); }

}  // namespace

void InputField::SetText(const std::string& value) {
    // Compared after filtering, so a value that Accept reduces to the present text raises no
    // event.
    const std::string before = text;
    SetTextWithoutNotify(value);
    if (text != before) onValueChanged.Invoke(text);
}

// value may be text itself, as SetCharacterLimit passes it through SetText: Accept returns a new
// string before text is assigned.
void InputField::SetTextWithoutNotify(const std::string& value) {
    // Validated as if typed into an empty field.
    text = Accept({}, 0, value);
    const int length = static_cast<int>(Characters(text).size());
    // While editing, the positions stay put unless the text became shorter than they are;
    // otherwise they go to the end.
    m_caret = m_focused ? std::min(m_caret, length) : length;
    m_anchor = m_focused ? std::min(m_anchor, length) : length;
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    // 0 means no limit, and negative values become 0.
    characterLimit = std::max(0, limit);
    SetText(text);
}

void InputField::SetContentType(InputContentType type) {
    contentType = type;
    // Set before the SetText below, so that Accept already sees a single line and drops newlines
    // from the present text.
    if (type != InputContentType::Standard && type != InputContentType::Autocorrected && type != InputContentType::Custom)
        lineType = InputLineType::SingleLine;
    SetText(text);
}

void InputField::SetCaretPosition(int position) { SetSelection(position, position); }

void InputField::SetSelection(int anchor, int caret) {
    const int length = static_cast<int>(Characters(text).size());
    m_anchor = std::clamp(anchor, 0, length);
    m_caret = std::clamp(caret, 0, length);
    m_blinkStart = Time::UnscaledTime();
    UpdateCaret();
}

void InputField::SelectAll() { SetSelection(0, static_cast<int>(Characters(text).size())); }

std::string InputField::SelectedText() const {
    return Join(Characters(text), static_cast<size_t>(SelectionBegin()), static_cast<size_t>(SelectionEnd()));
}

void InputField::Copy() const {
    // A field shown as stars does not hand its text to the clipboard; Cut keeps the same rule.
    if (HasSelection() && !Secret()) Clipboard::SetText(SelectedText());
}

void InputField::Cut() {
    if (!HasSelection() || Secret() || readOnly) return;
    Clipboard::SetText(SelectedText());
    DeleteSelection();
    Changed();
}

void InputField::Paste() {
    // Goes through Insert, so pasted text obeys the same rules as typing: "12a3" in an integer
    // field adds 123.
    if (!readOnly) Insert(Clipboard::GetText());
}

// Plays typed into a copy of base one character at a time and returns only what was taken. Each
// accepted character joins the copy before the next is tested, so rules that look at the whole
// text see it: "1.2.3" typed into an empty decimal field gives "1.23". base must already be
// without the selection being replaced.
std::string InputField::Accept(const std::vector<std::string>& base, size_t caret, const std::string& typed) const {
    std::vector<std::string> chars = base;
    caret = std::min(caret, chars.size());
    std::string accepted;
    for (std::string c : Characters(typed)) {
        // Stops instead of skipping, as nothing later can fit: 3 characters present and a limit of
        // 5 take "ab" from "abc".
        if (characterLimit > 0 && static_cast<int>(chars.size()) >= characterLimit) break;
        const bool newline = c == "\n" || c == "\r";
        if (newline) {
            // In the other line types the break is dropped and the rest goes on, so two typed
            // lines are joined into one.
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
                    // Only single-byte letters change case; letters of several bytes pass as
                    // typed. "john o'neil" becomes "John O'neil", since an apostrophe does not
                    // begin a word.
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
    std::vector<std::string> chars = Characters(text);
    const auto begin = static_cast<size_t>(SelectionBegin()), end = static_cast<size_t>(SelectionEnd());
    // Removed from the copy first, so the limit and the content rules count the text as it will
    // be. With a limit of 5, "hello" with "ell" selected takes "ipp" and becomes "hippo", caret at
    // 4.
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(begin), chars.begin() + static_cast<std::ptrdiff_t>(end));
    const std::string accepted = Accept(chars, begin, typed);
    // When nothing is accepted, text and selection stay untouched and no event is raised.
    if (accepted.empty()) return;
    text = Join(chars, 0, begin) + accepted + Join(chars, begin);
    m_caret = m_anchor = static_cast<int>(begin + Characters(accepted).size());
    Changed();
}

// Removes the selection without raising an event; callers follow with Changed, and Cut reads the
// selected text before calling this.
void InputField::DeleteSelection() {
    std::vector<std::string> chars = Characters(text);
    text = Join(chars, 0, static_cast<size_t>(SelectionBegin())) + Join(chars, static_cast<size_t>(SelectionEnd()));
    m_caret = m_anchor = SelectionBegin();
}

// Called once text and caret are updated. The label is refreshed before the event, so a listener
// finds both in step.
void InputField::Changed() {
    m_blinkStart = Time::UnscaledTime();
    UpdateLabel();
    onValueChanged.Invoke(text);
}

std::string InputField::DisplayText() const {
    // One star per character, not per byte, so positions in the stars match positions in text.
    if (m_composition.empty()) return Secret() ? std::string(Characters(text).size(), '*') : text;
    // The composition stands where the selection is; what it will replace is not shown.
    const std::vector<std::string> chars = Characters(text);
    const auto begin = static_cast<size_t>(SelectionBegin()), end = static_cast<size_t>(SelectionEnd());
    // For 6 characters with 2 selected and a composition of 3: 6 - 2 + 3 = 7 stars.
    if (Secret()) return std::string(chars.size() - (end - begin) + Characters(m_composition).size(), '*');
    return Join(chars, 0, begin) + m_composition + Join(chars, end);
}

void InputField::UpdateLabel() {
    if (Text* label = textComponent.Get()) label->SetText(DisplayText());
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text.empty() && m_composition.empty());
    UpdateCaret();
}

bool InputField::CaretVisible() const {
    if (!m_focused) return false;
    if (caretBlinkRate <= 0) return true;
    const double period = 1.0 / caretBlinkRate;
    // A rate of 2 gives a period of 0.5 seconds, with the caret shown for the first 0.25. Edits
    // and caret moves reset m_blinkStart, so the caret shows at once after them.
    return std::fmod(Time::UnscaledTime() - m_blinkStart, period) < period / 2;
}

void InputField::UpdateCaret() {
    Text* label = textComponent.Get();
    if (!m_focused || !label) {
        if (Image* caret = m_caretImage.Get()) caret->GetSceneObject()->SetActive(false);
        if (RectListGraphic* h = m_highlight.Get()) h->GetSceneObject()->SetActive(false);
        return;
    }
    if (!m_caretImage.Get()) {
        SceneObject* o = SceneObject::Create("Caret", label->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        // Anchored at the label's centre, which is why the position set below is measured from
        // r.Center().
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        auto* image = o->AddComponent<Image>();
        image->raycastTarget = false;
        m_caretImage = image;
    }
    // The highlight draws just before the text, over the same rectangle (a sibling with the
    // text's placement), so the selection lies behind the glyphs.
    RectTransform* labelRect = label->GetRectTransform();
    if (!m_highlight.Get() && labelRect) {
        Transform* parent = label->GetTransform()->Parent();
        SceneObject* o = SceneObject::Create("Selection", parent);
        o->AddComponent<RectTransform>();
        o->AddComponent<LayoutElement>()->ignoreLayout = true;  // a layout group of the field places the text only
        auto* h = o->AddComponent<RectListGraphic>();
        h->raycastTarget = false;
        o->GetTransform()->SetSiblingIndex(label->GetTransform()->GetSiblingIndex());
        m_highlight = h;
    }
    Image* caret = m_caretImage.Get();
    caret->SetColor(caretColor);
    caret->GetSceneObject()->SetActive(true);
    const Rect r = labelRect ? labelRect->GetRect() : Rect();
    const float fontSize = static_cast<float>(label->fontSize);
    // Caret stops of what is shown: the caret after the composition's own caret when composing.
    const int compositionLength = static_cast<int>(Characters(m_composition).size());
    // With the selection starting at 2 and the input method's cursor at 1, the caret shows at 3. A
    // cursor beyond the composition stops at its end.
    const int shownCaret = m_composition.empty() ? m_caret : SelectionBegin() + std::min(Input::CompositionCursor(), compositionLength);
    TextLayoutResult layout;
    // Lays out the string the label shows with the label's own settings, so the stops fall on the
    // drawn glyphs.
    if (Font* font = label->GetFont()) layout = TextLayout::Generate(*font, DisplayText(), label->GenerationSettings(r));
    float x = r.x, bottom = r.y + r.height - fontSize * 1.15f, top = r.y + r.height;
    const auto lineOf = [&](int line, float& b, float& t) {
        if (line >= 0 && line < static_cast<int>(layout.lines.size())) b = layout.lines[static_cast<size_t>(line)].bottom, t = layout.lines[static_cast<size_t>(line)].top;
    };
    if (!layout.carets.empty()) {
        const CaretStop& stop = layout.carets[static_cast<size_t>(std::clamp(shownCaret, 0, static_cast<int>(layout.carets.size()) - 1))];
        x = stop.x;
        lineOf(stop.line, bottom, top);
    }
    // The input method's candidates go beside the caret.
    if (const Canvas* canvas = label->GetCanvas()) {
        const Canvas& root = *canvas->RootCanvas();
        const Camera* camera = RectTransformUtility::EventCameraOf(root);
        const Matrix4x4 toDraw = RectTransformUtility::CanvasDrawMatrix(root, camera) * label->GetTransform()->LocalToWorldMatrix();
        Vector3 low = toDraw.MultiplyPoint3x4({x, bottom, 0}), high = toDraw.MultiplyPoint3x4({x, top, 0});
        // For an overlay canvas the draw matrix result is used as the screen position; the other
        // modes still have to go through the camera.
        if (camera && RectTransformUtility::EffectiveRenderMode(root) != RenderMode::ScreenSpaceOverlay)
            low = camera->WorldToScreenPoint(low), high = camera->WorldToScreenPoint(high);
        Input::SetTextInputRect(Rect(low.x, std::min(low.y, high.y), caretWidth, std::abs(high.y - low.y)));
    }
    auto* rt = caret->GetRectTransform();
    rt->SetSizeDelta({caretWidth, top - bottom});
    rt->SetAnchoredPosition({x + caretWidth / 2 - r.Center().x, (top + bottom) / 2 - r.Center().y});
    caret->SetEnabled(CaretVisible());

    RectListGraphic* highlight = m_highlight.Get();
    if (!highlight || !labelRect) return;
    auto* hrt = highlight->GetRectTransform();
    hrt->SetAnchors(labelRect->anchorMin, labelRect->anchorMax);
    hrt->SetPivot(labelRect->pivot);
    hrt->SetSizeDelta(labelRect->sizeDelta);
    hrt->SetAnchoredPosition(labelRect->anchoredPosition);
    highlight->GetTransform()->SetLocalRotation(label->GetTransform()->LocalRotation());
    highlight->GetTransform()->SetLocalScale(label->GetTransform()->LocalScale());
    highlight->GetSceneObject()->SetActive(true);
    // One rectangle per line of the range [from, to) of shown characters.
    RectListGraphic::Quads quads;
    const auto span = [&](int from, int to, const std::function<void(float x0, float x1, float b, float t)>& add) {
        if (layout.carets.empty() || from >= to) return;
        const int last = static_cast<int>(layout.carets.size()) - 1;
        // Both ends stay within the stops, so the look ahead at j + 1, which is at most to, stays
        // inside the array.
        from = std::clamp(from, 0, last), to = std::clamp(to, 0, last);
        for (int i = from; i < to;) {
            const int line = layout.carets[static_cast<size_t>(i)].line;
            int j = i;
            while (j < to && layout.carets[static_cast<size_t>(j + 1)].line == line) ++j;
            // A range that runs on to the next line takes this line to its end.
            const float x0 = layout.carets[static_cast<size_t>(i)].x;
            const float x1 = j < to && line < static_cast<int>(layout.lines.size()) ? layout.lines[static_cast<size_t>(line)].right
                                                                                    : layout.carets[static_cast<size_t>(j)].x;
            float b = 0, t = 0;
            lineOf(line, b, t);
            if (x1 > x0) add(x0, x1, b, t);
            i = j + 1;
        }
    };
    if (!m_composition.empty()) {
        // One unit for each 14 of font size, rounded, but at least 1: size 28 gives 2.
        const float thickness = std::max(1.0f, std::round(fontSize / 14));
        // The underline's top edge lies 18 percent of the line's height above its bottom. A
        // composition goes before the selection, which it stands in for.
        span(SelectionBegin(), SelectionBegin() + compositionLength, [&](float x0, float x1, float b, float t) {
            quads.push_back({Rect(x0, b + (t - b) * 0.18f - thickness, x1 - x0, thickness), label->GetColor()});
        });
    } else if (HasSelection()) {
        span(SelectionBegin(), SelectionEnd(), [&](float x0, float x1, float b, float t) { quads.push_back({Rect(x0, b, x1 - x0, t - b), selectionColor}); });
    }
    highlight->SetQuads(std::move(quads));
}

// Returns m_caret when there is no label, no font or the point cannot be mapped, so a plain click
// then leaves the caret in place. The text is laid out without the composition, so the answer is a
// position in text.
int InputField::CaretAtScreenPoint(Vector2 screen, const Camera* camera) const {
    Text* label = textComponent.Get();
    RectTransform* labelRect = label ? label->GetRectTransform() : nullptr;
    Font* font = label ? label->GetFont() : nullptr;
    Vector2 local;
    if (!font || !labelRect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*labelRect, screen, camera, local)) return m_caret;
    const Rect r = labelRect->GetRect();
    const std::string shown = Secret() ? std::string(Characters(text).size(), '*') : text;
    const int at = TextLayout::Generate(*font, shown, label->GenerationSettings(r)).CaretAt(local);
    return std::clamp(at, 0, static_cast<int>(Characters(text).size()));
}

void InputField::ActivateInputField() {
    // An already focused field keeps its caret and m_original, so the click that follows a press
    // does not start the edit over.
    if (m_focused || !IsActiveAndEnabled() || !IsInteractable()) return;
    m_focused = true;
    m_original = text;
    m_caret = m_anchor = static_cast<int>(Characters(text).size());
    m_composition.clear();
    m_blinkStart = Time::UnscaledTime();
    // m_focused is already set here, so if selecting the object leads back into this method it
    // returns at once.
    if (EventSystem* events = EventSystem::Current(); events && events->CurrentSelectedGameObject() != GetSceneObject())
        events->SetSelectedGameObject(GetSceneObject());
    UpdateCaret();
}

void InputField::DeactivateInputField() {
    // Return, Escape, deselection and disabling can come here one after another; this check makes
    // onEndEdit fire once per edit.
    if (!m_focused) return;
    m_focused = false;
    Input::SetTextInputRect({});
    m_anchor = m_caret;
    if (!m_composition.empty()) {
        // An unfinished composition is dropped, as the input method drops it.
        m_composition.clear();
        UpdateLabel();
    }
    UpdateCaret();
    // Raised last, once focus, composition and caret are settled, so a listener may activate the
    // field again.
    onEndEdit.Invoke(text);
}

void InputField::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (eventData.button != InputButton::Left) return;
    // Read before activating, so a shift click extends a selection only in a field that was
    // already being edited.
    const bool wasFocused = m_focused;
    ActivateInputField();
    if (!m_focused) return;
    const int at = CaretAtScreenPoint(eventData.position, eventData.PressEventCamera());
    const std::vector<std::string> chars = Characters(text);
    if (wasFocused && ShiftHeld()) {
        SetSelection(m_anchor, at);
    } else if (eventData.clickCount >= 3) {
        SelectAll();
    } else if (eventData.clickCount == 2 && !chars.empty()) {
        // The word (or run of spaces, or mark) under the point.
        int i = std::min(at, static_cast<int>(chars.size()) - 1);
        if (i > 0 && at == static_cast<int>(chars.size())) i = at - 1;
        const int kind = WordClass(chars[static_cast<size_t>(i)]);
        int begin = i, end = i + 1;
        // Other marks are selected alone, even in a run such as "--".
        if (kind != 2) {
            while (begin > 0 && WordClass(chars[static_cast<size_t>(begin - 1)]) == kind) --begin;
            while (end < static_cast<int>(chars.size()) && WordClass(chars[static_cast<size_t>(end)]) == kind) ++end;
        }
        SetSelection(begin, end);
    } else {
        SetCaretPosition(at);
    }
}

void InputField::OnDrag(PointerEventData& eventData) {
    if (!m_focused || eventData.button != InputButton::Left) return;
    SetSelection(m_anchor, CaretAtScreenPoint(eventData.position, eventData.PressEventCamera()));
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
    const std::string& composing = readOnly ? std::string() : Input::CompositionString();
    if (composing != m_composition) {
        m_composition = composing;
        UpdateLabel();
    }
    if (!m_composition.empty()) {
        // The input method owns the keys while it composes (its backspace, arrows and return);
        // what it committed before starting again still goes in.
        if (!readOnly && !Input::InputString().empty()) Insert(Input::InputString());
        UpdateCaret();
        return;
    }
    // m_original skips Accept because it was the field's text when the edit began. onValueChanged
    // comes before the onEndEdit that DeactivateInputField raises.
    if (Input::GetKeyDown("escape")) {
        // Cancelled: the text it had before.
        const bool changed = text != m_original;
        text = m_original;
        m_caret = m_anchor = static_cast<int>(Characters(text).size());
        m_composition.clear();
        UpdateLabel();
        if (changed) onValueChanged.Invoke(text);
        DeactivateInputField();
        return;
    }
    // With MultiLineNewline the key falls through to HandleKeys, where it becomes a newline.
    if (Input::GetKeyDown("return") && lineType != InputLineType::MultiLineNewline) {
        DeactivateInputField();
        return;
    }
    HandleKeys();
    UpdateCaret();
}

void InputField::HandleKeys() {
    const bool shift = ShiftHeld(), command = CommandHeld();
    if (command) {
        if (Input::GetKeyDown("a")) SelectAll();
        if (Input::GetKeyDown("c")) Copy();
        if (Input::GetKeyDown("x")) Cut();
        if (Input::GetKeyDown("v")) Paste();
    }
    if (!readOnly) {
        const int length = static_cast<int>(Characters(text).size());
        const bool back = Input::GetKeyRepeat("backspace"), forward = Input::GetKeyRepeat("delete");
        if ((back || forward) && HasSelection()) {
            DeleteSelection();
            Changed();
        } else if ((back && m_caret > 0) || (forward && m_caret < length)) {
            std::vector<std::string> chars = Characters(text);
            // With the caret at 3, backspace removes character 2 and puts the caret at 2; delete
            // removes character 3 and leaves the caret at 3.
            const int at = back ? m_caret - 1 : m_caret;
            chars.erase(chars.begin() + at);
            text = Join(chars);
            m_caret = m_anchor = at;
            Changed();
        }
        std::string typed = Input::InputString();
        // Adds the newline only if this frame's input does not already hold one, so that one press
        // is not entered twice.
        if (Input::GetKeyDown("return") && lineType == InputLineType::MultiLineNewline && typed.find('\n') == std::string::npos) typed += "\n";
        if (!typed.empty()) Insert(typed);
    }
    // The caret moves; with shift the selection follows it, without it collapses (an arrow
    // stops at the selection's edge on its side).
    const int length = static_cast<int>(Characters(text).size());
    // With 2 to 5 selected and the caret at 5, left goes to 2 and right to 5; shift with left
    // moves the caret to 4 and keeps the anchor at 2. Targets of -1 or length + 1 are clamped by
    // SetSelection.
    const auto move = [&](int to, int collapsed) { SetSelection(shift ? m_anchor : (HasSelection() ? collapsed : to), shift ? to : (HasSelection() ? collapsed : to)); };
    if (Input::GetKeyRepeat("left")) move(m_caret - 1, SelectionBegin());
    if (Input::GetKeyRepeat("right")) move(m_caret + 1, SelectionEnd());
    // Both arguments are the same, so home and end ignore the selection's edges and go to the ends
    // of the whole text.
    if (Input::GetKeyDown("home")) move(0, 0);
    if (Input::GetKeyDown("end")) move(length, length);
}

}  // namespace Engine
