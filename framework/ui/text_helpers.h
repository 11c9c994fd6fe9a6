#pragma once
// Layout aids for texts: AutoWrapEx wraps a text at a maximum width inside a layout group,
// NoBreakingSpaceText keeps a text's lines from breaking at spaces, TextHelper measures.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace Engine {
class Text;
}

namespace Game::UISystem {

// On a layout group's object, next to (or above) a text: once the text wants MaxWidth or more,
// the group stops sizing its children's widths and the text gets MaxWidth, so it wraps; below
// that the group sizes it again.
class AutoWrapEx : public Engine::Behaviour {
    VELMORA_TYPE(AutoWrapEx, Engine::Behaviour)
public:
    float MaxWidth = 0;
    Engine::Ref<Engine::Text> text;

    void OnEnable() override { Apply(); }
    void LateUpdate() override;
    // What happens whenever the text's layout is marked dirty.
    void Apply();

private:
    std::string m_applied;  // the text, size and width last applied for
};

// Every space (U+0020) of the text becomes a no-break space (U+00A0) whenever its vertices are
// marked dirty, so lines never break at them.
class NoBreakingSpaceText : public Engine::Behaviour {
    VELMORA_TYPE(NoBreakingSpaceText, Engine::Behaviour)
public:
    static constexpr const char* no_breaking_space = "\u00A0";
    Engine::Ref<Engine::Text> text;

    void OnEnable() override { Replace(); }
    void LateUpdate() override;
    void Replace();
};

class TextHelper {
public:
    // The sum of the characters' horizontal advances at the element's font size.
    static int CalculateLengthOfText(const std::string& message, Engine::Text& tex);
    // Sets the text and measures it: per axis the element's minimum size where a content size
    // fitter on it asks for the minimum, its preferred size otherwise.
    static Engine::Vector2 CalculateWidthAndHeightOfText(const std::string& message, Engine::Text& tex);
};

}  // namespace Game::UISystem
