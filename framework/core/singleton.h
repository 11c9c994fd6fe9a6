/*
 * Gives each type T one shared instance, found or made on demand and kept in a static per T. The
 * two component forms look for an existing T in the loaded scenes before creating one, and hold it
 * by a Ref. SingletonClass and SingletonObject also register a function that puts their statics
 * back to the initial state, and ResetSingletonsForTests runs those functions.
 */
#pragma once
// The three singleton bases of the framework's managers.
//   SingletonClass<T>  plain managers, created on first access, live for the whole run
//   SceneSingleton<T>  managers that are components (routines, per-frame calls), gathered
//                      under the "Boot" scene object
//   SingletonObject<T> a component singleton behind a lock that refuses to come back after quit
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace GameFramework {

namespace detail {
// Tests start each case from a clean process state; the game never calls this.
void RegisterSingletonReset(void (*reset)());
std::vector<Engine::SceneObject*> FindObjectsWith(const Engine::TypeInfo& type);
}  // namespace detail
void ResetSingletonsForTests();

template <typename T>
class SingletonClass {
public:
    static T& Instance() {
        if (!s_instance) {
            // s_instance is set only after T's constructor returns, so that constructor must not
            // call Instance().
            s_instance = std::make_unique<T>();
            // Registers once per T, though the instance may be rebuilt after a reset.
            static const bool registered = (detail::RegisterSingletonReset([] { s_instance.reset(); }), true);
            (void)registered;
        }
        return *s_instance;
    }
    static T& GetInstance() { return Instance(); }
    static bool HasInstance() { return s_instance != nullptr; }

protected:
    SingletonClass() = default;

private:
    static inline std::unique_ptr<T> s_instance;
};

template <typename T>
class SceneSingleton : public Engine::Behaviour {
public:
    static T* Instance() {
        if (T* existing = s_instance.Get()) return existing;
        for (Engine::SceneObject* o : detail::FindObjectsWith(T::StaticType())) {
            if (T* found = o->GetComponent<T>()) {
                s_instance = found;
                return found;
            }
        }
        Engine::SceneObject* object = Engine::SceneObject::Create(T::StaticType().name);
        T* created = object->AddComponent<T>();  // its Awake registers it
        s_instance = created;
        // Awake, and with it Init, has run by now, so Init sees the object before it is placed
        // under "Boot".
        Engine::SceneObject* boot = Engine::SceneObject::Find("Boot");
        if (!boot) {
            boot = Engine::SceneObject::Create("Boot");
            Engine::SceneManager::DontDestroyOnLoad(boot);
        }
        object->GetTransform()->SetParent(boot->GetTransform());
        return created;
    }
    static bool HasInstance() { return static_cast<bool>(s_instance); }

    virtual void Startup() {}
    virtual void Init() {}
    virtual Engine::Routine DelayCo() { co_await Engine::NextFrame{}; }
    virtual void Dispose() {}

    void DestroySelf() {
        // Dispose still sees this object as the instance. Clearing the reference before the
        // destruction lets a later Instance() build a new one.
        Dispose();
        s_instance = nullptr;
        Engine::Object::DestroyImmediate(GetSceneObject());
    }
    void DelayDestroySelf() { StartRoutine(CoDestroySelf()); }

    void Awake() override {
        // The first component to wake claims the slot and runs Init; a later duplicate destroys
        // its whole scene object, not just itself.
        if (!s_instance) {
            s_instance = static_cast<T*>(this);
            Engine::SceneManager::DontDestroyOnLoad(GetSceneObject());
            Init();
        } else if (s_instance.Get() != this) {
            Engine::Object::DestroyImmediate(GetSceneObject());
        }
    }

protected:
    Engine::Routine CoDestroySelf() {
        // DelayCo is virtual, so T sets how long the end is put off; the default is one frame.
        co_await DelayCo();
        DestroySelf();
    }

private:
    static inline Engine::Ref<T> s_instance;
};

template <typename T>
class SingletonObject : public Engine::Behaviour {
public:
    static T* Instance() {
        (void)s_resetRegistered;
        const std::string& typeName = T::StaticType().name;
        // OnDestroy sets this flag whatever the reason the component goes, so from then on
        // Instance() returns null and callers have to expect that.
        if (s_applicationIsQuitting) {
            Engine::Debug::LogWarning("[Singleton] Instance '" + typeName +
                                      "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        // The mutex is not recursive and stays held while AddComponent runs, so T must not call
        // Instance() from its Awake.
        std::lock_guard lock(s_lock);
        if (!s_instance) {
            auto objects = detail::FindObjectsWith(T::StaticType());
            s_instance = objects.empty() ? nullptr : objects.front()->template GetComponent<T>();
            // The first match is kept and returned despite the error. While it lives, later calls
            // find s_instance set and skip this block, so the error is not repeated.
            if (objects.size() > 1) {
                Engine::Debug::LogError(
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                    "Reopenning the scene might fix it.");
                return s_instance.Get();
            }
            // Only an object created here is made to survive scene loads; one that was found stays
            // as its scene has it.
            if (!s_instance) {
                Engine::SceneObject* object = Engine::SceneObject::Create(typeName);
                s_instance = object->AddComponent<T>();
                Engine::SceneManager::DontDestroyOnLoad(object);
            } else {
                Engine::Debug::Log("[Singleton] Using instance already created: " + s_instance->GetSceneObject()->GetName());
            }
        }
        return s_instance.Get();
    }
    static bool applicationIsQuitting() { return s_applicationIsQuitting; }

    void OnDestroy() override { s_applicationIsQuitting = true; }

private:
    static inline std::mutex s_lock;
    static inline Engine::Ref<T> s_instance;
    static inline bool s_applicationIsQuitting = false;
    // A static member of a class template is instantiated only when used, so the (void) mention in
    // Instance() is what brings this registration about.
    static inline const bool s_resetRegistered =
        (detail::RegisterSingletonReset([] { s_applicationIsQuitting = false; s_instance = nullptr; }), true);
};

}  // namespace GameFramework
