// Any bytes as a record file of the map's shape (nested records, lists, float and integer
// vectors, rotations): reading either gives a record or fails with FormatError, and what was read
// writes back to text that reads to the same record and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/records/record_json.h"

namespace Fuzz {

using namespace Engine;

struct TransformData {
    Vector3 position;
    Quaternion rotation;
    Vector3 localScale = Vector3::One();
    VELMORA_RECORD_TYPE(TransformData)
};
VELMORA_DEFINE_RECORD(TransformData, "Fuzz.TransformData") {
    type.Field("position", &TransformData::position)
        .Field("rotation", &TransformData::rotation)
        .Field("localScale", &TransformData::localScale);
}

struct OverrideData {
    std::string path;
    TransformData transformData;
    VELMORA_RECORD_TYPE(OverrideData)
};
VELMORA_DEFINE_RECORD(OverrideData, "Fuzz.OverrideData") {
    type.Field("path", &OverrideData::path).Field("transformData", &OverrideData::transformData);
}

struct ObjectData {
    std::string uniqueId;
    std::vector<OverrideData> overrides;
    int id = -1;
    Vector3Int position;
    std::vector<bool> flags;
    uint8_t small = 0;
    double precise = 0;
    VELMORA_RECORD_TYPE(ObjectData)
};
VELMORA_DEFINE_RECORD(ObjectData, "Fuzz.ObjectData") {
    type.Field("uniqueId", &ObjectData::uniqueId)
        .Field("overrides", &ObjectData::overrides)
        .Field("id", &ObjectData::id)
        .Field("position", &ObjectData::position)
        .Field("flags", &ObjectData::flags)
        .Field("small", &ObjectData::small)
        .Field("precise", &ObjectData::precise);
}

struct MapData {
    std::vector<ObjectData> objectDatas;
    std::vector<std::vector<Vector2Int>> cells;
    VELMORA_RECORD_TYPE(MapData)
};
VELMORA_DEFINE_RECORD(MapData, "Fuzz.MapData") {
    type.Field("objectDatas", &MapData::objectDatas).Field("cells", &MapData::cells);
}

}  // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Fuzz::MapData map;
    try {
        map = Engine::Records::FromJson<Fuzz::MapData>(text);
    } catch (const Engine::FormatError&) {
        return 0;
    }
    // Whatever reads writes (its numbers are finite, its texts UTF-8), and writing is stable.
    const std::string once = Engine::Records::ToJson(map);
    const std::string twice = Engine::Records::ToJson(Engine::Records::FromJson<Fuzz::MapData>(once));
    if (once != twice) std::abort();
    return 0;
}
