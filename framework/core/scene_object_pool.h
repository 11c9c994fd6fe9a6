#pragma once
// Keeps instantiated scene objects for reuse, keyed by the bundle and asset they were made
// from ("<bundle>_<asset>"), and empties itself every autoClearTime seconds.
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "framework/core/singleton.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

namespace GameFramework {

// Marks instances the pool made, and the stack they go back to.
class SceneObjectPoolItem : public Engine::Component {
    VELMORA_TYPE(SceneObjectPoolItem, Engine::Component)
public:
    std::string cacheKey;
};

class SceneObjectPool : public SingletonClass<SceneObjectPool> {
public:
    static constexpr const char* kCacheRootName = "SceneObjectPoolRoot";

    void Init();
    // Does nothing before Init.
    void Update(float deltaTime);
    Engine::SceneObject* Create(const std::string& assetName, const std::string& assetBundleName, Engine::Transform* parent, bool active,
                                const Engine::Vector3& offset);
    void Recover(Engine::SceneObject* instance);
    void ClearCache();
    void Destroy();

    Engine::Transform* CacheRoot() const { return m_cacheRoot.Get(); }
    size_t Parked(const std::string& cacheKey) const;
    bool HasKey(const std::string& cacheKey) const { return m_cache.count(cacheKey) > 0; }

    bool isAutoClear = true;
    float autoClearTime = 30.0f;
    float countTime = 0.0f;

private:
    std::map<std::string, std::vector<Engine::Ref<Engine::SceneObject>>> m_cache;
    Engine::Ref<Engine::Transform> m_cacheRoot;
    bool m_init = false;
};

}  // namespace GameFramework
