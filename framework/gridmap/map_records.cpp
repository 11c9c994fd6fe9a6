/*
 * Tells the engine's record utility which members make up a map file, from single transforms up to
 * the whole map. Each entry pairs a name with a member pointer, and the entries stand in the order
 * the structs declare their members. A member added to a struct isn't known to the utility until
 * it is listed here as well.
 */
#include "framework/gridmap/map_records.h"

namespace Game::GridMapSystem {

// Shared by object overrides, fog areas and fog sprites, so a change here alters all three parts
// of a map file.
VELMORA_DEFINE_RECORD(TransformData, "Game.GridMapSystem.TransformData") {
    type.Field("position", &TransformData::position)
        .Field("rotation", &TransformData::rotation)
        .Field("localScale", &TransformData::localScale);
}

VELMORA_DEFINE_RECORD(OverrideData, "Game.GridMapSystem.OverrideData") {
    type.Field("path", &OverrideData::path).Field("transformData", &OverrideData::transformData);
}

VELMORA_DEFINE_RECORD(GridGroupSaveData, "Game.GridMapSystem.GridGroupSaveData") {
    type.Field("position", &GridGroupSaveData::position);
}

VELMORA_DEFINE_RECORD(BindFogData, "Game.GridMapSystem.BindFogData") {
    type.Field("path", &BindFogData::path).Field("fogIndex", &BindFogData::fogIndex);
}

// An object's type isn't among the saved members, although ObjectBase has one, so a map file can't
// set or change it.
VELMORA_DEFINE_RECORD(ObjectData, "Game.GridMapSystem.ObjectData") {
    type.Field("uniqueId", &ObjectData::uniqueId)
        .Field("assetName", &ObjectData::assetName)
        .Field("assetBundleName", &ObjectData::assetBundleName)
        .Field("mark", &ObjectData::mark)
        .Field("overrides", &ObjectData::overrides)
        .Field("id", &ObjectData::id)
        .Field("layerIndex", &ObjectData::layerIndex)
        .Field("gridGroupSaveData", &ObjectData::gridGroupSaveData)
        .Field("bindFogDatas", &ObjectData::bindFogDatas);
}

VELMORA_DEFINE_RECORD(ColliderData, "Game.GridMapSystem.ColliderData") {
    type.Field("center", &ColliderData::center).Field("size", &ColliderData::size);
}

VELMORA_DEFINE_RECORD(FogRenderData, "Game.GridMapSystem.FogRenderData") {
    type.Field("transformData", &FogRenderData::transformData)
        .Field("assetName", &FogRenderData::assetName)
        .Field("assetBundleName", &FogRenderData::assetBundleName)
        .Field("sortLayer", &FogRenderData::sortLayer)
        .Field("order", &FogRenderData::order);
}

VELMORA_DEFINE_RECORD(FogData, "Game.GridMapSystem.FogData") {
    type.Field("name", &FogData::name)
        .Field("transformData", &FogData::transformData)
        .Field("colliderDatas", &FogData::colliderDatas)
        .Field("index", &FogData::index)
        .Field("fogRenderDatas", &FogData::fogRenderDatas);
}

// The root record; the other records are reached through these two lists.
VELMORA_DEFINE_RECORD(MapData, "Game.GridMapSystem.MapData") {
    type.Field("objectDatas", &MapData::objectDatas).Field("fogDatas", &MapData::fogDatas);
}

}  // namespace Game::GridMapSystem
