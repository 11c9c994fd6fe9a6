#pragma once
// Scalar conversions of configuration values, invariant culture: a fractional number read as an
// integer takes the nearest integer (ties to even), text that spells a number converts, and a
// value that does not convert or an integer outside the 32-bit range is an error. Internal.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

namespace GameFramework::ConfigureSystem::detail {

// `what` names the value in error messages (a member name, "element 3", ...).
int32_t ToInt32(simdjson::dom::element value, std::string_view what);
float ToFloat(simdjson::dom::element value, std::string_view what);
bool ToBool(simdjson::dom::element value, std::string_view what);
// nullopt for JSON null. Text produced by conversion (a number read as a string) is kept in arena.
std::optional<std::string_view> ToText(simdjson::dom::element value, std::string_view what,
                                       std::deque<std::string>& arena);

// Nearest integer, ties to even; ArgumentOutOfRangeError outside the 32-bit range.
int32_t RoundToInt32(double value, std::string_view what);
int32_t CheckedInt32(int64_t value, std::string_view what);
// Decimal integer text (optional sign, surrounding blanks), range-checked; FormatError otherwise.
int32_t ParseInt32(std::string_view text, std::string_view what);
// Shortest text that reads back as the same double.
std::string NumberText(double value);

}  // namespace GameFramework::ConfigureSystem::detail
