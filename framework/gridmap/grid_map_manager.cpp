/*
 * Passes the map operations on to one current map; the plain forwards do nothing or return an
 * empty result while there is none. Init has to run first, since it sets up the root and its event
 * router, and SendEvent throws without them. CreateMap then chooses the map that later calls reach
 * through GetCurMap. Preview mode is state shared with the camera code, and the outline material
 * loads in the background until an outline request finds it ready.
 */
#include "framework/gridmap/grid_map_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/bundle/asset.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_env.h"
#include "engine/physics/collider.h"
#include "engine/render/render_system.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/core/scene_object_pool.h"
#include "framework/events/event_router_collections.h"
#include "framework/gridmap/fog.h"
#include "framework/gridmap/map_base.h"
#include "framework/gridmap/object_base.h"
#include "framework/gridmap/object_handler.h"
#include "framework/lua/lua_manager.h"

namespace Game::GridMapSystem {

using GameFramework::AssetSystem::AssetManager;

namespace {
// Answers from the bundle manifest alone and loads nothing. Without a manifest the answer is no.
bool ShipsOutlines() {
    const auto& manifest = GameFramework::AssetSystem::AssetBundleManager::GetInstance().GetAssetBundleManifest();
    if (!manifest) return false;
    const auto bundles = manifest->GetAllAssetBundles();
    return std::find(bundles.begin(), bundles.end(), GridMapManager::kOutlineBundle) != bundles.end();
}
}  // namespace

void GridMapManager::Init() {
    InitRoot();
    InitOutline();
}

void GridMapManager::InitRoot() {
    Engine::SceneObject* root = Engine::SceneObject::Find(kRootName);
    if (!root) root = Engine::SceneObject::Create(kRootName);
    Engine::SceneManager::DontDestroyOnLoad(root);
    m_root = root;
    m_router = GameFramework::EventSystem::EventSystemEx::GetEventRouter<int>(root);
}

void GridMapManager::InitOutline() {
    // Set before the early return, because switching an outline off needs this material even in a
    // game that ships no outline bundle.
    _spDefaultMat = Engine::DefaultMaterial("Sprites/Default");
    // A game without outlines ships no outline bundle: nothing to load then.
    if (!ShipsOutlines()) return;
    try {
        m_outlineLoad = AssetManager::GetInstance().LoadAssetAsync<Engine::Material>(kOutlineMaterial, kOutlineBundle);
    } catch (const std::exception& e) {
        // Only a warning: m_outlineLoad stays null and PickOutline tries again when an outline is
        // asked for.
        Engine::Debug::LogWarning(fmt::format("GridMapManager: the outline material cannot be loaded: {0}", e.what()));
    }
}

// The router is a raw pointer, so it is handed out only while the root it was obtained for still
// tests as present.
GameFramework::EventSystem::EventRouter<int>* GridMapManager::mUIEventRouter() const { return m_root ? m_router : nullptr; }

Engine::Transform* GridMapManager::root() const { return m_root ? m_root->GetTransform() : nullptr; }

MapBase* GridMapManager::GetCurMap() const { return _curMap.Get(); }

// Returns null when the outline material is not available, and SetOutline then leaves the renderer
// as it is. The shared pointer members keep ownership of the result.
Engine::Material* GridMapManager::PickOutline(bool active) {
    if (!active) return _spDefaultMat.get();
    // The start-up load is polled here, without waiting. An asset of another type casts to null
    // and leaves the material unset for the steps below.
    if (!_spOutlineMat && m_outlineLoad && m_outlineLoad->IsDone())
        _spOutlineMat = std::dynamic_pointer_cast<Engine::Material>(m_outlineLoad->GetAsset());
    // A game's own outline shader ships beside the material under the same name; it becomes
    // findable once loaded.
    if (_spOutlineMat && !m_outlineShader && !Engine::Shader::Find(_spOutlineMat->ShaderName())) {
        try {
            auto shader = AssetManager::GetInstance().GetObjectVisitor<Engine::Shader>(kOutlineMaterial, kOutlineBundle);
            // The visitor is kept only once loaded, so a shader that is not there yet is looked
            // for again at the next outline request.
            if (shader->IsLoaded()) m_outlineShader = shader;
        } catch (const std::exception& e) {
            Engine::Debug::LogWarning(fmt::format("GridMapManager: no outline shader beside the material: {0}", e.what()));
        }
    }
    // Reached when the start-up load is unfinished, failed or gave no material. The bundle check
    // keeps games without outlines from trying again at every request.
    if (!_spOutlineMat && ShipsOutlines()) {
        // Not there yet: load it now.
        try {
            auto visitor = AssetManager::GetInstance().GetObjectVisitor<Engine::Material>(kOutlineMaterial, kOutlineBundle);
            if (visitor->IsLoaded()) {
                _spOutlineMat = visitor->Asset();
                m_outlineLoad = visitor;
                return PickOutline(true);  // its shader too
            }
        } catch (const std::exception& e) {
            Engine::Debug::LogError(fmt::format("GridMapManager: the outline material cannot be loaded: {0}", e.what()));
        }
    }
    return _spOutlineMat.get();
}

namespace {
Engine::SpriteRenderer* FirstSprite(Engine::SceneObject* target) {
    return target ? target->GetComponentInChildren<Engine::SpriteRenderer>(false) : nullptr;
}
}  // namespace

void GridMapManager::SetOutline(Engine::SceneObject* target, bool active) {
    Engine::SpriteRenderer* r = FirstSprite(target);
    if (!r) return;
    // PickOutline goes first because it may fill _spOutlineMat. Its raw result serves only as the
    // null check; the renderer gets the shared pointer, so outlined objects use one material.
    Engine::Material* m = PickOutline(active);
    const auto& held = active ? _spOutlineMat : _spDefaultMat;
    if (m) r->SetSharedMaterial(held);
}

void GridMapManager::SetOutline(Engine::SceneObject* target, bool active, const Engine::Color& color) {
    Engine::SpriteRenderer* r = FirstSprite(target);
    if (!r) return;
    Engine::Material* m = PickOutline(active);
    if (!m) return;
    // A copy keeps the colour off the shared material, where it would tint other objects too. Each
    // call makes a new copy, and the property differs by material: _OutlineColor for the outline,
    // _Tint for the default sprite.
    auto tinted = m->Clone(m->GetName() + " (tinted)");
    tinted->SetVector(active ? "_OutlineColor" : "_Tint", color.r, color.g, color.b, color.a);
    r->SetSharedMaterial(std::move(tinted));
}

void GridMapManager::SetObjectHandlerEnabled(bool value) {
    MapBase* map = GetCurMap();
    if (!map) return;
    for (ObjectHandler* h : map->GetSceneObject()->GetComponentsInChildren<ObjectHandler>(false)) {
        if (value) h->Enable();
        else h->Disable();
    }
}

// The name is taken by value because the routine can outlive the caller's string. It does not
// choose the map: the first one found wins, in the order of the scenes and their root objects.
Engine::Routine GridMapManager::CreateMap(std::string sceneName) {
    MapBase* map = nullptr;
    for (Engine::Scene* scene : Engine::SceneManager::LoadedScenes()) {
        for (Engine::SceneObject* o : scene->RootObjects())
            if ((map = o->GetComponentInChildren<MapBase>(false))) break;
        if (map) break;
    }
    // Stored even when null, so after a failed search the calls do not go on reaching the previous
    // map.
    _curMap = map;
    if (!map) {
        Engine::Debug::LogError(fmt::format("GridMapManager: no map in the loaded scenes for {0}", sceneName));
        co_return;
    }
    // On the map itself: a map destroyed while it loads (its scene replaced by a newer change) stops
    // loading instead of going on in freed memory; this routine then goes on in the next frame.
    co_await map->StartRoutine(map->Init(sceneName));
}

void GridMapManager::DisposeMap() {
    // Preview ends first because that step walks the map's objects, fogs and sprites, which still
    // have to be there.
    if (m_isPreview) SetPreviewModel(false, nullptr, false);
    if (MapBase* map = GetCurMap()) map->Dispose();
}

void GridMapManager::SaveMap(bool isAsync) {
    if (MapBase* map = GetCurMap()) map->SaveToJson(isAsync);
}

std::vector<ObjectBase*> GridMapManager::GetObjects() const {
    MapBase* map = GetCurMap();
    return map ? map->GetObjects() : std::vector<ObjectBase*>{};
}

ObjectBase* GridMapManager::GetNearObjOnMidScreen(const std::vector<int>& ids, const std::string& mark) const {
    MapBase* map = GetCurMap();
    return map ? map->GetNearObjOnMidScreen(ids, mark) : nullptr;
}

ObjectBase* GridMapManager::CreateObject(const std::string& assetName, const std::string& assetBundleName, bool isSetScreenCenter) {
    MapBase* map = GetCurMap();
    return map ? map->CreateObject(assetName, assetBundleName, isSetScreenCenter) : nullptr;
}

void GridMapManager::AddObject(ObjectBase* obj) {
    if (MapBase* map = GetCurMap()) map->AddObject(obj);
}

void GridMapManager::RemoveObject(ObjectBase* obj) {
    if (MapBase* map = GetCurMap()) map->RemoveObject(obj);
}

void GridMapManager::RemoveFog(int index) {
    if (MapBase* map = GetCurMap()) map->RemoveFog(index);
}

namespace {
// Compares with the nearest ObjectBase, so a part of another object nested inside obj does not
// count. The test of obj matters: without it a component with no owner would match a null obj.
bool BelongsTo(const Engine::Component* c, const ObjectBase* obj) {
    const ObjectBase* owner = c->GetSceneObject()->GetComponentInParent<ObjectBase>();
    return obj && owner == obj;
}
void SetBoxColliders(Engine::SceneObject* o, bool enabled) {
    for (Engine::BoxCollider* b : o->GetComponentsInChildren<Engine::BoxCollider>(false)) b->SetEnabled(enabled);
}
}  // namespace

// Entering fades the map and turns off input and colliders around the object being placed. Leaving
// writes fixed values, alpha 1 and everything enabled, instead of remembered ones, so an alpha or
// a disabled state set before the preview is not restored.
void GridMapManager::SetPreviewModel(bool flag, ObjectBase* objectBase, bool ignoreCollder) {
    MapBase* map = GetCurMap();
    Engine::SphereCollider* sphere = objectBase ? objectBase->GetSceneObject()->GetComponent<Engine::SphereCollider>() : nullptr;
    if (flag) {
        if (map) {
            for (Engine::SpriteRenderer* r : map->GetSceneObject()->GetComponentsInChildren<Engine::SpriteRenderer>(true))
                r->color.a = BelongsTo(r, objectBase) ? 0.7f : 0.4f;
            // Handlers on the map's own object stay on; only those of the other objects below it
            // are disabled.
            for (ObjectHandler* h : map->GetSceneObject()->GetComponentsInChildren<ObjectHandler>(false))
                if (!BelongsTo(h, objectBase) && h->GetSceneObject() != map->GetSceneObject()) h->Disable();
            for (ObjectBase* o : map->GetObjects()) {
                if (o == objectBase) continue;
                if (ignoreCollder && o->type == ObjectType::Resource) continue;
                SetBoxColliders(o->GetSceneObject(), false);
            }
            for (Fog* f : map->GetFogs())
                if (f) SetBoxColliders(f->GetSceneObject(), false);
        }
        if (sphere) sphere->SetEnabled(true);
        m_isPreview = true;
        m_previewTarget = objectBase ? objectBase->GetTransform() : nullptr;
        return;
    }
    if (map) {
        for (Engine::SpriteRenderer* r : map->GetSceneObject()->GetComponentsInChildren<Engine::SpriteRenderer>(true)) r->color.a = 1.0f;
        for (ObjectHandler* h : map->GetSceneObject()->GetComponentsInChildren<ObjectHandler>(false)) h->Enable();
        for (ObjectBase* o : map->GetObjects()) SetBoxColliders(o->GetSceneObject(), true);
        for (Fog* f : map->GetFogs())
            if (f) SetBoxColliders(f->GetSceneObject(), true);
    }
    // The sphere collider is reached only through objectBase, so pass the same object as on
    // entering.
    if (sphere) sphere->SetEnabled(false);
    m_isPreview = false;
    m_previewTarget = nullptr;
}

// The placeable types are listed one by one, so a new type gets no marker until it is added here.
Engine::Transform* GridMapManager::CreateGridItem(ObjectType type) {
    switch (type) {
        case ObjectType::Building:
        case ObjectType::Decoration:
        case ObjectType::Bomb:
        case ObjectType::StaminaBuilding:
        case ObjectType::Farmland:
        case ObjectType::Pasture:
        case ObjectType::OrderBuilding:
        case ObjectType::SecendOrderBuilding:
        case ObjectType::School:
        case ObjectType::Dispatch: break;
        default: return nullptr;
    }
    Engine::SceneObject* item =
        GameFramework::SceneObjectPool::Instance().Create(kGridItemAsset, kGridItemBundle, root(), true, Engine::Vector3::Zero());
    return item ? item->GetTransform() : nullptr;
}

void GridMapManager::RecoverGridItem(Engine::Transform* item) {
    if (item) GameFramework::SceneObjectPool::Instance().Recover(item->GetSceneObject());
}

void GridMapManager::SendEvent(int _event, std::any _eventContent, bool isSync) {
    auto* router = mUIEventRouter();
    if (!router) throw Engine::InvalidOperationError("the map event router exists only after GridMapManager.Init");
    // Text reaches the scripts as a Lua string (listeners read Lua values).
    if (const auto* text = std::any_cast<std::string>(&_eventContent)) {
        using GameFramework::LuaRuntimeSystem::LuaManager;
        // Without a Lua environment the text goes out as the std::string it is. Other payload
        // types skip this block, a const char* among them, since the cast asks for exactly
        // std::string.
        Engine::LuaEnv* env = LuaManager::HasInstance() ? LuaManager::Instance()->GetLuaEnv() : nullptr;
        if (lua_State* L = env ? env->State() : nullptr) {
            // The explicit length keeps zero bytes inside the text. The value is taken from the
            // top of the stack before the pop, which leaves the stack as it was.
            lua_pushlstring(L, text->data(), text->size());
            Engine::LuaValue value(L, -1);
            lua_pop(L, 1);
            // This replaces the string that text points to, so text must not be used after it.
            _eventContent = value;
        }
    }
    router->SendStandardEvent(_event, std::move(_eventContent), isSync, false);
}

}  // namespace Game::GridMapSystem
