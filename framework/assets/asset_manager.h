#pragma once
// One prototype per (asset type, bundle, asset), shared by everybody who asks: the loaded asset
// itself. A visitor counts as one reference on its prototype while it lives; instances of a
// scene-object template carry a quoter that holds one. Prototypes nobody references go 2 seconds
// later, and the engine then frees the assets nothing uses. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/scene_description.h"
#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "framework/assets/asset_bundle_manager.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

namespace GameFramework::AssetSystem {

enum class AssetPrototypeEntity_Type : int32_t { TYPE_STANDBY = 0, TYPE_WAIT_ASSETBUNDLE = 1, TYPE_LOADING = 2, TYPE_READY = 3 };
const char* AssetPrototypeEntityTypeName(AssetPrototypeEntity_Type type);

// The name a type goes by in pool keys: "TextAsset", "Sprite", "SceneObject", ...; "Object" for
// untyped requests.
template <typename T>
std::string AssetTypeName() {
    if constexpr (std::is_same_v<T, Engine::Asset>) {
        return "Object";
    } else {
        const Engine::AssetTypeInfo* info = Engine::AssetTypes::Find(T::kTypeTag);
        return info ? info->name : Engine::TypeTagText(T::kTypeTag);
    }
}
template <typename T>
constexpr uint32_t AssetTypeTag() {
    if constexpr (std::is_same_v<T, Engine::Asset>) return 0;
    else return T::kTypeTag;
}

class AssetPrototypeEntityCommon {
public:
    AssetPrototypeEntityCommon(std::string poolKey, std::string typeName, uint32_t typeTag, std::shared_ptr<IAssetBundleVisitor> bundle,
                               std::string assetName, std::function<void(const std::string&)> onNoReferenced);

    std::string mAssetName;
    std::string mAssetBundleName;
    std::shared_ptr<IAssetBundleVisitor> mAssetBundleVisitor;
    std::shared_ptr<Engine::AssetBundleRequest> m_Request;
    std::function<void(const std::string&)> onNoReferenced;
    AssetPrototypeEntity_Type mEntityLoadType = AssetPrototypeEntity_Type::TYPE_STANDBY;
    int32_t m_ReferencedCount = 0;
    std::shared_ptr<Engine::Asset> mAssetPrototype;

    const std::string& PoolKey() const { return m_poolKey; }
    const std::string& TypeName() const { return m_typeName; }
    bool IsReady() const { return mEntityLoadType == AssetPrototypeEntity_Type::TYPE_READY; }
    // Ready without an asset because its bundle failed or the load raised; the next request for
    // the key starts over with a new entity.
    bool IsFailed() const { return m_failed; }
    float Progress() const;
    void StartLoadAsync();
    // True when finished. A load that fails finishes the entity failed (logged once, by the
    // bundle manager for a bundle, here for the asset).
    bool StepLoadAsync();
    void LoadImmediately();
    // A new instance of a template (active or not), or the shared asset for other types.
    Engine::SceneObject* CreateSceneObjectInstance(bool isInstanceActive);
    void AddReference() { ++m_ReferencedCount; }
    void ReleaseReference();

private:
    void StartRequest();
    void FinishRequest();
    void WarnIfMissing() const;
    void FinishFailed();
    std::string m_poolKey;
    std::string m_typeName;
    uint32_t m_typeTag;
    bool m_failed = false;
};

class AssetVisitorBase {
public:
    explicit AssetVisitorBase(std::shared_ptr<AssetPrototypeEntityCommon> entity);
    virtual ~AssetVisitorBase();
    AssetVisitorBase(const AssetVisitorBase&) = delete;
    AssetVisitorBase& operator=(const AssetVisitorBase&) = delete;

    bool IsLoaded() const { return mPrototypeEntity->IsReady(); }
    bool IsDone() const { return IsLoaded(); }
    float Progress() const { return mPrototypeEntity->Progress(); }
    void ForceLoadImmediately();
    // The visitor's own key: its type name followed by the entity's pool key.
    std::string GetPoolKey() const { return mPrototypeEntity->TypeName() + mPrototypeEntity->PoolKey(); }
    const std::shared_ptr<AssetPrototypeEntityCommon>& Entity() const { return mPrototypeEntity; }
    // The loaded asset, untyped (null before done or when the bundle had none).
    const std::shared_ptr<Engine::Asset>& GetAsset() const { return mPrototypeEntity->mAssetPrototype; }
    bool IsSceneObject() const;
    // A new instance with its quoter for a template; null for other types (use GetAsset).
    Engine::SceneObject* CreateSceneObjectInstance(bool isInstanceActive = true);

protected:
    std::shared_ptr<AssetPrototypeEntityCommon> mPrototypeEntity;
};

template <typename T>
class AssetVisitor : public AssetVisitorBase {
public:
    using AssetVisitorBase::AssetVisitorBase;
    static constexpr bool kIsSceneObject = std::is_same_v<T, Engine::SceneObjectTemplate>;
    using InstanceType = std::conditional_t<kIsSceneObject, Engine::SceneObject*, std::shared_ptr<T>>;

    static std::string GetPoolKey(const std::string& assetName, const std::string& assetBundleName);
    std::string GetPoolKey() const { return AssetVisitorBase::GetPoolKey(); }
    std::shared_ptr<T> Asset() const { return std::dynamic_pointer_cast<T>(GetAsset()); }
    // A template: a new instance with a quoter holding the prototype; other types: the asset.
    InstanceType CreateAssetInstance(bool isInstanceActive = true) {
        if constexpr (kIsSceneObject) return CreateSceneObjectInstance(isInstanceActive);
        else {
            if (!IsLoaded())
                throw Engine::Exception(std::string("Cant Create Instance From a ") +
                                        AssetPrototypeEntityTypeName(mPrototypeEntity->mEntityLoadType) + " Entity");
            return Asset();
        }
    }
};

// Added to every template instance: holds a reference on the template's prototype while the
// instance exists (taken when the instance is first active).
class SceneObjectPrototypeQuoter : public Engine::Behaviour {
    VELMORA_TYPE(SceneObjectPrototypeQuoter, Engine::Behaviour)
public:
    void setVisitorKey(const std::string& key);
    void Awake() override;
    void OnDestroy() override;

    std::string mVisitorKey;
    std::shared_ptr<AssetVisitorBase> theVisitor;
    bool isAwake = false;
};

// Keeps any visitor alive as long as its scene object lives.
class AssertPrototypeQuoter : public Engine::Behaviour {
    VELMORA_TYPE(AssertPrototypeQuoter, Engine::Behaviour)
public:
    void setVisitor(std::shared_ptr<AssetVisitorBase> visitor) { theVisitor = std::move(visitor); }
    void OnDestroy() override { theVisitor.reset(); }
    std::shared_ptr<AssetVisitorBase> theVisitor;
};

struct AssetDefItem {
    std::string AssetsBundleName;
    std::string AssetName;
};

class AssetManager {
public:
    static AssetManager& GetInstance();
    static void ResetInstance();
    ~AssetManager();

    void Init();
    void Update();
    bool IsInit() const { return isInit; }

    template <typename T>
    std::shared_ptr<AssetVisitor<T>> GetObjectVisitor(const std::string& assetName, const std::string& assetBundleName) {
        return std::make_shared<AssetVisitor<T>>(Prototype(AssetTypeName<T>(), AssetTypeTag<T>(), assetBundleName, assetName, false));
    }
    template <typename T>
    std::shared_ptr<AssetVisitor<T>> LoadAssetAsync(const std::string& assetName, const std::string& assetBundleName) {
        return std::make_shared<AssetVisitor<T>>(Prototype(AssetTypeName<T>(), AssetTypeTag<T>(), assetBundleName, assetName, true));
    }
    // A text asset loaded now (scripts, configuration), or null when the bundle has none. The
    // prototype is released again unless somebody else holds it.
    std::shared_ptr<Engine::TextAsset> LoadTextAsset(const std::string& assetName, const std::string& assetBundleName) {
        auto visitor = GetObjectVisitor<Engine::TextAsset>(assetName, assetBundleName);
        return visitor->IsLoaded() ? visitor->CreateAssetInstance(true) : nullptr;
    }
    std::shared_ptr<AssetVisitor<Engine::SceneObjectTemplate>> GetSceneObjectVisitor(const std::string& assetName,
                                                                                    const std::string& assetBundleName) {
        return GetObjectVisitor<Engine::SceneObjectTemplate>(assetName, assetBundleName);
    }
    // A new visitor of the entity already pooled under this key; KeyNotFoundError otherwise.
    std::shared_ptr<AssetVisitorBase> GetSceneObjectVisitor(const std::string& visitorPoolKey);
    Engine::SceneObject* LoadSceneObjectAsset(const std::string& assetName, const std::string& assetBundleName);
    Engine::SceneObject* LoadSceneObjectAsset(const std::string& assetName, const std::string& assetBundleName, Engine::Transform* parent);
    std::vector<std::string> ListAssets(const std::string& assetBundleName);
    static bool CheckAssetBundleExist(const std::string& name);

    // The pool key of a (type name, bundle, asset) triple, bundle lower-cased (asset name when empty).
    static std::string PoolKeyOf(const std::string& typeName, const std::string& assetBundleName, const std::string& assetName);
    bool HasPrototype(const std::string& poolKey) const { return mPrototypePool.count(poolKey) > 0; }
    // Releases now every prototype nobody references (instead of after its delay): the files
    // under it changed (a watched source tree). Returns how many.
    size_t ReleaseUnreferenced();
    // Every pooled prototype, by pool key (inspection: the console, the leak report).
    const std::map<std::string, std::shared_ptr<AssetPrototypeEntityCommon>>& Prototypes() const { return mPrototypePool; }
    double m_UpdateRealTime = 0;

private:
    struct Check {
        std::string CheckKey;
        double CheckTime;
    };
    std::shared_ptr<AssetPrototypeEntityCommon> Prototype(const std::string& typeName, uint32_t typeTag, std::string bundleName,
                                                          const std::string& assetName, bool isAsync);
    std::shared_ptr<IAssetBundleVisitor> BundleVisitor(const std::string& bundleName);

    std::map<std::string, std::shared_ptr<AssetPrototypeEntityCommon>> mPrototypePool;
    std::deque<std::string> mLoadingPrototypeQueue;
    std::map<std::string, std::weak_ptr<IAssetBundleVisitor>> AssetBundleVisitorPool;
    std::deque<Check> mPrototypeNoReferencedCheckQueue;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool isInit = false;
};

template <typename T>
std::string AssetVisitor<T>::GetPoolKey(const std::string& assetName, const std::string& assetBundleName) {
    const std::string type = AssetTypeName<T>();
    return type + AssetManager::PoolKeyOf(type, assetBundleName, assetName);
}

}  // namespace GameFramework::AssetSystem
