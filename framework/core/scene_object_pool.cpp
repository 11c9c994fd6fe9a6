/*
 * Hands out instances by asset and bundle and takes them back for reuse. Create pops a parked
 * object, or loads a new one and tags it with its key; Recover reads the tag, deactivates the
 * object and parks it under the cache root. Init has to run first, as it makes that root and lets
 * Update count towards the timed clear. ClearCache empties the stacks but keeps the keys, so
 * objects still in use can come back, while Destroy drops the keys too.
 */
#include "framework/core/scene_object_pool.h"

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "framework/assets/asset_manager.h"

namespace GameFramework {

VELMORA_DEFINE_TYPE(SceneObjectPoolItem, "GameFramework.SceneObjectPoolItem") { type.Field("cacheKey", &SceneObjectPoolItem::cacheKey); }

// Calling it again forgets the parked references but keeps an existing root.
void SceneObjectPool::Init() {
    m_cache.clear();
    if (!m_cacheRoot) {
        Engine::SceneObject* root = Engine::SceneObject::Create(kCacheRootName);
        Engine::SceneManager::DontDestroyOnLoad(root);
        m_cacheRoot = root->GetTransform();
    }
    m_init = true;
}

void SceneObjectPool::Update(float deltaTime) {
    if (!m_init || !isAutoClear) return;
    countTime += deltaTime;
    // At exactly 30 s, with the default limit, nothing is cleared yet; time beyond the limit is
    // dropped by the reset.
    if (countTime > autoClearTime) {
        ClearCache();
        countTime = 0.0f;
    }
}

size_t SceneObjectPool::Parked(const std::string& cacheKey) const {
    auto it = m_cache.find(cacheKey);
    return it == m_cache.end() ? 0 : it->second.size();
}

Engine::SceneObject* SceneObjectPool::Create(const std::string& assetName, const std::string& assetBundleName, Engine::Transform* parent,
                                             bool active, const Engine::Vector3& offset) {
    const std::string key = assetBundleName + "_" + assetName;
    auto& stack = m_cache[key];
    Engine::SceneObject* instance = nullptr;
    // Takes the most recently parked object first and discards references whose object is gone or
    // due for destruction.
    while (!instance && !stack.empty()) {
        instance = stack.back().Get();
        stack.pop_back();
        if (instance && instance->IsDestroyRequested()) instance = nullptr;
    }
    Engine::Transform* home = parent ? parent : m_cacheRoot.Get();
    if (!instance) {
        instance = AssetSystem::AssetManager::GetInstance().LoadSceneObjectAsset(assetName, assetBundleName, home);
        if (!instance) return nullptr;
        // Matches the state of a parked object, so new and reused ones are both placed before the
        // final SetActive.
        instance->SetActive(false);
        instance->AddComponent<SceneObjectPoolItem>()->cacheKey = key;
    }
    instance->GetTransform()->SetParent(home, false);
    instance->GetTransform()->SetLocalPosition(offset);
    instance->SetActive(active);
    return instance;
}

void SceneObjectPool::Recover(Engine::SceneObject* instance) {
    if (!instance) return;
    auto* item = instance->GetComponent<SceneObjectPoolItem>();
    if (!item) return;
    auto it = m_cache.find(item->cacheKey);
    if (it == m_cache.end()) {
        // Its key went with Destroy: nothing can take it out again, so it goes.
        Engine::Object::Destroy(instance);
        return;
    }
    instance->SetActive(false);
    instance->GetTransform()->SetParent(m_cacheRoot.Get(), false);
    it->second.emplace_back(instance);
}

void SceneObjectPool::ClearCache() {
    for (auto& [key, stack] : m_cache) stack.clear();
    Engine::Transform* root = m_cacheRoot.Get();
    if (!root) return;
    // DestroyImmediate shrinks the child list at once, so that branch takes the last child until
    // none is left instead of counting up.
    if (Engine::Runtime::IsPlaying()) {
        // Deferred destruction: the children stay until the end of the frame.
        for (int i = 0, n = root->ChildCount(); i < n; ++i) Engine::Object::Destroy(root->GetChild(i)->GetSceneObject());
    } else {
        while (root->ChildCount() > 0) Engine::Object::DestroyImmediate(root->GetChild(root->ChildCount() - 1)->GetSceneObject());
    }
}

void SceneObjectPool::Destroy() {
    ClearCache();
    m_cache.clear();
}

}  // namespace GameFramework
