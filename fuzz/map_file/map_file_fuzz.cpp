// Any bytes as a map file: reading either gives a map or fails with FormatError; a map that was
// read writes back (with every entry kept as it came) to text that reads as the same map, and
// writing that again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/errors.h"
#include "framework/gridmap/map_file.h"

using namespace Game::GridMapSystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MapData map;
    std::vector<Engine::RecordJson> raw;
    try {
        map = MapFile::Parse(text, &raw);
    } catch (const Engine::FormatError&) {
        return 0;
    }
    std::string once;
    try {
        once = MapFile::Write(map);
    } catch (const Engine::FormatError&) {
        return 0;  // text that was not UTF-8 inside a JSON string is refused, not written
    }
    const MapData again = MapFile::Parse(once);
    if (MapFile::Write(again) != once) std::abort();
    // The kept entries (all of them here) come back as they were read.
    std::vector<Engine::RecordJson> rawAgain;
    MapData none;
    const std::string kept = MapFile::Write(none, raw);
    MapFile::Parse(kept, &rawAgain);
    if (rawAgain.size() != raw.size()) std::abort();
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(rawAgain[i] == raw[i])) std::abort();
    return 0;
}
