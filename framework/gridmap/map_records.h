#pragma once
// The records of a map file (JSON by the engine's record utility, members in declaration order).
// A map file is one MapData: its objects and its fog areas.
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/records/record.h"

namespace Game::GridMapSystem {

struct TransformData {
    Engine::Vector3 position;
    Engine::Quaternion rotation = Engine::Quaternion::Identity();
    Engine::Vector3 localScale = Engine::Vector3::One();
    VELMORA_RECORD_TYPE(TransformData)
};

// A child's local transform, by its path under the object's root ("a/b").
struct OverrideData {
    std::string path;
    TransformData transformData;
    VELMORA_RECORD_TYPE(OverrideData)
};

struct GridGroupSaveData {
    Engine::Vector3Int position;  // grid position of the root group's minimum corner
    VELMORA_RECORD_TYPE(GridGroupSaveData)
};

struct BindFogData {
    std::string path;
    int fogIndex = -1;
    VELMORA_RECORD_TYPE(BindFogData)
};

struct ObjectData {
    std::string uniqueId;
    std::string assetName;
    std::string assetBundleName;
    std::string mark;
    std::vector<OverrideData> overrides;
    int id = -1;  // 0 or -1: the template's id
    int layerIndex = 0;
    GridGroupSaveData gridGroupSaveData;
    std::vector<BindFogData> bindFogDatas;
    VELMORA_RECORD_TYPE(ObjectData)
};

struct ColliderData {
    Engine::Vector3 center;
    Engine::Vector3 size;
    VELMORA_RECORD_TYPE(ColliderData)
};

struct FogRenderData {
    TransformData transformData;  // world placement of the sprite
    std::string assetName;
    std::string assetBundleName;
    int sortLayer = 0;
    int order = 0;
    VELMORA_RECORD_TYPE(FogRenderData)
};

// An empty name is an empty slot (a removed fog): the later slots keep their indices.
struct FogData {
    std::string name;
    TransformData transformData;  // world placement of the fog area
    std::vector<ColliderData> colliderDatas;
    int index = 0;
    std::vector<FogRenderData> fogRenderDatas;
    VELMORA_RECORD_TYPE(FogData)
};

struct MapData {
    std::vector<ObjectData> objectDatas;
    std::vector<FogData> fogDatas;
    VELMORA_RECORD_TYPE(MapData)
};

}  // namespace Game::GridMapSystem
