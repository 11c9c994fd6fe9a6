#pragma once
// The script-facing asset facade (native forms; the Lua runtime wraps them). Loads assets and
// instantiates templates without visitors: it holds the visitors of the non-template assets it
// loaded until ReleaseAsset, while instances keep their template loaded themselves.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/bundle/asset.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "framework/assets/asset_manager.h"

namespace GameFramework {

class GameAPI {
public:
    template <typename T>
    using Result = typename AssetSystem::AssetVisitor<T>::InstanceType;

    template <typename T>
    static Result<T> LoadAsset(const std::string& assetName, const std::string& assetBundleName) {
        auto visitor = AssetSystem::AssetManager::GetInstance().GetObjectVisitor<T>(assetName, assetBundleName);
        if constexpr (!AssetSystem::AssetVisitor<T>::kIsSceneObject) HoldOnAsset(assetName, assetBundleName, visitor);
        return visitor->CreateAssetInstance(true);
    }
    static std::shared_ptr<Engine::Asset> LoadAsset(const std::string& assetName, const std::string& assetBundleName) {
        return LoadAsset<Engine::Asset>(assetName, assetBundleName);
    }

    // Runs on the application root; onComplete is called in a later frame (also for an asset
    // that is loaded already), never with null: a load that fails calls nothing.
    template <typename T>
    static void LoadAssetAsync(const std::string& assetName, const std::string& assetBundleName, std::function<void(Result<T>)> onComplete) {
        StartOnRoot(LoadRoutine<T>(assetName, assetBundleName, std::move(onComplete)));
    }
    static void LoadAssetAsync(const std::string& assetName, const std::string& assetBundleName,
                               std::function<void(std::shared_ptr<Engine::Asset>)> onComplete) {
        LoadAssetAsync<Engine::Asset>(assetName, assetBundleName, std::move(onComplete));
    }

    static void InstantiateAsync(const std::string& assetName, const std::string& assetBundleName,
                                 std::function<void(Engine::SceneObject*)> onComplete);
    // The instance goes under parent at its origin, unrotated, at unit scale.
    static void InstantiateAsync(const std::string& assetName, const std::string& assetBundleName, Engine::Transform* parent,
                                 std::function<void(Engine::SceneObject*)> onComplete);
    static void LoadAudioClip(const std::string& assetName, const std::string& assetBundleName,
                              const std::function<void(std::shared_ptr<Engine::AudioClip>)>& onComplete);
    static void LoadAudioClipAsync(const std::string& assetName, const std::string& assetBundleName,
                                   std::function<void(std::shared_ptr<Engine::AudioClip>)> onComplete);
    static void LoadMaterial(const std::string& assetName, const std::string& assetBundleName,
                             const std::function<void(std::shared_ptr<Engine::Material>)>& onComplete);
    static void LoadMaterialAsync(const std::string& assetName, const std::string& assetBundleName,
                                  std::function<void(std::shared_ptr<Engine::Material>)> onComplete);

    // Stores the visitor under "<asset>_<bundle>", releasing one held there before.
    static void HoldOnAsset(const std::string& assetName, const std::string& assetBundleName,
                            std::shared_ptr<AssetSystem::AssetVisitorBase> visitor);
    static void ReleaseAsset(const std::string& assetName, const std::string& assetBundleName);
    static size_t HeldCount() { return m_AllVisitor.size(); }
    static void ResetForTests() { m_AllVisitor.clear(); }

private:
    template <typename T>
    static Engine::Routine LoadRoutine(std::string assetName, std::string assetBundleName, std::function<void(Result<T>)> onComplete) {
        auto visitor = AssetSystem::AssetManager::GetInstance().LoadAssetAsync<T>(assetName, assetBundleName);
        // Never inside the call, even when the asset is there already.
        do {
            co_await Engine::NextFrame{};
        } while (!visitor->IsDone());
        if constexpr (!AssetSystem::AssetVisitor<T>::kIsSceneObject) HoldOnAsset(assetName, assetBundleName, visitor);
        auto result = visitor->CreateAssetInstance(true);
        if (result && onComplete) onComplete(result);
    }
    static void StartOnRoot(Engine::Routine routine);

    static inline std::map<std::string, std::shared_ptr<AssetSystem::AssetVisitorBase>> m_AllVisitor;
};

}  // namespace GameFramework
