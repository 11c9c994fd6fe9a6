// Any bytes as an input script: parsing either gives entries or fails with FormatError, and
// every entry written back as a line reads as the same line again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/input/input_script.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    InputScript script;
    try {
        script = InputScript::Parse(text, "fuzz.jsonl");
    } catch (const FormatError&) {
        return 0;
    }
    for (const auto& entry : script.Entries()) {
        const std::string line = FormatInputLine(entry.frame.value_or(0), entry.event);
        const InputScript again = InputScript::Parse(line, "again.jsonl");
        if (again.Entries().size() != 1) std::abort();
        if (FormatInputLine(*again.Entries()[0].frame, again.Entries()[0].event) != line) std::abort();
    }
    return 0;
}
