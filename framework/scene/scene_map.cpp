/*
 * Keeps two replaceable hooks in file-level variables and forwards map creation and saving to
 * them, doing nothing while a hook is empty.
 */
#include "framework/scene/scene_map.h"

namespace Game::SceneSystem {
namespace {
SceneMap::CreateMap g_create;
SceneMap::SaveMap g_save;
}  // namespace

void SceneMap::Use(CreateMap create, SaveMap save) {
    g_create = std::move(create);
    g_save = std::move(save);
}

// The name is taken by value because the routine can outlive the caller's string.
Engine::Routine SceneMap::Create(std::string sceneName) {
    if (g_create) co_await g_create(std::move(sceneName));
}

void SceneMap::Save(bool isAsync) {
    if (g_save) g_save(isAsync);
}

}  // namespace Game::SceneSystem
