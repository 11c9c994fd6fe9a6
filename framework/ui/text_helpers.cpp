#include "framework/ui/text_helpers.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/text/text_layout.h"
#include "engine/text/utf8.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(AutoWrapEx, "Game.UISystem.AutoWrapEx") {
    type.Field("MaxWidth", &AutoWrapEx::MaxWidth).Field("text", &AutoWrapEx::text);
}
VELMORA_DEFINE_TYPE(NoBreakingSpaceText, "Game.UISystem.NoBreakingSpaceText") {
    type.Field("text", &NoBreakingSpaceText::text);
}

namespace {

// A component of a toolkit type known by name, and one of its registered fields (layout
// groups and fitters are described in the type registry like every component).
Engine::Component* Find(Engine::SceneObject& object, const char* typeName) {
    const Engine::TypeInfo* type = Engine::TypeRegistry::Find(typeName);
    return type ? object.GetComponent(*type) : nullptr;
}

Engine::Component* LayoutGroup(Engine::SceneObject& object) {
    for (const char* name : {"HorizontalLayoutGroup", "VerticalLayoutGroup", "GridLayoutGroup", "LayoutGroup"})
        if (Engine::Component* c = Find(object, name)) return c;
    return nullptr;
}

void SetField(Engine::Component& c, const char* field, const Engine::Value& v) {
    if (const Engine::FieldInfo* f = c.GetType().FindField(field)) f->set(c, v);
}

int64_t IntField(const Engine::Component& c, const char* field) {
    const Engine::FieldInfo* f = c.GetType().FindField(field);
    return f ? f->get(c).AsInteger() : 0;
}

}  // namespace

void AutoWrapEx::LateUpdate() {
    if (text && text->IsLayoutDirty()) Apply();
}

void AutoWrapEx::Apply() {
    Engine::Text* t = text.Get();
    if (!t) return;
    const std::string key = t->GetText() + '\n' + std::to_string(t->fontSize) + '\n' + std::to_string(MaxWidth);
    if (key == m_applied) return;
    m_applied = key;
    Engine::Component* group = LayoutGroup(*GetSceneObject());
    if (t->PreferredWidth() >= MaxWidth) {
        if (group) SetField(*group, "childControlWidth", Engine::Value(false));
        if (auto* rect = t->GetSceneObject()->GetComponent<Engine::RectTransform>())
            rect->SetSize({MaxWidth, rect->Size().y});
    } else if (group) {
        SetField(*group, "childControlWidth", Engine::Value(true));
    }
}

void NoBreakingSpaceText::LateUpdate() {
    if (text && text->IsVerticesDirty()) Replace();
}

void NoBreakingSpaceText::Replace() {
    Engine::Text* t = text.Get();
    if (!t || t->GetText().find(' ') == std::string::npos) return;
    std::string s;
    s.reserve(t->GetText().size() * 2);
    for (char c : t->GetText()) {
        if (c == ' ') s += no_breaking_space;
        else s += c;
    }
    t->SetText(s);
}

int TextHelper::CalculateLengthOfText(const std::string& message, Engine::Text& tex) {
    Engine::Font* font = tex.GetFont();
    if (!font) return 0;
    Engine::TextSettings settings = tex.GenerationSettings(tex.GetPixelAdjustedRect());
    settings.wrap = false;
    int total = 0;
    for (size_t i = 0; i < message.size();) {
        const size_t n = Engine::Utf8::Decode(message, i).length;
        total += static_cast<int>(std::lround(Engine::TextLayout::PreferredWidth(*font, message.substr(i, n), settings)));
        i += n;
    }
    return total;
}

Engine::Vector2 TextHelper::CalculateWidthAndHeightOfText(const std::string& message, Engine::Text& tex) {
    tex.SetText(message);
    const Engine::Vector2 preferred{tex.PreferredWidth(), tex.PreferredHeight()};
    Engine::Component* fitter = Find(*tex.GetSceneObject(), "ContentSizeFitter");
    if (!fitter) return preferred;
    constexpr int64_t kMinSize = 1;  // the fitter's FitMode.MinSize; a text's minimum size is 0
    return {IntField(*fitter, "horizontalFit") == kMinSize ? 0.0f : preferred.x,
            IntField(*fitter, "verticalFit") == kMinSize ? 0.0f : preferred.y};
}

}  // namespace Game::UISystem
