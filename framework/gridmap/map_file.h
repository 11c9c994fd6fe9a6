#pragma once
// The map file: one MapData as JSON (records by the engine's record utility), and the object
// entries a loader could not build, which go back into the file as they came.
#include <string>
#include <string_view>
#include <vector>

#include "engine/records/record_json.h"
#include "framework/gridmap/map_records.h"

namespace Game::GridMapSystem {

struct MapFile {
    // FormatError for text that is not JSON ("not JSON: ...") or a member of the wrong type (named
    // by its path, "MapData.objectDatas[3].id: ..."). rawObjects, when given, gets the file's
    // object entries as they stand, one per record.
    static MapData Parse(std::string_view text, std::vector<Engine::RecordJson>* rawObjects = nullptr);
    // Compact JSON: the records, then the kept entries after the objects.
    static std::string Write(const MapData& data, const std::vector<Engine::RecordJson>& keptObjects = {});
};

}  // namespace Game::GridMapSystem
