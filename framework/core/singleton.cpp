/*
 * Holds what the singleton templates share: the list of reset functions and a search over all
 * loaded scenes.
 */
#include "framework/core/singleton.h"

namespace GameFramework {
namespace detail {

namespace {
// SingletonObject registers during static initialisation, possibly before globals here would be
// built; a function-local static is ready by then.
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}
}  // namespace

void RegisterSingletonReset(void (*reset)()) { Resets().push_back(reset); }

std::vector<Engine::SceneObject*> FindObjectsWith(const Engine::TypeInfo& type) {
    std::vector<Engine::SceneObject*> out;
    for (Engine::Scene* scene : Engine::SceneManager::LoadedScenes())
        for (Engine::SceneObject* root : scene->RootObjects())
            for (Engine::Transform* t : root->GetComponentsInChildren<Engine::Transform>(false))
                if (t->GetSceneObject()->GetComponent(type)) out.push_back(t->GetSceneObject());
    return out;
}

}  // namespace detail

void ResetSingletonsForTests() {
    for (auto reset : detail::Resets()) reset();
}

}  // namespace GameFramework
