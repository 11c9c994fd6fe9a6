/*
 * Converts between Color and HTML-style text. Parsing turns either a colour name or hex digits
 * into one packed RGBA integer, which FromRgba unpacks. TryParseHtmlColor reports bad text as
 * nullopt, and ParseHtmlColor wraps it to throw FormatError instead.
 */
#include "engine/math/html_color.h"

#include <array>
#include <cctype>

#include "engine/core/errors.h"

namespace Engine {
namespace {

struct Named {
    std::string_view name;
    // Red is in the top byte and alpha in the lowest, the order FromRgba expects.
    uint32_t rgba;
};

// Names must be lower case, because the input is lowered before comparison. "green" is 0x008000
// here; "lime" is the one that equals Color::Green().
constexpr std::array kNames{
    Named{"red", 0xff0000ff},      Named{"cyan", 0x00ffffff},    Named{"blue", 0x0000ffff},
    Named{"darkblue", 0x0000a0ff}, Named{"lightblue", 0xadd8e6ff}, Named{"purple", 0x800080ff},
    Named{"yellow", 0xffff00ff},   Named{"lime", 0x00ff00ff},    Named{"fuchsia", 0xff00ffff},
    Named{"white", 0xffffffff},    Named{"silver", 0xc0c0c0ff},  Named{"grey", 0x808080ff},
    Named{"gray", 0x808080ff},     Named{"black", 0x000000ff},   Named{"orange", 0xffa500ff},
    Named{"brown", 0xa52a2aff},    Named{"maroon", 0x800000ff},  Named{"green", 0x008000ff},
    Named{"olive", 0x808000ff},    Named{"navy", 0x000080ff},    Named{"teal", 0x008080ff},
    Named{"aqua", 0x00ffffff},     Named{"magenta", 0xff00ffff}, Named{"clear", 0x00000000},
};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Color FromRgba(uint32_t v) {
    return Color32(static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                   static_cast<uint8_t>(v))
        .ToColor();
}

}  // namespace

std::optional<Color> TryParseHtmlColor(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() != '#') {
        std::string lower(text);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& n : kNames)
            if (n.name == lower) return FromRgba(n.rgba);
        return std::nullopt;
    }
    const std::string_view digits = text.substr(1);
    const std::size_t n = digits.size();
    // Checking the length first limits the input to 8 digits, which exactly fill the 32 bits of v.
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : digits) {
        const int h = Hex(c);
        if (h < 0) return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(h);
    }
    if (n <= 4) {
        // One digit per channel: "#f80" is "#ff8800".
        uint32_t wide = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Picks digit i from the left: for "f80", i = 0 shifts by 8 and yields f, which is
            // doubled to ff below.
            const uint32_t d = (v >> (4 * (n - 1 - i))) & 0xf;
            wide = (wide << 8) | (d << 4) | d;
        }
        v = wide;
    }
    // Forms without alpha become opaque: 0xff8800 turns into 0xff8800ff.
    if (n == 3 || n == 6) v = (v << 8) | 0xff;
    return FromRgba(v);
}

Color ParseHtmlColor(std::string_view text) {
    if (auto c = TryParseHtmlColor(text)) return *c;
    throw FormatError("\"" + std::string(text) + "\" is not a colour (\"#RRGGBB\", \"#RRGGBBAA\" or a colour name)");
}

// Channels are clamped and rounded by ToColor32 first, so values outside 0..1 are not preserved.
// Red() gives "#FF0000", or "#FF0000FF" with alpha.
std::string ToHtmlColor(Color color, bool withAlpha) {
    const Color32 c = color.ToColor32();
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    auto put = [&](uint8_t b) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xf]);
    };
    put(c.r);
    put(c.g);
    put(c.b);
    if (withAlpha) put(c.a);
    return out;
}

}  // namespace Engine
