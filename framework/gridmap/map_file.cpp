/*
 * Converts between map records and JSON text, turning the JSON library's parse and dump exceptions
 * into FormatError so that callers handle a single error family.
 */
#include "framework/gridmap/map_file.h"

#include "engine/core/errors.h"

namespace Game::GridMapSystem {

using Engine::RecordJson;

MapData MapFile::Parse(std::string_view text, std::vector<RecordJson>* rawObjects) {
    RecordJson tree;
    try {
        tree = RecordJson::parse(text);
    } catch (const RecordJson::exception& e) {
        throw Engine::FormatError(std::string("not JSON: ") + e.what());
    }
    MapData data;
    Engine::Records::FromTree(MapData::StaticType(), &data, tree);
    if (rawObjects) {
        rawObjects->clear();
        if (auto it = tree.find("objectDatas"); it != tree.end() && it->is_array()) *rawObjects = it->get<std::vector<RecordJson>>();
        // Pads with empty objects or cuts, so that rawObjects[i] exists for each record i, as the
        // loader's indexing requires.
        rawObjects->resize(data.objectDatas.size(), RecordJson::object());
    }
    return data;
}

std::string MapFile::Write(const MapData& data, const std::vector<RecordJson>& keptObjects) {
    RecordJson tree = Engine::Records::ToTree(MapData::StaticType(), &data);
    // Appended to the tree, not to data, which stays unchanged.
    for (const RecordJson& kept : keptObjects) tree["objectDatas"].push_back(kept);
    try {
        return tree.dump();
    } catch (const RecordJson::exception& e) {
        throw Engine::FormatError(std::string("MapData: a map can only hold UTF-8 text: ") + e.what());
    }
}

}  // namespace Game::GridMapSystem
