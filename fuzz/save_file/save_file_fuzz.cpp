// Any bytes as a Lua-table save file: reading either gives a value or fails with FormatError, and
// what was read writes back to text that reads as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/errors.h"
#include "framework/storage/lua_converter.h"

using namespace GameFramework::StoreableSystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SaveValue value;
    try {
        value = LuaConverter::Read(text);
    } catch (const Engine::FormatError&) {
        return 0;
    }
    const std::string written = value.Is<std::shared_ptr<SaveTable>>() && value.Table()
                                    ? LuaConverter::Write(*value.Table())
                                    : LuaConverter::WriteValue(value);
    if (!(LuaConverter::Read(written) == value)) std::abort();
    return 0;
}
