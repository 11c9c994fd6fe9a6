/*
 * Publishes the asset facade and the scene object pool to Lua under the GameFramework names. The
 * engine's asset and audio types are bound first, then GameAPI's static functions, then the pool
 * with its shared instance, methods and auto-clear fields. Most GameAPI entries are thin lambdas
 * that fix one C++ signature and pass the callback on. The pool is bound through member pointers,
 * so a script works on the same object as C++ callers.
 */
#include "framework/core/core_lua.h"

#include "engine/audio/audio_lua.h"
#include "engine/bundle/bundle_lua.h"
#include "engine/lua/lua.h"
#include "framework/core/game_api.h"
#include "framework/core/scene_object_pool.h"

namespace GameFramework {

namespace {
// Scripts get the result as the callback's only argument.
template <typename T>
using Callback = std::function<void(std::shared_ptr<T>)>;
}  // namespace

void RegisterCoreLuaClasses() {
    // The static initialiser makes later calls do nothing. Should a binding throw, done stays
    // uninitialised and the next call runs the whole lambda again.
    static const bool done = [] {
        using namespace Engine::Lua;
        BindAssets();
        BindAudio();  // clips reach load callbacks
        // Only a tag to hang the static functions on; scripts see the name given to Class.
        struct GameAPIStatics {};
        // InstantiateAsync is registered twice under one name, and the parent argument tells the
        // two apart. Of the load functions, those without Async call back before they return, the
        // others in a later frame.
        Class<GameAPIStatics>("GameFramework.GameAPI")
            .Static("InstantiateAsync",
                    [](const std::string& asset, const std::string& bundle, std::function<void(Engine::SceneObject*)> done) {
                        GameAPI::InstantiateAsync(asset, bundle, std::move(done));
                    },
                    Names{"assetName", "assetBundleName", "onComplete"})
            .Static("InstantiateAsync",
                    [](const std::string& asset, const std::string& bundle, Engine::Transform* parent,
                       std::function<void(Engine::SceneObject*)> done) {
                        GameAPI::InstantiateAsync(asset, bundle, parent, std::move(done));
                    },
                    Names{"assetName", "assetBundleName", "parent", "onComplete"})
            .Static("LoadAudioClip",
                    [](const std::string& asset, const std::string& bundle, Callback<Engine::AudioClip> done) {
                        GameAPI::LoadAudioClip(asset, bundle, done);
                    },
                    Names{"assetName", "assetBundleName", "onComplete"})
            .Static("LoadAudioClipAsync",
                    [](const std::string& asset, const std::string& bundle, Callback<Engine::AudioClip> done) {
                        GameAPI::LoadAudioClipAsync(asset, bundle, std::move(done));
                    },
                    Names{"assetName", "assetBundleName", "onComplete"})
            .Static("LoadMaterial",
                    [](const std::string& asset, const std::string& bundle, Callback<Engine::Material> done) {
                        GameAPI::LoadMaterial(asset, bundle, done);
                    },
                    Names{"assetName", "assetBundleName", "onComplete"})
            .Static("LoadMaterialAsync",
                    [](const std::string& asset, const std::string& bundle, Callback<Engine::Material> done) {
                        GameAPI::LoadMaterialAsync(asset, bundle, std::move(done));
                    },
                    Names{"assetName", "assetBundleName", "onComplete"})
            .Static("ReleaseAsset", &GameAPI::ReleaseAsset, Names{"assetName", "assetBundleName"});
        // Instance goes through SingletonClass on each access, which creates the pool on first
        // use. The defaults belong to Create's last two parameters, so a script may leave out
        // active (true) and offset (zero) but has to give asset, bundle and parent.
        Class<SceneObjectPool>("GameFramework.SceneObjectPool")
            .StaticProperty("Instance", [] { return NotNull(&SceneObjectPool::Instance()); })
            .Method("Init", &SceneObjectPool::Init)
            .Method("Update", &SceneObjectPool::Update, Names{"deltaTime"})
            .Method("Create", &SceneObjectPool::Create, Defaults(true, Engine::Vector3::Zero()),
                    Names{"assetName", "assetBundleName", "parent", "active", "offset"})
            .Method("Recover", &SceneObjectPool::Recover, Names{"instance"})
            .Method("ClearCache", &SceneObjectPool::ClearCache)
            .Method("Destroy", &SceneObjectPool::Destroy)
            .Field("isAutoClear", &SceneObjectPool::isAutoClear)
            .Field("autoClearTime", &SceneObjectPool::autoClearTime)
            .Field("countTime", &SceneObjectPool::countTime);
        return true;
    }();
    (void)done;
}

}  // namespace GameFramework
