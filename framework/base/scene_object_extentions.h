#pragma once
// Scene-object helpers that scripts reach as well.
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace GameFramework::Base {

class SceneObjectExtentions {
public:
    // Destroys the object: at the end of the frame while the game runs, otherwise at once.
    static void Dispose(Engine::SceneObject* obj) { Engine::Object::Destroy(obj); }
    static void Dispose(const Engine::Ref<Engine::SceneObject>& obj) { Engine::Object::Destroy(obj.Get()); }

    // The engine's object test: no object, or one that has been destroyed.
    template <typename T>
    static bool IsNull(const Engine::Ref<T>& obj) {
        return Engine::IsNull(obj);
    }
    template <typename T>
    static bool IsNotNull(const Engine::Ref<T>& obj) {
        return !Engine::IsNull(obj);
    }
};

}  // namespace GameFramework::Base
