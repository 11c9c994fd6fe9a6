#pragma once
// Scalar conversions of configuration values, invariant culture: a fractional number read as an
// integer takes the nearest integer (ties to even), text that spells a number converts, and a
// value that does not convert or an integer outside the 32-bit range is an error. Internal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

namespace GameFramework::ConfigureSystem::detail {

class CfgArena;

// `what` names the value in error messages (a member name, "an array element", ...).
int32_t ToInt32Slow(simdjson::dom::element value, std::string_view what);
float ToFloatSlow(simdjson::dom::element value, std::string_view what);

// The common cases inline: a number that already fits.
inline int32_t ToInt32(simdjson::dom::element value, std::string_view what) {
    int64_t integer;
    if (value.type() == simdjson::dom::element_type::INT64 && value.get(integer) == simdjson::SUCCESS &&
        integer >= INT32_MIN && integer <= INT32_MAX)
        return static_cast<int32_t>(integer);
    return ToInt32Slow(value, what);
}
inline float ToFloat(simdjson::dom::element value, std::string_view what) {
    double real;
    if (value.type() == simdjson::dom::element_type::DOUBLE && value.get(real) == simdjson::SUCCESS &&
        real >= -3.4028234663852886e38 && real <= 3.4028234663852886e38)
        return static_cast<float>(real);
    return ToFloatSlow(value, what);
}
bool ToBool(simdjson::dom::element value, std::string_view what);
// nullopt for JSON null. Text produced by conversion (a number read as a string) is kept in arena.
std::optional<std::string_view> ToText(simdjson::dom::element value, std::string_view what,
                                       CfgArena& arena);

// Nearest integer, ties to even; ArgumentOutOfRangeError outside the 32-bit range.
int32_t RoundToInt32(double value, std::string_view what);
int32_t CheckedInt32(int64_t value, std::string_view what);
// Decimal integer text (optional sign, surrounding blanks), range-checked; FormatError otherwise.
int32_t ParseInt32(std::string_view text, std::string_view what);
// Shortest text that reads back as the same double.
std::string NumberText(double value);

}  // namespace GameFramework::ConfigureSystem::detail
