#pragma once
// Colours written as in HTML: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits of either
// case) or a colour name ("red", "cyan", "grey", ...; see docs/tweens.md).
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/color.h"

namespace Engine {

// The colour, or nothing for a text in neither form.
std::optional<Color> TryParseHtmlColor(std::string_view text);
// Throws FormatError naming the text.
Color ParseHtmlColor(std::string_view text);
// "#RRGGBBAA" (alpha included), or "#RRGGBB" without it.
std::string ToHtmlColor(Color color, bool withAlpha = true);

}  // namespace Engine
