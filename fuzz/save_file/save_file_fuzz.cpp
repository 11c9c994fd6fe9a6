// Any bytes as a Lua-table save file: reading either gives a value or fails with FormatError, and
// what was read writes back to text that reads as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/errors.h"
#include "framework/storage/lua_converter.h"

using namespace GameFramework::StoreableSystem;

namespace {
std::string Write(const SaveValue& value) {
    if (value.Is<std::shared_ptr<SaveTable>>() && value.Table()) return LuaConverter::Write(*value.Table());
    return LuaConverter::WriteValue(value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SaveValue value;
    try {
        value = LuaConverter::Read(text);
    } catch (const Engine::FormatError&) {
        return 0;
    }
    // One round trip settles the form (a string key that spells an integer comes back as an
    // integer key); after that, writing and reading must not change the value.
    const SaveValue once = LuaConverter::Read(Write(value));
    if (!(LuaConverter::Read(Write(once)) == once)) std::abort();
    return 0;
}
