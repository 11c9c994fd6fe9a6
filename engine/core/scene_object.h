#pragma once
// Scene objects: a name, an active flag, a transform, components and child objects. An object
// owns its components and children; a scene owns its root objects.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace Engine {

class Scene;
class Transform;

class SceneObject final : public Object {
public:
    // A new active object under `parent`, or a root of the active scene.
    static SceneObject* Create(std::string name, Transform* parent = nullptr);
    // A new root object in the given scene (templates use a scene that is never loaded).
    static SceneObject* CreateIn(Scene& scene, std::string name);
    ~SceneObject() override;

    Transform* GetTransform() const noexcept { return m_transform; }
    Scene* GetScene() const noexcept { return m_scene; }

    void SetActive(bool active);
    bool ActiveSelf() const noexcept { return m_activeSelf; }
    bool ActiveInHierarchy() const noexcept { return m_activeInHierarchy; }
    // The layer (0..31) that cameras' culling masks select by.
    int Layer() const noexcept { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    template <typename T> T* AddComponent() {
        auto component = std::make_unique<T>();
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);
    template <typename T> T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    Component* GetComponent(const TypeInfo& type) const;
    template <typename T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitSubtree(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitSubtree(includeInactive, [&](const SceneObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <typename T> T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->m_parent)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const noexcept { return m_components; }
    // Counts components added and removed on every object: caches of an object's components
    // (UI layout) stay valid while it stands still.
    static uint64_t ComponentChangeCount() noexcept { return s_componentChanges; }

    // Finds an active object by name, or by "root/child/grandchild" path, across loaded scenes.
    static SceneObject* Find(std::string_view name);
    // Clones the subtree of `original` (components through the type registry) under `parent`,
    // or as a root of the active scene.
    static SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);

private:
    static inline uint64_t s_componentChanges = 0;
    friend class Transform;
    friend class Scene;
    friend class Component;
    friend class SceneManager;
    explicit SceneObject(std::string name);

    void Attach(std::unique_ptr<Component> component);
    void RemoveComponent(Component& component);
    void DestroyNow() override;
    void RefreshActive(bool parentActive);
    void ActivateComponents();
    void DeactivateComponents();
    bool ParentActive() const;
    void BeginDestroy();
    // This object and all below it now belong to `scene`.
    void SetSceneOfSubtree(Scene* scene);
    template <typename F> void VisitSubtree(bool includeInactive, F&& visit) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        VisitFrom(includeInactive, visit);
    }
    template <typename F> bool VisitFrom(bool includeInactive, F& visit) const {
        if (!visit(*this)) return false;
        for (auto& child : m_children) {
            if (!includeInactive && !child->m_activeInHierarchy) continue;
            if (!child->VisitFrom(includeInactive, visit)) return false;
        }
        return true;
    }

    Scene* m_scene = nullptr;
    SceneObject* m_parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Transform* m_transform = nullptr;
    bool m_activeSelf = true;
    int m_layer = 0;
    bool m_activeInHierarchy = false;
    bool m_destroying = false;
};

}  // namespace Engine
