#pragma once
// The first byte of a 206 answer, from its "Content-Range: bytes N-M/T" header line.
#include <cstdint>
#include <string_view>

namespace Engine {

// N of "Content-Range: bytes N-M/T" (name in any case), or -1 when the line is not of that form.
std::int64_t ContentRangeStart(std::string_view headerLine);

}  // namespace Engine
