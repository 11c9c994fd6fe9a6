/*
 * Loads assets for callers that give a callback instead of managing visitors, by picking the type
 * for the LoadAsset and LoadAssetAsync templates. The synchronous forms call back before
 * returning; the asynchronous ones run a routine on the application root and throw when there is
 * no root. Visitors of clips and materials stay in m_AllVisitor until ReleaseAsset drops them or a
 * later load under the same key replaces them.
 */
#include "framework/core/game_api.h"

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "framework/core/routine_host.h"

namespace GameFramework {

using Engine::AudioClip;
using Engine::Material;
using Engine::SceneObjectTemplate;

void GameAPI::StartOnRoot(Engine::Routine routine) { RoutineHost::Get().StartRoutine(std::move(routine)); }

void GameAPI::HoldOnAsset(const std::string& assetName, const std::string& assetBundleName,
                          std::shared_ptr<AssetSystem::AssetVisitorBase> visitor) {
    m_AllVisitor[assetName + "_" + assetBundleName] = std::move(visitor);
}

void GameAPI::ReleaseAsset(const std::string& assetName, const std::string& assetBundleName) {
    // The key has to be built as in HoldOnAsset; one that is not held is ignored.
    m_AllVisitor.erase(assetName + "_" + assetBundleName);
}

void GameAPI::InstantiateAsync(const std::string& assetName, const std::string& assetBundleName,
                               std::function<void(Engine::SceneObject*)> onComplete) {
    LoadAssetAsync<SceneObjectTemplate>(assetName, assetBundleName, std::move(onComplete));
}

void GameAPI::InstantiateAsync(const std::string& assetName, const std::string& assetBundleName, Engine::Transform* parent,
                               std::function<void(Engine::SceneObject*)> onComplete) {
    // The load ends in a later frame, when parent may be gone, so the callback keeps a Ref and
    // tests it before use. Without a live parent the instance stays where it was created, but its
    // local position, rotation and scale are still reset.
    Engine::Ref<Engine::Transform> home(parent);
    LoadAssetAsync<SceneObjectTemplate>(assetName, assetBundleName, [home, onComplete = std::move(onComplete)](Engine::SceneObject* instance) {
        // LoadRoutine tests the result before calling back, so instance is not null here.
        Engine::Transform* t = instance->GetTransform();
        if (home) t->SetParent(home.Get(), false);
        t->SetLocalPosition(Engine::Vector3(0, 0, 0));
        t->SetLocalRotation(Engine::Quaternion(0, 0, 0, 1));
        t->SetLocalScale(Engine::Vector3(1, 1, 1));
        if (onComplete) onComplete(instance);
    });
}

void GameAPI::LoadAudioClip(const std::string& assetName, const std::string& assetBundleName,
                            const std::function<void(std::shared_ptr<AudioClip>)>& onComplete) {
    auto clip = LoadAsset<AudioClip>(assetName, assetBundleName);
    // Hands on whatever LoadAsset returned, without the null test that LoadRoutine makes.
    if (onComplete) onComplete(clip);
}

void GameAPI::LoadAudioClipAsync(const std::string& assetName, const std::string& assetBundleName,
                                 std::function<void(std::shared_ptr<AudioClip>)> onComplete) {
    LoadAssetAsync<AudioClip>(assetName, assetBundleName, std::move(onComplete));
}

void GameAPI::LoadMaterial(const std::string& assetName, const std::string& assetBundleName,
                           const std::function<void(std::shared_ptr<Material>)>& onComplete) {
    auto material = LoadAsset<Material>(assetName, assetBundleName);
    if (onComplete) onComplete(material);
}

void GameAPI::LoadMaterialAsync(const std::string& assetName, const std::string& assetBundleName,
                                std::function<void(std::shared_ptr<Material>)> onComplete) {
    LoadAssetAsync<Material>(assetName, assetBundleName, std::move(onComplete));
}

}  // namespace GameFramework
