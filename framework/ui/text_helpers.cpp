/*
 * Adjusts text components when their content changes, and measures strings. The two components
 * look in LateUpdate for a dirty text: one holds long text to a maximum width, the other swaps its
 * plain spaces. Each has an early exit for work already done, so an unchanged text is not written
 * again. The measuring functions use a live Text for its font and settings.
 */
#include "framework/ui/text_helpers.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/text/text_layout.h"
#include "engine/text/utf8.h"
#include "engine/ui/content_fitters.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Game::UISystem {

VELMORA_DEFINE_TYPE(AutoWrapEx, "Game.UISystem.AutoWrapEx") {
    type.Field("MaxWidth", &AutoWrapEx::MaxWidth).Field("text", &AutoWrapEx::text);
}
VELMORA_DEFINE_TYPE(NoBreakingSpaceText, "Game.UISystem.NoBreakingSpaceText") {
    type.Field("text", &NoBreakingSpaceText::text);
}

void AutoWrapEx::LateUpdate() {
    if (text && text->IsLayoutDirty()) Apply();
}

void AutoWrapEx::Apply() {
    Engine::Text* t = text.Get();
    if (!t) return;
    // The separators keep the parts apart: without them "A" at size 12 and "A1" at size 2 would
    // start alike.
    const std::string key = t->GetText() + '\n' + std::to_string(t->fontSize) + '\n' + std::to_string(MaxWidth);
    if (key == m_applied) return;
    m_applied = key;
    auto* group = GetSceneObject()->GetComponent<Engine::HorizontalOrVerticalLayoutGroup>();
    const bool wrap = t->PreferredWidth() >= MaxWidth;
    // The group should control widths only while the text is not wrapping, so equal flags mean it
    // is set the wrong way round. It is marked dirty only on a real change.
    if (group && group->childControlWidth == wrap) {
        group->childControlWidth = !wrap;
        group->SetDirty();
    }
    if (wrap)
        if (auto* rect = t->GetSceneObject()->GetComponent<Engine::RectTransform>()) rect->SetSize({MaxWidth, rect->Size().y});
}

void NoBreakingSpaceText::LateUpdate() {
    if (text && text->IsVerticesDirty()) Replace();
}

void NoBreakingSpaceText::Replace() {
    Engine::Text* t = text.Get();
    if (!t || t->GetText().find(' ') == std::string::npos) return;
    std::string s;
    s.reserve(t->GetText().size() * 2);
    // Going byte by byte is sound in UTF-8, since no byte of a multi-byte character equals a
    // space.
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
        // Each character is rounded alone before adding: three of width 10.4 give 30, not 31.
        total += static_cast<int>(std::lround(Engine::TextLayout::PreferredWidth(*font, message.substr(i, n), settings)));
        i += n;
    }
    return total;
}

Engine::Vector2 TextHelper::CalculateWidthAndHeightOfText(const std::string& message, Engine::Text& tex) {
    tex.SetText(message);
    if (Engine::RectTransform* rect = tex.GetRectTransform()) Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    const Engine::Vector2 preferred{tex.PreferredWidth(), tex.PreferredHeight()};
    const auto* fitter = tex.GetSceneObject()->GetComponent<Engine::ContentSizeFitter>();
    if (!fitter) return preferred;
    using Fit = Engine::ContentSizeFitter::FitMode;
    // Each axis is chosen separately; any mode other than MinSize reports the preferred size.
    return {fitter->horizontalFit == Fit::MinSize ? Engine::LayoutUtility::GetMinWidth(*tex.GetRectTransform()) : preferred.x,
            fitter->verticalFit == Fit::MinSize ? Engine::LayoutUtility::GetMinHeight(*tex.GetRectTransform()) : preferred.y};
}

}  // namespace Game::UISystem
