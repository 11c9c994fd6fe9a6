/*
 * Turns parsed JSON scalars into the 32-bit integer, float, boolean or text that a member asks
 * for. Each element converter switches on the value's actual type, so a boolean or a string that
 * spells a number can also supply an integer or a float, while arrays and objects end in
 * CannotConvert. ToInt32Slow and ToFloatSlow take what the inline fast paths in the header pass
 * on, and share ParseNumber for strings. A JSON null is an error too, except in ToText, where it
 * means no text.
 */
#include "framework/config/cfg_convert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/errors.h"
#include "framework/config/cfg_document.h"

namespace GameFramework::ConfigureSystem::detail {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string Describe(element value) {
    switch (value.type()) {
    case element_type::ARRAY: return "an array";
    case element_type::OBJECT: return "an object";
    case element_type::NULL_VALUE: return "null";
    case element_type::STRING: {
        std::string_view s = detail::As<std::string_view>(value);
        if (s.size() > 40) return "\"" + std::string(s.substr(0, 40)) + "...\"";
        return "\"" + std::string(s) + "\"";
    }
    default: return simdjson::minify(value);
    }
}

[[noreturn]] void CannotConvert(element value, const char* type, std::string_view what) {
    throw Engine::FormatError("Cannot convert " + Describe(value) + " to " + type + " for " + std::string(what));
}

std::string_view Trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// isInteger tells which of the two values is meaningful. Integers stay in 64 bits rather than pass
// through double, which holds every integer exactly only up to 2^53.
struct Number {
    bool isInteger;
    int64_t integer;
    double real;
};

// Text that spells a number: optional sign, decimal digits, optional fraction and exponent.
std::optional<Number> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const char* end = text.data() + text.size();
    int64_t integer = 0;
    // An integer that uses up the whole text wins. "2.5" stops at the point, "1e3" stops at the e
    // and a 20-digit number overflows, so these go on to the double parse below.
    auto [p, ec] = std::from_chars(text.data(), end, integer);
    if (ec == std::errc() && p == end) return Number{true, integer, 0};
    double real = 0;
    auto [q, ec2] = std::from_chars(text.data(), end, real, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which are not numbers here, hence the finite test.
    if (ec2 != std::errc() || q != end || !std::isfinite(real)) return std::nullopt;
    return Number{false, 0, real};
}

// b must be in lower-case letters: setting bit 0x20 folds only a, so 'T' (0x54) becomes 't'
// (0x74), and an upper-case b would never match.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != b[i]) return false;
    return true;
}

}  // namespace

int32_t CheckedInt32(int64_t value, std::string_view what) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw Engine::ArgumentOutOfRangeError("Value " + std::to_string(value) + " is outside the range of Int32 for " +
                                              std::string(what));
    return static_cast<int32_t>(value);
}

int32_t RoundToInt32(double value, std::string_view what) {
    const double rounded = std::nearbyint(value);  // the default rounding mode: nearest, ties to even
    // The range is tested after rounding, so 2147483647.4 still fits and 2147483647.5 does not.
    // The negated form also turns NaN away, as the cast below is undefined for a value int32_t
    // cannot hold.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw Engine::ArgumentOutOfRangeError("Value " + NumberText(value) + " is outside the range of Int32 for " +
                                              std::string(what));
    return static_cast<int32_t>(rounded);
}

// Stricter than ParseNumber: the digits must run to the end of the trimmed text, so " 42 " gives
// 42 while "42.0" or blank text is a FormatError.
int32_t ParseInt32(std::string_view text, std::string_view what) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int64_t value = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || p != t.data() + t.size()) {
        if (ec == std::errc::result_out_of_range)
            throw Engine::ArgumentOutOfRangeError("Value " + std::string(t) + " is outside the range of Int32 for " +
                                                  std::string(what));
        throw Engine::FormatError("\"" + std::string(text) + "\" is not a decimal integer for " + std::string(what));
    }
    return CheckedInt32(value, what);
}

std::string NumberText(double value) {
    char buffer[64];
    auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? p : buffer);
}

int32_t ToInt32Slow(element value, std::string_view what) {
    switch (value.type()) {
    case element_type::INT64: return CheckedInt32(detail::As<int64_t>(value), what);
    // simdjson reports UINT64 only for integers above the int64_t maximum, so none of them can fit
    // in 32 bits.
    case element_type::UINT64:
        throw Engine::ArgumentOutOfRangeError("Value " + std::to_string(detail::As<uint64_t>(value)) +
                                              " is outside the range of Int32 for " + std::string(what));
    case element_type::DOUBLE: return RoundToInt32(detail::As<double>(value), what);
    case element_type::BOOL: return detail::As<bool>(value) ? 1 : 0;
    case element_type::STRING: {
        // Text follows the same rules as numbers: "7" is range-checked as it is, and "7.5" is
        // rounded to 8.
        auto number = ParseNumber(detail::As<std::string_view>(value));
        if (!number) CannotConvert(value, "Int32", what);
        return number->isInteger ? CheckedInt32(number->integer, what) : RoundToInt32(number->real, what);
    }
    default: CannotConvert(value, "Int32", what);
    }
}

float ToFloatSlow(element value, std::string_view what) {
    double d = 0;
    switch (value.type()) {
    case element_type::INT64: d = static_cast<double>(detail::As<int64_t>(value)); break;
    case element_type::UINT64: d = static_cast<double>(detail::As<uint64_t>(value)); break;
    case element_type::DOUBLE: d = detail::As<double>(value); break;
    case element_type::BOOL: d = detail::As<bool>(value) ? 1 : 0; break;
    case element_type::STRING: {
        auto number = ParseNumber(detail::As<std::string_view>(value));
        if (!number) CannotConvert(value, "Single", what);
        d = number->isInteger ? static_cast<double>(number->integer) : number->real;
        break;
    }
    default: CannotConvert(value, "Single", what);
    }
    // Tested while still a double, because casting a value beyond float's range is undefined. Lost
    // precision raises no error: 16777217 becomes 16777216.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw Engine::ArgumentOutOfRangeError("Value " + NumberText(d) + " is outside the range of Single for " +
                                              std::string(what));
    return static_cast<float>(d);
}

bool ToBool(element value, std::string_view what) {
    switch (value.type()) {
    case element_type::BOOL: return detail::As<bool>(value);
    case element_type::INT64: return detail::As<int64_t>(value) != 0;
    case element_type::UINT64: return true;
    case element_type::DOUBLE: return detail::As<double>(value) != 0;
    // Only the two words are accepted, blanks and case aside: the text "1" is an error although
    // the number 1 is true.
    case element_type::STRING: {
        std::string_view s = Trim(detail::As<std::string_view>(value));
        if (EqualsIgnoreCase(s, "true")) return true;
        if (EqualsIgnoreCase(s, "false")) return false;
        CannotConvert(value, "Boolean", what);
    }
    default: CannotConvert(value, "Boolean", what);
    }
}

std::optional<std::string_view> ToText(element value, std::string_view what, CfgArena& arena) {
    switch (value.type()) {
    // Nothing is copied: the view points into the parsed document and lasts only as long as that
    // does.
    case element_type::STRING: return detail::As<std::string_view>(value);
    case element_type::NULL_VALUE: return std::nullopt;
    // The string made by to_string dies with this statement, so its characters must be in the
    // arena before a view of them is returned.
    case element_type::INT64: return arena.Copy(std::to_string(detail::As<int64_t>(value)));
    case element_type::UINT64: return arena.Copy(std::to_string(detail::As<uint64_t>(value)));
    case element_type::DOUBLE: return arena.Copy(NumberText(detail::As<double>(value)));
    case element_type::BOOL: return arena.Copy(detail::As<bool>(value) ? "true" : "false");
    default: CannotConvert(value, "String", what);
    }
}

}  // namespace GameFramework::ConfigureSystem::detail
