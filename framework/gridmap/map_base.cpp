/*
 * Loads a map over several frames, keeps its live objects and fogs, answers placement and
 * nearest-object queries, and writes the map back as JSON. Init prepares the shared CellHandler
 * grid first, since tile blocking writes into it, and then runs LoadFromJson. Loading fills
 * m_mapData and builds the object list, the bucket index and the fog list from it. Saving goes the
 * other way: object records are rebuilt from the live objects, while fog records are the loaded
 * ones as edited by RemoveFog. The m_loaded and m_loadFailed flags tie the two together, because a
 * save is refused unless a load ran to its end.
 */
#include "framework/gridmap/map_base.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/bundle/asset.h"
#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/grid/grid_layout.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tilemap/tile_layer.h"
#include "framework/assets/asset_manager.h"
#include "framework/config/configure_manager.h"
#include "framework/gridmap/bind_fog.h"
#include "framework/gridmap/cell_handler.h"
#include "framework/gridmap/fog.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_file.h"
#include "framework/gridmap/object_base.h"
#include "framework/storage/storeable_manager.h"

namespace Game::GridMapSystem {

using Engine::RecordJson;
using Engine::Vector3;
using Engine::Vector3Int;
using GameFramework::AssetSystem::AssetManager;
using GameFramework::StoreableSystem::StoreableManager;

// Init reads both fields to size the cell grid, so they must hold their values before it is
// called.
VELMORA_DEFINE_TYPE(MapBase, "Game.GridMapSystem.MapBase") {
    type.Field("width", &MapBase::width).Field("height", &MapBase::height);
}

namespace {
// The flag chooses world or local space for position and rotation only; the scale is local in both
// cases. Fogs are placed in world space, template overrides in local space.
void ApplyTransformData(Engine::Transform* t, const TransformData& d, bool world) {
    if (world) {
        t->SetPosition(d.position);
        t->SetRotation(d.rotation);
    } else {
        t->SetLocalPosition(d.position);
        t->SetLocalRotation(d.rotation);
    }
    t->SetLocalScale(d.localScale);
}

// Strips trailing whitespace only, so "ore \r\n" becomes "ore" while leading blanks stay. A string
// of nothing but whitespace becomes empty, which GetNearObjAround takes as no mark filter.
std::string TrimEnd(const std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n' || s[n - 1] == '\v' ||
                     s[n - 1] == '\f'))
        --n;
    return s.substr(0, n);
}
}  // namespace

// ---- loading ----------------------------------------------------------------------------------

Engine::Routine MapBase::Init(std::string fileName) {
    // Stored before anything can fail, because SaveToJson writes under this key and also names it
    // when it refuses.
    m_key = fileName;
    auto* layout = GetSceneObject()->GetComponent<Engine::GridLayout>();
    if (!layout) {
        Engine::Debug::LogError(fmt::format("MapBase {0}: the map has no grid layout", GetSceneObject()->GetName()));
        // Marks the map as failed so that SaveToJson refuses it; the cell grid has not been set up
        // at this point.
        m_loadFailed = true;
        co_return;
    }
    CellHandler::Instance().Init(width, height, layout, GetTransform()->Position());
    ApplyTileBlocking();
    co_await LoadFromJson(fileName);
    co_await Engine::NextFrame{};
    // Cleared first so that a repeated Init does not keep an earlier camera when the lookup below
    // finds nothing. This part runs even after a failed load.
    _mapCamera = nullptr;
    // The component type is looked up by its registered name, so this code needs no header for it.
    // Without that type or a main camera the reference stays null.
    if (const Engine::TypeInfo* cameraType = Engine::TypeRegistry::Find("TopDownCamera"))
        if (Engine::Camera* main = Engine::Camera::Main()) _mapCamera = main->GetSceneObject()->GetComponent(*cameraType);
}

Engine::Component* MapBase::mapCamera() const { return _mapCamera.Get(); }

void MapBase::ApplyTileBlocking() {
    CellHandler& cells = CellHandler::Instance();
    Engine::Transform* t = GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        Engine::SceneObject* child = t->GetChild(i)->GetSceneObject();
        // Layers on inactive children neither block nor free cells.
        if (!child->ActiveInHierarchy()) continue;
        for (Engine::TileLayer* layer : child->GetComponents<Engine::TileLayer>()) {
            // The bounds decide which cells this layer overwrites, so they are compressed before
            // being read. The upper bound is exclusive: min.x 2 and max.x 5 write columns 2, 3 and
            // 4.
            layer->CompressBounds();
            const Engine::BoundsInt b = layer->cellBounds();
            // Within its bounds a later layer decides every cell, free ones included.
            for (int y = b.min.y; y < b.max.y; ++y)
                for (int x = b.min.x; x < b.max.x; ++x) cells.SetCellBlock(x, y, layer->HasTile({x, y, 0}));
        }
    }
}

void MapBase::Dispose() { CellHandler::Instance().Dispose(); }

// Finds or creates a named child of the map and puts it at the world origin without rotation. The
// scale is set locally, so a scale on the map itself still applies to what hangs below.
Engine::Transform* MapBase::ResetRoot(const char* name) {
    Engine::Transform* root = GetTransform()->Find(name);
    if (!root) root = Engine::SceneObject::Create(name, GetTransform())->GetTransform();
    if (root->Parent() != GetTransform()) root->SetParent(GetTransform(), true);
    root->SetPosition(Vector3::Zero());
    root->SetRotation(Engine::Quaternion::Identity());
    root->SetLocalScale(Vector3::One());
    return root;
}

bool MapBase::ParseMap(const std::string& fileName, const std::string& text) {
    try {
        // The assignment happens only when Parse returns, so a bad file leaves m_mapData as
        // LoadFromJson emptied it. The raw entries filled alongside match objectDatas index by
        // index.
        m_mapData = MapFile::Parse(text, &m_rawObjects);
        return true;
    } catch (const Engine::Exception& e) {
        Engine::Debug::LogError(fmt::format("MapBase: map file {0} is not a map: {1}", fileName, e.what()));
        return false;
    }
}

Engine::Routine MapBase::LoadFromJson(std::string fileName) {
    // Stays false until the last line of the load, so a save requested while the routine is
    // waiting for an asset is refused instead of writing a half-filled map.
    m_loaded = false;
    m_loadFailed = false;
    // Entries kept from an earlier file must not be written into the one loaded now.
    m_keptObjects.clear();
    m_mapData = {};
    // The previous load's objects and fogs make way for the new ones.
    for (auto& o : _objList)
        if (ObjectBase* obj = o.Get()) Engine::Object::Destroy(obj->GetSceneObject());
    for (auto& f : _fogList)
        if (Fog* fog = f.Get()) Engine::Object::Destroy(fog->GetSceneObject());
    _objList.clear();
    _fogList.clear();
    m_dicObjBaseMap.clear();

    std::optional<std::string> text;
    std::string source;
    try {
        // No value means there is no saved copy, and the packaged file is used. An exception means
        // a copy exists but cannot be read; the load then fails instead of falling back, so that a
        // later save does not overwrite that copy with packaged content.
        text = StoreableManager::Instance().LoadJsonText(fileName);
        m_fromSave = text.has_value();
        if (text) source = StoreableManager::Instance().GetSavePath(fileName).string();
    } catch (const std::exception& e) {
        Engine::Debug::LogError(fmt::format("MapBase: the saved copy of map {0} cannot be read: {1}", fileName, e.what()));
        m_loadFailed = true;
        co_return;
    }
    if (!text) {
        source = fmt::format("{0} of bundle {1}", fileName, kMapBundle);
        std::shared_ptr<GameFramework::AssetSystem::AssetVisitor<Engine::TextAsset>> visitor;
        try {
            visitor = AssetManager::GetInstance().LoadAssetAsync<Engine::TextAsset>(fileName, kMapBundle);
        } catch (const std::exception& e) {
            // Only logs: the visitor stays null, the wait is skipped, and the null asset check
            // below marks the load as failed.
            Engine::Debug::LogError(fmt::format("MapBase: map file {0} cannot be loaded: {1}", source, e.what()));
        }
        while (visitor && !visitor->IsDone() && !visitor->Entity()->IsFailed()) co_await Engine::NextFrame{};
        auto asset = visitor && visitor->IsDone() ? visitor->Asset() : nullptr;
        if (!asset) {
            Engine::Debug::LogError(fmt::format("MapBase: map file {0} cannot be loaded", source));
            m_loadFailed = true;
            co_return;
        }
        text = asset->Text();
    }
    if (!ParseMap(source, *text)) {
        m_loadFailed = true;
        co_return;
    }

    Engine::Transform* objectRoot = ResetRoot(kObjectRoot);
    AssetManager& assets = AssetManager::GetInstance();
    // Keyed by bundle, newline and asset name; the separator keeps "ab" + "c" apart from "a" +
    // "bc". The map lives in the routine, so the visitors last across its waits.
    std::unordered_map<std::string, std::shared_ptr<GameFramework::AssetSystem::AssetVisitor<Engine::SceneObjectTemplate>>> templates;
    for (std::size_t i = 0; i < m_mapData.objectDatas.size(); ++i) {
        const ObjectData& data = m_mapData.objectDatas[i];
        // Logs the reason and sets the raw JSON entry aside for ToJsonText. Index i is valid in
        // m_rawObjects because Parse gives it one entry per record. One bad object therefore does
        // not stop the rest of the load.
        auto keep = [&](const std::string& why) {
            Engine::Debug::LogError(fmt::format("MapBase: map file {0}, object {1} ({2} of {3}): {4}; kept as it is", source, i,
                                                data.assetName, data.assetBundleName, why));
            m_keptObjects.push_back(m_rawObjects[i]);
        };
        // One visitor per template for the whole load: a town repeats its templates.
        auto& visitor = templates[data.assetBundleName + '\n' + data.assetName];
        // A null slot means the template was not requested yet or that its request threw, in which
        // case the next object with the same template tries again.
        if (!visitor) {
            try {
                visitor = assets.LoadAssetAsync<Engine::SceneObjectTemplate>(data.assetName, data.assetBundleName);
            } catch (const std::exception& e) {
                keep(e.what());
                continue;
            }
        }
        while (!visitor->IsDone() && !visitor->Entity()->IsFailed()) co_await Engine::NextFrame{};
        if (!objectRoot) objectRoot = ResetRoot(kObjectRoot);  // removed meanwhile by a script
        Engine::SceneObject* instance = visitor->IsDone() ? visitor->CreateAssetInstance(true) : nullptr;
        if (!instance) {
            keep("the template cannot be loaded");
            continue;
        }
        ObjectBase* obj = instance->GetComponent<ObjectBase>();
        if (!obj) {
            // The instance is not in _objList, so nothing else here would remove it later.
            Engine::Object::DestroyImmediate(instance);
            keep("the template has no ObjectBase");
            continue;
        }
        instance->GetTransform()->SetParent(objectRoot, true);
        obj->uid = data.uniqueId;
        obj->assetName = data.assetName;
        obj->assetBundleName = data.assetBundleName;
        obj->mark = data.mark;
        for (const OverrideData& o : data.overrides)
            if (Engine::Transform* child = instance->GetTransform()->Find(o.path)) ApplyTransformData(child, o.transformData, false);
        // The whole list is stored, including overrides whose path was not found above, so that
        // SaveObject writes them all back.
        obj->overrideDatas = data.overrides;
        // Both -1 and 0 leave the template's own id in place. SaveObject writes -1 for objects
        // whose id is not to be saved.
        if (data.id != -1 && data.id != 0) obj->id = data.id;
        obj->SetLayer(data.layerIndex);
        if (GridGroupData* group = obj->RootGroup()) group->position = data.gridGroupSaveData.position;
        for (const BindFogData& b : data.bindFogDatas) {
            Engine::Transform* child = instance->GetTransform()->Find(b.path);
            if (!child) continue;
            auto* bind = child->GetSceneObject()->GetComponent<BindFog>();
            // A BindFog already on the template is reused, since a second one would make
            // SaveObject write the same path twice.
            if (!bind) bind = child->GetSceneObject()->AddComponent<BindFog>();
            bind->fogIndex = b.fogIndex;
        }
        obj->Init(false);
        _objList.emplace_back(obj);
        // Has to follow the id and the group position set above, because the index files the
        // object by its id and its centre cell.
        AddObjectToDic(obj);
    }

    // Done here as well as in BuildFog, so the root exists and is reset even when the map has no
    // fogs.
    ResetRoot(kFogRoot);
    for (const FogData& f : m_mapData.fogDatas) BuildFog(f);
    m_loaded = true;
}

// Appends exactly one slot to _fogList per record, null for a nameless one. Slot numbers therefore
// match m_mapData.fogDatas, which RemoveFog relies on.
void MapBase::BuildFog(const FogData& data) {
    if (data.name.empty()) {
        _fogList.emplace_back(nullptr);
        return;
    }
    Engine::Transform* fogRoot = ResetRoot(kFogRoot);
    Engine::SceneObject* area = Engine::SceneObject::Create(data.name, fogRoot);
    // The area gets its world transform before the sprites below get theirs; moving it afterwards
    // would drag them along.
    ApplyTransformData(area->GetTransform(), data.transformData, true);
    for (const ColliderData& c : data.colliderDatas) {
        auto* box = area->AddComponent<Engine::BoxCollider>();
        box->SetCenter(c.center);
        box->SetSize(c.size);
    }
    Fog* fog = area->AddComponent<Fog>();
    fog->index = data.index;
    // Listed before the sprites are fetched, so a fog whose sprite fails to load still has its
    // slot, its colliders and its Fog component.
    _fogList.emplace_back(fog);
    AssetManager& assets = AssetManager::GetInstance();
    for (const FogRenderData& r : data.fogRenderDatas) {
        Engine::SceneObject* child = Engine::SceneObject::Create(r.assetName, area->GetTransform());
        ApplyTransformData(child->GetTransform(), r.transformData, true);
        auto* renderer = child->AddComponent<Engine::SpriteRenderer>();
        try {
            auto visitor = assets.GetObjectVisitor<Engine::Sprite>(r.assetName, r.assetBundleName);
            // The sprite is set only if it is loaded at this moment; there is no waiting here.
            // Otherwise the renderer keeps its sorting values but shows no sprite.
            if (visitor->IsLoaded()) {
                renderer->SetSprite(visitor->Asset());
                child->AddComponent<GameFramework::AssetSystem::AssertPrototypeQuoter>()->setVisitor(visitor);
            }
        } catch (const std::exception& e) {
            Engine::Debug::LogError(fmt::format("MapBase: fog {0}: sprite {1} of {2} cannot be loaded: {3}", data.name, r.assetName,
                                                r.assetBundleName, e.what()));
        }
        renderer->sortingLayerID = r.sortLayer;
        renderer->sortingOrder = r.order;
    }
}

// ---- saving -----------------------------------------------------------------------------------

std::string MapBase::getRelativePath(const Engine::Transform* parent, const Engine::Transform* child) {
    // Builds the path from the child upwards, putting each parent's name in front: "c", then
    // "b/c", then "a/b/c". LoadFromJson passes such a path to Find on a new instance, so siblings
    // need distinct names to be told apart.
    if (!parent || !child || child == parent || !child->IsChildOf(*parent)) return {};
    std::string path = child->GetSceneObject()->GetName();
    for (const Engine::Transform* t = child->Parent(); t && t != parent; t = t->Parent())
        path = t->GetSceneObject()->GetName() + "/" + path;
    return path;
}

ObjectData MapBase::SaveObject(ObjectBase* obj) const {
    ObjectData d;
    d.uniqueId = obj->uid;
    d.assetName = obj->assetName;
    d.assetBundleName = obj->assetBundleName;
    d.overrides = obj->overrideDatas;
    d.mark = obj->mark;
    d.layerIndex = obj->layerIndex;
    // Stands for "no id saved". Monsters replace it with their id, resources only when their
    // "Pick" row has edittype 9; for other types it stays, and loading then keeps the template's
    // id.
    d.id = -1;
    if (obj->type == ObjectType::Resource) {
        try {
            auto pick = GameFramework::ConfigureSystem::ConfigureManager::Instance().getConfigure<int32_t>("Pick");
            if (auto* row = pick ? pick->GetTalbeMember(obj->id) : nullptr; row && row->GetIntMember("edittype") == 9) d.id = obj->id;
        } catch (const std::exception&) {
            // No "Pick" table: a resource saves without its id, as one that is not editable.
        }
    } else if (obj->type == ObjectType::Monster) {
        d.id = obj->id;
    }
    // Asks whether the manager exists before taking its instance, since saving also has to work
    // without one.
    GridMapManager* manager = GridMapManager::HasInstance() ? &GridMapManager::Instance() : nullptr;
    if (manager && manager->PreviewTarget() == obj->GetTransform()) {
        // The object being previewed supplies its own position through locatePos instead of having
        // it derived from the group's transform.
        d.gridGroupSaveData.position = obj->locatePos();
    } else if (GridGroupData* g = obj->RootGroup()) {
        CellHandler& cells = CellHandler::Instance();
        // The group's transform is taken as its centre, so the centre offset of the whole
        // footprint is subtracted before converting to a grid cell. With gridSize (1, 1), width 3
        // and height 2 the offset is GetCenter(3, 2).
        d.gridGroupSaveData.position =
            cells.WorldToGridMap(g->GetTransform()->Position() - cells.GetCenter(g->gridSize.x * g->width, g->gridSize.y * g->height));
    }
    for (BindFog* b : obj->GetSceneObject()->GetComponentsInChildren<BindFog>(true)) {
        if (b->GetTransform() == obj->GetTransform()) continue;  // the root has no path
        d.bindFogDatas.push_back({getRelativePath(obj->GetTransform(), b->GetTransform()), b->fogIndex});
    }
    return d;
}

std::string MapBase::ToJsonText() {
    // Rebuilt from the live objects on each call, so entries whose object is gone drop out. Kept
    // entries are passed to Write separately and never join objectDatas, so repeated saves do not
    // multiply them.
    m_mapData.objectDatas.clear();
    for (auto& o : _objList)
        if (ObjectBase* obj = o.Get()) m_mapData.objectDatas.push_back(SaveObject(obj));
    return MapFile::Write(m_mapData, m_keptObjects);
}

void MapBase::SaveToJson(bool isAsync) {
    if (m_loadFailed || !m_loaded) {
        Engine::Debug::LogError(fmt::format("MapBase: map {0} is not saved: it did not load", m_key));
        return;
    }
    // The text is complete before the write is started, so an asynchronous save works on a
    // snapshot and not on live scene objects.
    const std::string text = ToJsonText();
    if (isAsync) StoreableManager::Instance().SaveJsonTextAsync(m_key, text);
    else StoreableManager::Instance().SaveJsonText(m_key, text);
}

// ---- objects ----------------------------------------------------------------------------------

ObjectBase* MapBase::CreateObject(const std::string& assetName, const std::string& assetBundleName, bool isSetScreenCenter) {
    Engine::SceneObject* instance = AssetManager::GetInstance().LoadSceneObjectAsset(assetName, assetBundleName, GetTransform());
    if (!instance) return nullptr;
    ObjectBase* obj = instance->GetComponent<ObjectBase>();
    if (!obj) return nullptr;
    obj->assetName = assetName;
    obj->assetBundleName = assetBundleName;
    obj->Init(true);
    // The search moves the object from anchor to anchor and may return the screen centre without a
    // fit, so the position is set once more from the returned index.
    if (isSetScreenCenter) obj->SetPosition(CellHandler::Instance().IndexToPos(GetSuitPosToConfirmObj(obj)));
    return obj;
}

void MapBase::AddObject(ObjectBase* obj) {
    if (!obj) return;
    if (std::none_of(_objList.begin(), _objList.end(), [&](const auto& r) { return r.Get() == obj; })) _objList.emplace_back(obj);
    AddObjectToDic(obj);
}

// Packs the bucket coordinates into one number: cell (34, 57) gives bucket (3, 5) and key 3 + 5 *
// 100 = 503. Keys are distinct as long as xIndex stays within 0 to 99, that is for x from 0 to
// 999.
int MapBase::GetObjectDistanceKeyByGirdPos(const Vector3Int& gridPos, int& xIndex, int& yIndex) {
    xIndex = gridPos.x / nDefaultLength;
    yIndex = gridPos.y / nDefaultLength;
    return xIndex + yIndex * nLengthPercent;
}

int MapBase::GetObjectDistanceKey(ObjectBase* obj, int& xIndex, int& yIndex) const {
    GridGroupData* group = obj ? obj->GetCurrentGridGroupData() : nullptr;
    if (!group) {
        const std::string name = obj ? obj->GetSceneObject()->GetName() : std::string("null");
        Engine::Debug::LogError(fmt::format("{0} 缺少组件GridGroupData", name));
        throw Engine::NullReferenceError(name + " has no GridGroupData");
    }
    // The centre cell decides, so an object spanning several buckets is filed in just one.
    return GetObjectDistanceKeyByGirdPos(group->GetCenterGridPos(), xIndex, yIndex);
}

void MapBase::AddObjectToDic(ObjectBase* obj) {
    if (!obj) return;
    int x = 0, y = 0;
    const int k = GetObjectDistanceKey(obj, x, y);
    m_dicObjBaseMap[k][obj->id].emplace_back(obj);
}

// Recomputes the key from the current centre cell and id. Take an object out before moving it or
// changing its id, and add it again afterwards, or the lookup goes to the wrong bucket.
void MapBase::RemoveObjectForDic(ObjectBase* obj) {
    if (!obj) return;
    int x = 0, y = 0;
    auto bucket = m_dicObjBaseMap.find(GetObjectDistanceKey(obj, x, y));
    if (bucket == m_dicObjBaseMap.end()) return;
    auto list = bucket->second.find(obj->id);
    if (list == bucket->second.end()) return;
    auto& v = list->second;
    // An emptied list and its bucket stay in the map. GetNearObjAround still terminates, because
    // it counts empty buckets on both sides of its comparison.
    if (auto it = std::find_if(v.begin(), v.end(), [&](const auto& r) { return r.Get() == obj; }); it != v.end()) v.erase(it);
}

std::vector<ObjectBase*> MapBase::GetObjects() const {
    std::vector<ObjectBase*> out;
    out.reserve(_objList.size());
    for (const auto& o : _objList)
        if (ObjectBase* obj = o.Get()) out.push_back(obj);
    return out;
}

void MapBase::RemoveObject(ObjectBase* obj) {
    if (!obj) return;
    // Also drops references whose object no longer exists.
    std::erase_if(_objList, [&](const auto& r) { return r.Get() == obj || !r; });
    // Must come before Destroy, since the bucket key is read from the object's grid group.
    RemoveObjectForDic(obj);
    Engine::Object::Destroy(obj->GetSceneObject());
}

std::vector<Fog*> MapBase::GetFogs() const {
    std::vector<Fog*> out;
    out.reserve(_fogList.size());
    // Null slots are passed on, unlike in GetObjects, so that positions in the result can be given
    // to RemoveFog.
    for (const auto& f : _fogList) out.push_back(f.Get());
    return out;
}

void MapBase::RemoveFog(int index) {
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < _fogList.size();
    if (valid) {
        if (Fog* fog = _fogList[static_cast<std::size_t>(index)].Get()) {
            // The slot and its record are blanked, not erased, so the other fogs keep their
            // indices and the next save writes an empty entry in this place. A second call for the
            // same index finds null and only logs.
            _fogList[static_cast<std::size_t>(index)] = nullptr;
            if (static_cast<std::size_t>(index) < m_mapData.fogDatas.size()) m_mapData.fogDatas[static_cast<std::size_t>(index)] = FogData{};
            fog->FadeOut();
        }
    }
    Engine::Debug::Log(fmt::format("_fogList -> Count:{0}, {1} is valid:{2}", _fogList.size(), index, valid ? "True" : "False"));
}

// ---- placement and queries --------------------------------------------------------------------

int MapBase::GetSuitPosToConfirmObj(ObjectBase* obj) {
    // Tries anchors in growing squares around the cell at the screen centre and returns the index
    // of the first where the whole footprint is usable. The object is really moved during the
    // search. Without a group or grid data there is no footprint to test, and the centre index is
    // returned unchecked.
    CellHandler& cells = CellHandler::Instance();
    const Vector3Int centre = cells.ScreenToGridMap(
        {static_cast<float>(Engine::Screen::width / 2), static_cast<float>(Engine::Screen::height / 2), 0});
    const int c = cells.PosToIndex(centre.x, centre.y);
    GridGroupData* group = obj ? obj->GetCurrentGridGroupData() : nullptr;
    if (!group || !obj->RootGroup() || group->gridDatas().empty()) return c;
    const int w = cells.width(), h = cells.height();
    // Rows and columns count from the grid's own origin. With the centre at (25, 18) and the
    // origin at (5, 8), column0 is 20 and row0 is 10; on a grid 50 wide that is index 20 + 10 * 50
    // = 520.
    const int row0 = centre.y - cells.position().y, column0 = centre.x - cells.position().x;

    // The footprint's own extent: columns along x, rows along y.
    Vector3Int lo = group->gridDatas().front().position, hi = lo;
    for (const GridData& d : group->gridDatas()) {
        lo = Vector3Int::Min(lo, d.position);
        hi = Vector3Int::Max(hi, d.position + Vector3Int{d.width - 1, d.height - 1, 0});
    }
    // Here hi is the last covered cell, so a footprint over columns 4 to 6 gives A = 6 - 4 - 1 =
    // 1. At a width of one cell A is -1, the loop from -A to A does not run, and no neighbours are
    // rejected.
    const int A = (hi.x - lo.x) - 1;  // columns either side of a blocked cell that cannot anchor
    const int B = (hi.y - lo.y) - 1;  // rows

    std::unordered_set<int> rejected;
    auto tryAnchor = [&](int row, int column) -> bool {
        // Anchors off the grid, and footprints that hang off it, never fit.
        if (row < 0 || row >= h || column < 0 || column >= w) return false;
        const int k = column + row * w;
        if (rejected.count(k)) return false;
        // The cell loops below read the grid data positions for this anchor, so the move has to
        // come first.
        obj->SetPosition(cells.IndexToPos(k), false);
        bool fits = true;
        for (const GridData& d : group->gridDatas()) {
            for (int y = d.position.y; y < d.position.y + d.height; ++y) {
                for (int x = d.position.x; x < d.position.x + d.width; ++x) {
                    const int index = cells.PosToIndex(x, y);
                    if (index == -1) {
                        // A cell off the grid has no index to reject neighbours around, so it only
                        // spoils the fit. The scan goes on after a miss, letting the remaining
                        // blocked cells rule out anchors too.
                        fits = false;
                        continue;
                    }
                    if (cells.CheckCellCanUse(index)) continue;
                    fits = false;
                    const int rb = index / w, cb = index % w;
                    for (int i = -B; i <= B; ++i)
                        for (int j = -A; j <= A; ++j) rejected.insert((cb + j) + (rb + i) * w);
                }
            }
        }
        return fits;
    };
    // Each pass walks the four sides of a square at distance o, and the first fit in that order
    // wins. For row0 10 and column0 20, pass 1 starts with row 9, columns 19 to 21, then column
    // 19, rows 9 to 11. Pass 0 is the centre alone.
    for (int o = 0; o < 100; ++o) {
        for (int j = -o; j <= o; ++j)
            if (tryAnchor(row0 - o, column0 + j)) return column0 + j + (row0 - o) * w;
        for (int j = -o; j <= o; ++j)
            if (tryAnchor(row0 + j, column0 - o)) return column0 - o + (row0 + j) * w;
        for (int j = -o; j <= o; ++j)
            if (tryAnchor(row0 + o, column0 + j)) return column0 + j + (row0 + o) * w;
        for (int j = -o; j <= o; ++j)
            if (tryAnchor(row0 + j, column0 + o)) return column0 + o + (row0 + j) * w;
    }
    // Reached when 100 passes found no fit, so a returned index does not prove that the footprint
    // fits there.
    return c;
}

ObjectBase* MapBase::GetNearObjOnMidScreen(const std::vector<int>& taTargetList, const std::string& mark) const {
    if (m_dicObjBaseMap.empty()) return nullptr;
    const Vector3Int centre = CellHandler::Instance().ScreenToGridMap(
        {static_cast<float>(Engine::Screen::width / 2), static_cast<float>(Engine::Screen::height / 2), 0});
    return GetNearObjAround(centre, taTargetList, mark);
}

// Distances are measured between bucket coordinates, not cells, and the first ring with a match
// decides. Within a ring the smaller distance wins, and on a tie the bucket visited first. Within
// a bucket the order of taTargetList decides, then add order.
ObjectBase* MapBase::GetNearObjAround(const Vector3Int& centerGridPos, const std::vector<int>& taTargetList,
                                      const std::string& mark) const {
    const std::size_t n = m_dicObjBaseMap.size();
    if (n == 0) return nullptr;
    int x0 = 0, y0 = 0;
    GetObjectDistanceKeyByGirdPos(centerGridPos, x0, y0);
    const std::string wanted = TrimEnd(mark);
    std::unordered_set<int> visited;
    std::size_t processed = 0;
    for (int i = 0;; ++i) {
        ObjectBase* best = nullptr;
        float bestDistance = std::numeric_limits<float>::infinity();
        auto visit = [&](int dy, int dx) {
            const int k = (dy + y0) * nLengthPercent + dx + x0;
            auto it = m_dicObjBaseMap.find(k);
            // Sides of a ring share their corners, and ring 0 names one bucket four times; the set
            // makes each bucket count once.
            if (it == m_dicObjBaseMap.end() || !visited.insert(k).second) return;
            // Counted before the distance check below, as a bucket that cannot win must still add
            // to the total that ends the search.
            ++processed;
            const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            if (distance >= bestDistance) return;  // nothing in this bucket can win
            for (int id : taTargetList) {
                auto list = it->second.find(id);
                if (list == it->second.end()) continue;
                for (const auto& ref : list->second) {
                    ObjectBase* obj = ref.Get();
                    if (!obj) continue;
                    if (!wanted.empty() && TrimEnd(obj->mark) != wanted) continue;
                    if (distance < bestDistance) {
                        best = obj;
                        bestDistance = distance;
                    }
                    break;  // later objects of the list tie with this one
                }
                if (best && bestDistance == distance) break;
            }
        };
        for (int dx = -i; dx <= i; ++dx) visit(-i, dx);
        for (int dy = -i; dy <= i; ++dy) visit(dy, -i);
        for (int dx = -i; dx <= i; ++dx) visit(i, dx);
        for (int dy = -i; dy <= i; ++dy) visit(dy, i);
        if (best) return best;
        // Once as many buckets were met as the index holds, wider rings have nothing new; this is
        // what ends the loop when nothing matches.
        if (processed >= n) return nullptr;
    }
}

}  // namespace Game::GridMapSystem
