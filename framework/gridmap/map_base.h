#pragma once
// A map: the component on the scene object that carries the grid layout. Its Init sets the
// cell grid up from its size and position, blocks cells from the tile layers on its children
// (in child order), fills the map from its JSON file (the player's saved copy, else the packaged
// file in bundle "gridmap"), and indexes the objects in 10 x 10-cell buckets for the
// nearest-object query. SaveToJson writes the map back through the save data's atomic path.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/math/vector.h"
#include "engine/records/record_json.h"
#include "framework/gridmap/map_records.h"

namespace Engine {
class Transform;
}

namespace Game::GridMapSystem {

class Fog;
class ObjectBase;

class MapBase : public Engine::Behaviour {
    VELMORA_TYPE(MapBase, Engine::Behaviour)
public:
    static constexpr const char* kObjectRoot = "Objects";
    static constexpr const char* kFogRoot = "Fogs";
    static constexpr const char* kMapBundle = "gridmap";
    static constexpr int nDefaultLength = 10;
    static constexpr int nLengthPercent = 100;

    // Object id -> objects, in add order.
    using Bucket = std::map<int, std::vector<Engine::Ref<ObjectBase>>>;

    // Resumable: grid, tile blocking, LoadFromJson(fileName), then (next frame) the camera.
    Engine::Routine Init(std::string fileName);
    Engine::Routine LoadFromJson(std::string fileName);
    // Marks the grid as not initialised; objects and fogs stay.
    void Dispose();
    // Rebuilds the object list and writes the map under `key`. Refused (logged) while the last
    // load failed, so a damaged file never replaces the player's copy.
    void SaveToJson(bool isAsync);
    // The map as SaveToJson writes it.
    std::string ToJsonText();

    const std::string& key() const noexcept { return m_key; }
    bool IsLoaded() const noexcept { return m_loaded; }
    // Whether the last load read the player's saved copy (else the packaged file).
    bool LoadedFromSave() const noexcept { return m_fromSave; }
    // The last load failed (the map stays empty and is not saved).
    bool LoadFailed() const noexcept { return m_loadFailed; }
    const MapData& mapData() const noexcept { return m_mapData; }

    // A new object from its template under the map, initialised as dynamic (blocks nothing);
    // with isSetScreenCenter placed where it fits near the screen centre. Not yet in the map.
    ObjectBase* CreateObject(const std::string& assetName, const std::string& assetBundleName, bool isSetScreenCenter);
    void AddObject(ObjectBase* obj);
    void AddObjectToDic(ObjectBase* obj);
    // The bucket key of the object's centre cell; logs "{0} 缺少组件GridGroupData" and rethrows
    // when the object has no group.
    int GetObjectDistanceKey(ObjectBase* obj, int& xIndex, int& yIndex) const;
    static int GetObjectDistanceKeyByGirdPos(const Engine::Vector3Int& gridPos, int& xIndex, int& yIndex);
    std::vector<ObjectBase*> GetObjects() const;
    void RemoveObject(ObjectBase* obj);
    void RemoveObjectForDic(ObjectBase* obj);
    // One slot per fog entry of the file; null for an empty or removed one.
    std::vector<Fog*> GetFogs() const;
    void RemoveFog(int index);

    // The cell index near the screen centre where the object's footprint fits.
    int GetSuitPosToConfirmObj(ObjectBase* obj);
    // The nearest object whose id is in the list (and whose mark matches, when given) to the
    // screen centre, ring by ring of buckets; null when none.
    ObjectBase* GetNearObjOnMidScreen(const std::vector<int>& taTargetList, const std::string& mark) const;
    // The same around a given grid position (the screen centre's, for the call above).
    ObjectBase* GetNearObjAround(const Engine::Vector3Int& centerGridPos, const std::vector<int>& taTargetList,
                                 const std::string& mark) const;

    const std::unordered_map<int, Bucket>& dicObjBaseMap() const noexcept { return m_dicObjBaseMap; }
    // The child's path under parent ("a/b"), or empty when it is not under it.
    static std::string getRelativePath(const Engine::Transform* parent, const Engine::Transform* child);

    // The top-down camera component found on the main camera after loading, or null.
    Engine::Component* mapCamera() const;

    int width = 0;
    int height = 0;

private:
    void ApplyTileBlocking();
    Engine::Transform* ResetRoot(const char* name);
    // Parses the file's text; false (logged, map empty) when it is not a map.
    bool ParseMap(const std::string& fileName, const std::string& text);
    void BuildFog(const FogData& data);
    ObjectData SaveObject(ObjectBase* obj) const;

    std::string m_key;
    MapData m_mapData;
    std::vector<Engine::Ref<ObjectBase>> _objList;
    std::vector<Engine::Ref<Fog>> _fogList;
    std::unordered_map<int, Bucket> m_dicObjBaseMap;
    // Object entries that could not be built (unknown template or bundle): written back as
    // they were read, after the live objects.
    std::vector<Engine::RecordJson> m_keptObjects;
    std::vector<Engine::RecordJson> m_rawObjects;
    Engine::Ref<Engine::Component> _mapCamera;
    bool m_loaded = false;
    bool m_loadFailed = false;
    bool m_fromSave = false;
};

}  // namespace Game::GridMapSystem
