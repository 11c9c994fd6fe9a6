#pragma once
// The map world's entry point: the persistent "MapRoot" with its integer event router, the
// current map and the operations scripts reach it by, preview mode while an object is placed,
// outline material swaps and pooled grid-item markers.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/color.h"
#include "framework/core/singleton.h"
#include "framework/events/event_router.h"
#include "framework/gridmap/object_type.h"

namespace Engine {
class Material;
class SceneObject;
class Transform;
}  // namespace Engine

namespace GameFramework::AssetSystem {
class AssetVisitorBase;
}

namespace Game::GridMapSystem {

class MapBase;
class ObjectBase;

class GridMapManager : public GameFramework::SingletonClass<GridMapManager> {
public:
    static constexpr const char* kRootName = "MapRoot";
    static constexpr const char* kOutlineMaterial = "SpriteOutline";
    static constexpr const char* kOutlineBundle = "scene/common/materials";
    static constexpr const char* kGridItemAsset = "GridItem";
    static constexpr const char* kGridItemBundle = "ui/common/prefab";

    // The start-up step: the root and its router, then the outline materials.
    void Init();
    bool IsInit() const noexcept { return static_cast<bool>(m_root); }

    GameFramework::EventSystem::EventRouter<int>* mUIEventRouter() const;
    Engine::Transform* root() const;
    bool IsPreview() const noexcept { return m_isPreview; }
    Engine::Transform* PreviewTarget() const { return m_previewTarget.Get(); }

    // Outline on (the outline material) or off (the default sprite material) on the first
    // sprite renderer of the target or its active children; with a colour, a tinted copy.
    void SetOutline(Engine::SceneObject* target, bool active);
    void SetOutline(Engine::SceneObject* target, bool active, const Engine::Color& color);
    void SetObjectHandlerEnabled(bool value);

    // Finds the first map of the loaded scenes and runs its Init(sceneName) to its end.
    Engine::Routine CreateMap(std::string sceneName);
    MapBase* GetCurMap() const;
    // Leaves preview mode, then disposes the map's grid.
    void DisposeMap();
    void SaveMap(bool isAsync);
    std::vector<ObjectBase*> GetObjects() const;
    ObjectBase* GetNearObjOnMidScreen(const std::vector<int>& taTargetList, const std::string& mark) const;
    ObjectBase* CreateObject(const std::string& assetName, const std::string& assetBundleName, bool isSetScreenCenter);
    void AddObject(ObjectBase* obj);
    void RemoveObject(ObjectBase* obj);
    void RemoveFog(int index);

    void SetPreviewModel(bool flag, ObjectBase* objectBase, bool ignoreCollder);

    // A pooled marker under "MapRoot" for the placeable types; null for the others.
    Engine::Transform* CreateGridItem(ObjectType type);
    void RecoverGridItem(Engine::Transform* item);

    // A standard event with its payload on the map router; text payloads reach scripts as strings.
    void SendEvent(int _event, std::any _eventContent, bool isSync);

    const std::shared_ptr<Engine::Material>& OutlineMaterial() const { return _spOutlineMat; }
    const std::shared_ptr<Engine::Material>& DefaultMaterial() const { return _spDefaultMat; }

private:
    void InitRoot();
    void InitOutline();
    Engine::Material* PickOutline(bool active);

    Engine::Ref<Engine::SceneObject> m_root;
    GameFramework::EventSystem::EventRouter<int>* m_router = nullptr;
    Engine::Ref<MapBase> _curMap;
    std::shared_ptr<Engine::Material> _spDefaultMat;
    std::shared_ptr<Engine::Material> _spOutlineMat;
    std::shared_ptr<GameFramework::AssetSystem::AssetVisitorBase> m_outlineLoad;
    std::shared_ptr<GameFramework::AssetSystem::AssetVisitorBase> m_outlineShader;
    bool m_isPreview = false;
    Engine::Ref<Engine::Transform> m_previewTarget;
};

}  // namespace Game::GridMapSystem
