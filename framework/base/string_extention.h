#pragma once
// String and character conversions.
#include <string>
#include <string_view>
#include <vector>

namespace GameFramework::Base {

namespace StringExtention {

inline bool IsNullOrEmpty(const std::string* str) { return str == nullptr || str->empty(); }
inline bool IsNullOrEmpty(const char* str) { return str == nullptr || *str == '\0'; }
inline bool IsNullOrEmpty(std::string_view str) { return str.empty(); }

// A single-character separator (one code point) splits plainly on it, keeping empty pieces.
// Any other separator is a regular expression: text between matches, plus the text of each
// capturing group of a match, in order; an empty match splits between characters.
// An invalid pattern is an ArgumentError.
std::vector<std::string> SplitByString(std::string_view str, std::string_view splitStr);

// Composite formatting: "{0}", "{1,-8}" (a width, negative pads on the right) are replaced by the
// arguments, "{{" and "}}" stand for braces; a format part ("{0:F2}") is accepted and ignored,
// the arguments being texts already. A malformed item or an index past the arguments is a
// FormatError.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);

}  // namespace StringExtention

namespace CharExtention {

constexpr bool IsASCIINumber(char32_t c) { return c >= U'0' && c <= U'9'; }
// No range check: '7' gives 7, 'A' gives 17.
constexpr int ToInt(char32_t c) { return static_cast<int>(c) - '0'; }

}  // namespace CharExtention

}  // namespace GameFramework::Base
