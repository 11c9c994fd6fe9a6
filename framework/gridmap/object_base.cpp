/*
 * Gives a map object its place on the grid, its visible layer, its cell markers and its script
 * event listeners. Cell work is passed to a GridGroupData, either the root's or the one on a child
 * named after the layer number. Init prepares the groups, then picks the layer, then blocks cells;
 * Update moves markers only after that and while SetLocate(true) holds. Events come from the
 * manager's router into onRecvEvent, which calls the stored Lua function.
 */
#include "framework/gridmap/object_base.h"

#include <string>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "framework/gridmap/bind_fog.h"
#include "framework/gridmap/grid_map_manager.h"

namespace Game::GridMapSystem {

using Engine::Vector3Int;

VELMORA_DEFINE_TYPE(BindFog, "Game.GridMapSystem.BindFog") { type.Field("fogIndex", &BindFog::fogIndex); }

VELMORA_DEFINE_TYPE(ObjectBase, "Game.GridMapSystem.ObjectBase") {
    type.Field("uid", &ObjectBase::uid)
        .Field("assetName", &ObjectBase::assetName)
        .Field("assetBundleName", &ObjectBase::assetBundleName)
        .Field("mark", &ObjectBase::mark)
        .Field("id", &ObjectBase::id)
        .Field("type", &ObjectBase::type)
        .Field("layerIndex", &ObjectBase::layerIndex);
}

// The clone must be an ObjectBase, or the cast is invalid. Markers and listeners aren't copied
// here.
void ObjectBase::CopyTo(Engine::Component& clone) const {
    Engine::Behaviour::CopyTo(clone);
    auto& c = static_cast<ObjectBase&>(clone);
    c.overrideDatas = overrideDatas;  // a record list: not a registry field
}

GridGroupData* ObjectBase::RootGroup() const { return GetSceneObject()->GetComponent<GridGroupData>(); }

GridGroupData* ObjectBase::GroupOfLayer(int layer) const {
    Engine::Transform* child = GetTransform()->Find(std::to_string(layer));
    return child ? child->GetSceneObject()->GetComponent<GridGroupData>() : nullptr;
}

void ObjectBase::Init(bool isDynamic) {
    GridGroupData* rootGroup = RootGroup();
    if (rootGroup) rootGroup->Init();
    // The child search can return the root's own group too; the check keeps it from being
    // initialised twice. Inactive children are included because the hidden layers need their
    // groups ready as well.
    for (GridGroupData* g : GetSceneObject()->GetComponentsInChildren<GridGroupData>(true))
        if (g != rootGroup) g->Init();
    SetLayer(layerIndex);
    // Objects that aren't dynamic take their cells at once. A Resource blocks those of its current
    // layer, other types those of the root group, and None blocks nothing.
    if (!isDynamic) {
        if (type == ObjectType::Resource) SetBlockByLayerIndex(true, layerIndex);
        else if (type != ObjectType::None && rootGroup) rootGroup->SetBlock(true);
    }
    _isInited = true;
}

bool ObjectBase::SetLayer(int layer) {
    Engine::Transform* t = GetTransform();
    // Layers count from 1: with three children, 1 to 3 are accepted, while 0 and 4 return false
    // and change nothing.
    if (layer <= 0 || layer > t->ChildCount()) return false;
    layerIndex = layer;
    const std::string name = std::to_string(layer);
    for (int i = 0; i < t->ChildCount(); ++i) {
        Engine::SceneObject* child = t->GetChild(i)->GetSceneObject();
        // Matched by name, so the order of the children doesn't matter; every child with another
        // name is switched off.
        child->SetActive(child->GetName() == name);
    }
    return true;
}

int ObjectBase::GetLayerFogIndex() const {
    Engine::Transform* child = GetTransform()->Find(std::to_string(layerIndex));
    if (!child) return -1;
    auto* bind = child->GetSceneObject()->GetComponent<BindFog>();
    return bind ? bind->fogIndex : -1;
}

void ObjectBase::SetPosition(const Vector3Int& pos, bool bRestPos) {
    GridGroupData* g = RootGroup();
    if (!g) return;
    // The group moves by a difference: from (3, 4, 0) to (5, 4, 0) it is passed (2, 0, 0).
    g->Move(pos - g->position, bRestPos);
}

Vector3Int ObjectBase::GetPosition() const {
    GridGroupData* g = RootGroup();
    return g ? g->position : Vector3Int{};
}

void ObjectBase::Move(int deltaX, int deltaY) {
    GridGroupData* g = RootGroup();
    if (!g) return;
    const int sx = g->gridSize.x == 0 ? 1 : g->gridSize.x, sy = g->gridSize.y == 0 ? 1 : g->gridSize.y;
    // Integer division cuts the step to whole object sizes, toward zero: with size 2, a delta of 5
    // moves 4, -5 moves -4 and 1 moves nothing. A size of 0 counts as 1 to avoid dividing by zero.
    g->Move(sx * (deltaX / sx), sy * (deltaY / sy), true);
}

void ObjectBase::SetBlock(bool flag) {
    if (GridGroupData* g = RootGroup()) g->SetBlock(flag);
}

bool ObjectBase::IsBlocked() const {
    GridGroupData* g = RootGroup();
    return g && g->IsBlocked();
}

void ObjectBase::SetBlockByLayerIndex(bool flag, int layer) {
    if (GridGroupData* g = GroupOfLayer(layer)) g->SetBlock(flag);
}

GridGroupData* ObjectBase::GetCurrentGridGroupDataByLayerIndex() const { return GroupOfLayer(layerIndex); }

GridGroupData* ObjectBase::GetCurrentGridGroupData() const {
    return type == ObjectType::Resource ? GetCurrentGridGroupDataByLayerIndex() : RootGroup();
}

// Switching on notes the position and tops the list up to one marker per cell, so a repeated call
// adds no duplicates. Switching off returns the markers to the manager.
void ObjectBase::SetLocate(bool flag) {
    GridGroupData* g = RootGroup();
    const std::size_t want = g ? g->gridDatas().size() : 0;
    if (flag) {
        m_locatePos = GetPosition();
        while (_gridItemList.size() < want) _gridItemList.emplace_back(GridMapManager::Instance().CreateGridItem(type));
    } else {
        for (auto& item : _gridItemList)
            if (Engine::Transform* t = item.Get()) GridMapManager::Instance().RecoverGridItem(t);
        _gridItemList.clear();
    }
    _isLocate = flag;
}

void ObjectBase::UpdateGridItemPos() {
    GridGroupData* g = RootGroup();
    if (!g) return;
    const auto& datas = g->gridDatas();
    for (std::size_t i = 0; i < _gridItemList.size() && i < datas.size(); ++i) {
        Engine::Transform* marker = _gridItemList[i].Get();
        if (!marker) continue;  // types without markers leave empty entries
        marker->SetPosition(datas[i].GetWorldPosition());
        const bool blocked = datas[i].IsBlocked();
        if (Engine::Transform* canMove = marker->Find("canmove")) canMove->GetSceneObject()->SetActive(!blocked);
        if (Engine::Transform* block = marker->Find("block")) block->GetSceneObject()->SetActive(blocked);
    }
}

void ObjectBase::Update() {
    if (_isInited && _isLocate) UpdateGridItemPos();
}

void ObjectBase::RegisterEventListenerFunc(int _event, const Engine::LuaValue& caller, const Engine::LuaFunction& luaFunc) {
    // One listener per event id. Both checks come before anything is stored, so a refused call
    // leaves no pair behind.
    if (mListenerLuaPairs.count(_event))
        throw Engine::InvalidOperationError("An item with the same key has already been added. Key: " + std::to_string(_event));
    auto* router = GridMapManager::Instance().mUIEventRouter();
    if (!router) throw Engine::InvalidOperationError("the map event router exists only after GridMapManager.Init");
    router->RegisterListener(_event, this, true);
    mListenerLuaPairs.emplace(_event, LuaPair{caller, luaFunc});
}

void ObjectBase::UnRegisterEventListenerFunc(int _event) {
    if (mListenerLuaPairs.erase(_event) == 0) return;
    if (auto* router = GridMapManager::Instance().mUIEventRouter()) router->UnRegisiterListener(_event, this);
}

void ObjectBase::onRecvEvent(const GameFramework::EventSystem::EventMessagePtr<int>& message) {
    auto it = mListenerLuaPairs.find(message->EventType());
    if (it == mListenerLuaPairs.end()) return;
    // Unregistering erases the map entry, so calling through the iterator could destroy the
    // function while it runs.
    const LuaPair pair = it->second;  // the function may unregister itself
    const std::any& payload = message->eventContent();
    const int64_t sender = message->SenderId();
    // A string or a Lua value is handed on as it is; any other payload reaches the script as nil.
    // The sender id comes last.
    if (const auto* text = std::any_cast<std::string>(&payload)) pair.func.Invoke<void>(pair.caller, *text, sender);
    else if (const auto* v = std::any_cast<Engine::LuaValue>(&payload)) pair.func.Invoke<void>(pair.caller, *v, sender);
    else pair.func.Invoke<void>(pair.caller, Engine::LuaValue(), sender);
}

void ObjectBase::OnDestroy() {
    if (_isLocate) SetLocate(false);
    if (!mListenerLuaPairs.empty()) {
        mListenerLuaPairs.clear();
        // The manager may already be gone at shutdown, so it is asked for only if it exists. One
        // call then drops this object from all its events.
        if (GridMapManager::HasInstance())
            if (auto* router = GridMapManager::Instance().mUIEventRouter()) router->RemoveListenerAllEvent(this);
    }
}

}  // namespace Game::GridMapSystem
