#pragma once
// A placed thing on the map: identity and configuration, the grid placement and blocking of its
// footprint (GridGroupData on the root, one more per layer child "1", "2", ...), the visual
// layer, grid-item markers while relocating, and per-object Lua callbacks for integer events.
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/lua/lua.h"
#include "engine/math/vector.h"
#include "framework/events/event_message.h"
#include "framework/gridmap/grid_group_data.h"
#include "framework/gridmap/map_records.h"
#include "framework/gridmap/object_type.h"

namespace Game::GridMapSystem {

class ObjectBase : public Engine::Behaviour, public GameFramework::EventSystem::IEventListener<int> {
    VELMORA_TYPE(ObjectBase, Engine::Behaviour)
public:
    // Builds the groups, shows the layer and, for objects placed from the map file (not
    // dynamic), blocks their cells: Resource by its layer's group, None not at all, the others
    // by the root group.
    void Init(bool isDynamic);
    bool IsInited() const noexcept { return _isInited; }

    // False and no change unless 1 <= layer <= the root's child count; else only the child
    // named by the layer's number stays active.
    bool SetLayer(int layer);
    int LayerIndex() const noexcept { return layerIndex; }
    // The fog slot of the BindFog on the active layer's child, or -1.
    int GetLayerFogIndex() const;

    void SetPosition(const Engine::Vector3Int& pos, bool bRestPos = true);
    Engine::Vector3Int GetPosition() const;
    // By whole sub-rectangles: the delta rounded toward zero to multiples of the grid size.
    void Move(int deltaX, int deltaY);
    void Move(const Engine::Vector3Int& delta) { Move(delta.x, delta.y); }

    void SetBlock(bool flag);
    bool IsBlocked() const;
    void SetBlockByLayerIndex(bool flag, int layer);
    GridGroupData* GetCurrentGridGroupDataByLayerIndex() const;
    // The layer's group for Resource objects, the root group for the others.
    GridGroupData* GetCurrentGridGroupData() const;
    GridGroupData* RootGroup() const;

    // Shows (true) or hides grid-item markers over the footprint.
    void SetLocate(bool flag);
    bool IsLocating() const noexcept { return _isLocate; }
    const Engine::Vector3Int& locatePos() const noexcept { return m_locatePos; }
    const std::vector<Engine::Ref<Engine::Transform>>& GridItems() const { return _gridItemList; }

    // Lua functions for integer events on the map router (listening to global events too).
    // A second registration of the same id is an InvalidOperationError.
    void RegisterEventListenerFunc(int _event, const Engine::LuaValue& caller, const Engine::LuaFunction& luaFunc);
    void UnRegisterEventListenerFunc(int _event);
    void onRecvEvent(const GameFramework::EventSystem::EventMessagePtr<int>& message) override;

    void Update() override;
    void OnDestroy() override;
    void CopyTo(Engine::Component& clone) const override;

    std::string uid;
    std::string assetName;
    std::string assetBundleName;
    std::string mark;
    std::vector<OverrideData> overrideDatas;
    int id = 0;
    ObjectType type = ObjectType::None;
    int layerIndex = 1;

private:
    void UpdateGridItemPos();
    GridGroupData* GroupOfLayer(int layer) const;

    std::vector<Engine::Ref<Engine::Transform>> _gridItemList;
    Engine::Vector3Int m_locatePos;
    bool _isInited = false;
    bool _isLocate = false;
    struct LuaPair {
        Engine::LuaValue caller;
        Engine::LuaFunction func;
    };
    std::map<int, LuaPair> mListenerLuaPairs;
};

}  // namespace Game::GridMapSystem
