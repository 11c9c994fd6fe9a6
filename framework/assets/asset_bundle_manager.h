#pragma once
// Opens each bundle once from the update folder, the expansion container or the package, keeps
// it while visitors reference it, loads its dependencies with it, and unloads it 5 seconds after
// the last reference is gone. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/asset_bundle.h"

namespace Engine {
class Scene;
}

namespace GameFramework::AssetSystem {

enum class AssetBundleEntityType : int32_t { TYPE_STANDBY = 0, TYPE_LOADING = 1, TYPE_LOADED = 2 };

inline constexpr const char* kManifestNotInitialized =
    "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()";

class AssetBundleEntity {
public:
    AssetBundleEntity(std::string name, std::function<void(const std::string&)> onNoReferenced)
        : m_AssetBundleName(std::move(name)), onNoReferenced(std::move(onNoReferenced)) {}

    std::string m_AssetBundleName;
    AssetBundleEntityType m_EntityType = AssetBundleEntityType::TYPE_STANDBY;
    std::shared_ptr<Engine::AssetBundleCreateRequest> m_Request;
    std::shared_ptr<Engine::AssetBundle> m_AssetBundle;
    int32_t m_ReferencedCount = 0;
    std::function<void(const std::string&)> onNoReferenced;
    // Why the last load failed; empty unless it did. A failed entity is back in TYPE_STANDBY, so
    // the next request opens it again.
    std::string m_LoadError;

    bool willUnload() const { return m_ReferencedCount <= 0; }
    bool IsLoaded() const { return m_EntityType == AssetBundleEntityType::TYPE_LOADED; }
    bool IsFailed() const { return !m_LoadError.empty(); }
    // Loaded, or failed: nothing more will happen until somebody asks again.
    bool IsSettled() const { return IsLoaded() || IsFailed(); }
    float LoadProgress() const;
    void LoadAsync();
    // Main thread, per frame while loading. A failed open marks the entity failed and logs
    // "Load AssetBundle "{0}" faild" with the reason, once.
    void Update();
    // Throws "Load AssetBundle "{0}" faild" (the entity is marked failed first).
    void LoadImmediately();
    void Unload();
    void AddReference() { ++m_ReferencedCount; }
    void ReleaseReference();

private:
    void Loaded(std::shared_ptr<Engine::AssetBundle> bundle);
    void Fail(std::string reason);
};

class IAssetBundleVisitor {
public:
    virtual ~IAssetBundleVisitor() = default;
    virtual const std::string& AssetBundleName() const = 0;
    // Done once every bundle it covers is loaded or has failed.
    virtual bool IsDone() const = 0;
    // Done, and at least one of its bundles failed: its assets read as null.
    virtual bool IsFailed() const = 0;
    virtual float Progress() const = 0;
    virtual void LoadAssetBundleImmediately() = 0;
    virtual std::vector<std::string> ListAssets() = 0;
    virtual std::shared_ptr<Engine::Asset> LoadAsset(const std::string& name, uint32_t typeTag) = 0;
    // Null when the visitor failed.
    virtual std::shared_ptr<Engine::AssetBundleRequest> LoadAssetAsync(const std::string& name, uint32_t typeTag) = 0;
    virtual std::vector<std::shared_ptr<Engine::Asset>> LoadAllAsset() = 0;
    virtual void Update() = 0;

    template <typename T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, T::kTypeTag));
    }
};

class AssetBundleVisitor : public IAssetBundleVisitor {
public:
    explicit AssetBundleVisitor(std::shared_ptr<AssetBundleEntity> main);
    ~AssetBundleVisitor() override;

    const std::string& AssetBundleName() const override { return m_main->m_AssetBundleName; }
    bool IsDone() const override { return m_IsDone; }
    bool IsFailed() const override { return m_IsFailed; }
    float Progress() const override { return m_Progress; }
    std::shared_ptr<Engine::Asset> LoadAsset(const std::string& name, uint32_t typeTag) override;
    std::shared_ptr<Engine::AssetBundleRequest> LoadAssetAsync(const std::string& name, uint32_t typeTag) override;
    std::vector<std::shared_ptr<Engine::Asset>> LoadAllAsset() override;
    // The main bundle; throws "AssetBundleVisitor is not Ready" before done.
    Engine::AssetBundle& GetAssetBundle() const;
    const std::shared_ptr<AssetBundleEntity>& MainEntity() const { return m_main; }
    using IAssetBundleVisitor::LoadAsset;

protected:
    void RequireDone() const;
    std::shared_ptr<AssetBundleEntity> m_main;
    bool m_IsDone = false;
    bool m_IsFailed = false;
    float m_Progress = 0;
};

class AssetBundleIndependentVisitor : public AssetBundleVisitor {
public:
    using AssetBundleVisitor::AssetBundleVisitor;
    void LoadAssetBundleImmediately() override;
    std::vector<std::string> ListAssets() override;
    void Update() override;
};

class AssetBundleWithDependesVisitor : public AssetBundleVisitor {
public:
    AssetBundleWithDependesVisitor(std::shared_ptr<AssetBundleEntity> main, std::vector<std::shared_ptr<AssetBundleEntity>> dependencies);
    ~AssetBundleWithDependesVisitor() override;
    void LoadAssetBundleImmediately() override;
    std::vector<std::string> ListAssets() override;
    void Update() override;
    const std::vector<std::shared_ptr<AssetBundleEntity>>& Dependencies() const { return mDependesAssetBundleEntitys; }

private:
    std::vector<std::shared_ptr<AssetBundleEntity>> mDependesAssetBundleEntitys;
};

class AssetBundleManifestVisitor : public AssetBundleIndependentVisitor {
public:
    using AssetBundleIndependentVisitor::AssetBundleIndependentVisitor;
    static constexpr const char* manifestAssetBundleName = "AssetBundleManifest";

    // Both throw IOError "the manifest bundle "<name>" cannot be loaded: <reason>" when it failed.
    void LoadAssetBundleManifestAsync();
    void LoadAssetBundleManifest();
    bool IsAssetBundleManifestReady();
    void DoSetAssetBundleManifest();
    const std::shared_ptr<Engine::AssetBundleManifest>& Manifest() const { return m_manifest; }
    // Why the manifest can never become ready (its bundle cannot be opened, or holds no
    // manifest); nothing while it is still loading or once it is ready.
    std::optional<std::string> LoadFailure() const;

private:
    // Throws IOError naming the bundle and why when it failed to load.
    void RequireBundle() const;
    std::shared_ptr<Engine::AssetBundleRequest> m_manifestRequest;
    std::shared_ptr<Engine::AssetBundleManifest> m_manifest;
    bool m_reportedMissing = false;
};

// Where a bundle's engine bundle is: a file (or package path) and the offset inside it.
struct BundleLocation {
    std::string path;
    uint64_t offset = 0;
};

class AssetBundleManager {
public:
    static AssetBundleManager& GetInstance();
    // A fresh manager (tests; the game keeps one for the whole run).
    static void ResetInstance();
    ~AssetBundleManager();

    std::shared_ptr<AssetBundleManifestVisitor> Initialize(const std::string& manifestAssetBundleName = "GameRes");
    std::shared_ptr<IAssetBundleVisitor> LoadAssetBundle(const std::string& name, bool InDependent = false);
    std::shared_ptr<IAssetBundleVisitor> LoadAssetBundleAsync(const std::string& name, bool InDependent = false);
    std::vector<std::string> GetAssetBundleAllDependenciesWithRemap(const std::string& name) const;
    std::vector<std::string> GetAssetBundleDirectDependenciesWithRemap(const std::string& name) const;
    static std::string RemapVariantName(const std::string& name) { return name; }
    void Update();
    bool checkDependensLoaded(const std::vector<std::string>& names) const;

    void SetAssetBundleManifest(std::shared_ptr<Engine::AssetBundleManifest> manifest);
    const std::shared_ptr<Engine::AssetBundleManifest>& GetAssetBundleManifest() const { return m_AssetBundleManifest; }
    // Update folder, then the enabled expansion container, then the package.
    static BundleLocation Locate(const std::string& name);
    bool HasEntity(const std::string& name) const { return m_AssetBundleEntityPool.count(name) > 0; }
    std::shared_ptr<AssetBundleEntity> FindEntity(const std::string& name) const;
    // Unloads now every loaded bundle nobody references (instead of after its delay), so that
    // the next load opens its file again (a watched source tree packed anew). Returns how many.
    size_t UnloadUnreferenced();
    // Every bundle entity, by name (inspection: the console, the leak report).
    const std::map<std::string, std::shared_ptr<AssetBundleEntity>>& Entities() const { return m_AssetBundleEntityPool; }
    double m_UpdateRealTime = 0;

private:
    struct Check {
        std::string CheckKey;
        double CheckTime;
    };
    std::shared_ptr<AssetBundleEntity> GetEntity(const std::string& name, bool async);
    void Track(const std::shared_ptr<IAssetBundleVisitor>& visitor);
    std::shared_ptr<IAssetBundleVisitor> NewTrackedVisitor(const std::string& name, bool InDependent, bool async);
    void OnNoReferenced(const std::string& name);
    bool ProvideScene(const std::string& name, Engine::Scene& scene);

    std::map<std::string, std::shared_ptr<AssetBundleEntity>> m_AssetBundleEntityPool;
    std::deque<std::string> m_InProgressAssetBundleEntitys;
    std::deque<std::weak_ptr<IAssetBundleVisitor>> m_InProgressAssetBundleVisitors;
    std::deque<Check> mAssetBundleEntityNoReferencedCheckQueue;
    std::shared_ptr<Engine::AssetBundleManifest> m_AssetBundleManifest;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // entities outliving the manager call nothing
    int m_sceneProvider = -1;
    std::shared_ptr<IAssetBundleVisitor> m_sceneVisitor;  // the bundle of the scene last provided
};

}  // namespace GameFramework::AssetSystem
