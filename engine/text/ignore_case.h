#pragma once
// Case-insensitive comparison of names (package entry paths, file patterns), independent of the
// locale: UTF-8 text is compared code point by code point after the simple upper-case mapping of
// the Unicode character data, so "É" and "é" are equal and "ß" stays itself.
#include <string_view>

namespace Engine::Text {

// The simple (one-to-one) upper-case mapping; c itself when it has none.
char32_t SimpleUpperCase(char32_t c);

// Ordinal order of the upper-cased code points: < 0, 0 or > 0. A total order, consistent with
// EqualsIgnoreCase, for sorting and binary search.
int CompareIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// A file-name pattern: "*" matches any run of characters, "?" exactly one character (code
// point), anything else itself ignoring case.
bool WildcardMatchIgnoreCase(std::string_view pattern, std::string_view name);

}  // namespace Engine::Text
