#pragma once
// The save-file form of a Lua table: a JSON object with "_array" (the values at 1..length, only
// when the length is above 0) then "_hashmap" (every other string or integer key; integer keys as
// their decimal text). Compact, UTF-8 without byte-order mark.
#include <string>
#include <string_view>

#include "framework/storage/save_table.h"

namespace GameFramework::StoreableSystem {

class LuaConverter {
public:
    static constexpr const char* _arrayTitle = "_array";
    static constexpr const char* _hashMapTitle = "_hashmap";
    // Deeper nesting is refused when reading (the Lua side could not build it either).
    static constexpr int kMaxDepth = 200;

    // FormatError for what the format cannot hold (a table that contains itself, a non-finite
    // number, a string that is not UTF-8), before anything is written.
    static std::string Write(const SaveTable& table);
    static std::string WriteValue(const SaveValue& value);

    // The value the text holds: a table for a JSON object (or array), else the plain value.
    // FormatError for text that is not JSON or nests too deep.
    static SaveValue Read(std::string_view text);
};

}  // namespace GameFramework::StoreableSystem
