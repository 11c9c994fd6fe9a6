/*
 * Builds, clones, finds and destroys scene objects, and drives the handlers of their behaviours.
 * An object is owned by its parent's child list or by its scene's root list, and is linked there
 * before RefreshActive works out whether it is active. A change of that state runs Awake, OnEnable
 * or OnDisable through Guarded and tells Runtime which behaviours are live. Handlers can change
 * the hierarchy under a running loop, so loops go by index and state is read again after each
 * call.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/detail/guarded.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace Engine {

using detail::Guarded;

// The Transform is put in directly because Attach refuses one. The object has no scene yet, so it
// can't be active until its creator sets m_scene and calls RefreshActive.
SceneObject::SceneObject(std::string name) {
    SetName(std::move(name));
    auto transform = std::make_unique<Transform>();
    m_transform = transform.get();
    transform->m_owner = this;
    m_components.push_back(std::move(transform));
}

SceneObject::~SceneObject() {
    // Children first, then components, so every handle reads null before memory goes.
    m_children.clear();
    while (!m_components.empty()) m_components.pop_back();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    if (parent) {
        SceneObject* owner = parent->GetSceneObject();
        auto object = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
        SceneObject* raw = object.get();
        raw->m_scene = owner->m_scene;
        raw->m_parent = owner;
        owner->m_children.push_back(std::move(object));
        // Scene, parent and ownership are set before this call, which reads m_scene and may start
        // the object as active.
        raw->RefreshActive(owner->m_activeInHierarchy);
        return raw;
    }
    return CreateIn(SceneManager::GetActiveScene(), std::move(name));
}

SceneObject* SceneObject::CreateIn(Scene& scene, std::string name) {
    auto object = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
    SceneObject* raw = object.get();
    raw->m_scene = &scene;
    scene.m_roots.push_back(std::move(object));
    raw->RefreshActive(true);
    return raw;
}

bool SceneObject::ParentActive() const {
    return m_parent ? m_parent->m_activeInHierarchy : true;
}

// Changes the object's own flag; the effective state also depends on the parents. Under an
// inactive parent, SetActive(true) sets m_activeSelf but runs no handler until the parent becomes
// active.
void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActive(ParentActive());
}

// An object is active when its parent and its own flag are, it isn't being destroyed and its scene
// is loaded. If the result is unchanged the subtree is skipped, as the children depend on that
// same value. The flag is stored before handlers run, so if an Awake calls SetActive(false), the
// nested call clears it and the children are then passed false.
void SceneObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && m_activeSelf && !m_destroying && m_scene && m_scene->IsLoaded();
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    if (now)
        ActivateComponents();
    else
        DeactivateComponents();
    // Handlers may add or move children; walk by index and re-read the state.
    for (std::size_t i = 0; i < m_children.size(); ++i) m_children[i]->RefreshActive(m_activeInHierarchy);
}

// Awake runs once in a behaviour's life, OnEnable on each activation while it is enabled. The loop
// ends early if a handler deactivates the object. Components added by a handler are reached too,
// but Attach has already started them, and m_awoken and m_live prevent a second start.
void SceneObject::ActivateComponents() {
    for (std::size_t i = 0; i < m_components.size() && m_activeInHierarchy; ++i) {
        auto* b = dynamic_cast<Behaviour*>(m_components[i].get());
        if (!b) continue;
        // A handler may destroy its own behaviour; the Ref then reads null and the later steps are
        // skipped.
        Ref<Behaviour> alive(b);
        if (!b->m_awoken) {
            b->m_awoken = true;
            Guarded(*b, "Awake", [&] { b->Awake(); });
        }
        if (alive && b->m_enabled && !b->m_live && m_activeInHierarchy) {
            b->m_live = true;
            Guarded(*b, "OnEnable", [&] { b->OnEnable(); });
            // OnEnable may have switched the behaviour off again, so it is reported to Runtime
            // only if it is still live.
            if (alive && b->m_live) Runtime::BehaviourBecameLive(*b);
        }
    }
}

// Routines stop even for behaviours that aren't live. m_live is cleared before OnDisable, so a
// nested deactivation doesn't call the handler twice.
void SceneObject::DeactivateComponents() {
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(m_components[i].get());
        if (!b) continue;
        Runtime::StopRoutines(*b);
        if (!b->m_live) continue;
        b->m_live = false;
        Runtime::BehaviourLeftLive(*b);
        Guarded(*b, "OnDisable", [&] { b->OnDisable(); });
    }
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    if (dynamic_cast<Transform*>(component.get()))
        throw InvalidOperationError("a scene object has exactly one Transform");
    Component* raw = component.get();
    raw->m_owner = this;
    m_components.push_back(std::move(component));
    ++s_componentChanges;
    // On an active object the component is started at once, before Attach returns. On an inactive
    // one Awake waits for ActivateComponents.
    if (m_activeInHierarchy) {
        if (auto* b = dynamic_cast<Behaviour*>(raw)) {
            Ref<Behaviour> alive(b);
            b->m_awoken = true;
            Guarded(*b, "Awake", [&] { b->Awake(); });
            if (alive && b->m_enabled && m_activeInHierarchy && !b->m_live) {
                b->m_live = true;
                Guarded(*b, "OnEnable", [&] { b->OnEnable(); });
                if (alive && b->m_live) Runtime::BehaviourBecameLive(*b);
            }
        }
    }
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (type.IsRecord()) throw ArgumentError(type.fullName + " is a record, not a component type");
    if (!type.factory) throw ArgumentError("cannot add a component of abstract type " + type.fullName);
    auto component = type.factory();
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

// Returns the first match in the order of attachment. IsA lets a base type find a component of a
// derived type.
Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : m_components)
        if (c->GetType().IsA(type)) return c.get();
    return nullptr;
}

void SceneObject::RemoveComponent(Component& component) {
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [&](const auto& c) { return c.get() == &component; });
    if (it == m_components.end()) return;
    // Held here so the component is destroyed on return, after the list and the change counter are
    // up to date. No OnDisable or OnDestroy is called by this method.
    std::unique_ptr<Component> doomed = std::move(*it);
    m_components.erase(it);
    ++s_componentChanges;
}

// Sets the scene pointers only; the caller moves the root's ownership between lists.
void SceneObject::SetSceneOfSubtree(Scene* scene) {
    std::vector<SceneObject*> stack{this};  // no recursion: hierarchies may be deep
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->m_scene = scene;
        for (auto& child : o->m_children) stack.push_back(child.get());
    }
}

void SceneObject::BeginDestroy() {
    // Each object is disabled, then told it is going; parents before their children.
    const bool wasActive = m_activeInHierarchy;
    // Set before any handler runs, so RefreshActive yields false from here on and a handler can't
    // reactivate the object. For active P with child C the order is P's OnDisable, P's OnDestroy,
    // C's OnDisable, C's OnDestroy.
    m_destroying = true;
    if (wasActive) {
        m_activeInHierarchy = false;
        DeactivateComponents();
    }
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(m_components[i].get());
        if (!b) continue;
        // Needed again after the deactivation, as OnDisable may have started a routine. A
        // behaviour that never had its Awake gets no OnDestroy.
        Runtime::StopRoutines(*b);
        if (b->m_awoken) Guarded(*b, "OnDestroy", [&] { b->OnDestroy(); });
    }
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        SceneObject& child = *m_children[i];
        if (child.m_destroying) continue;
        child.BeginDestroy();
    }
}

// A second call, for example from the object's own OnDestroy, returns at once. Handlers run while
// the object is still linked to its parent and scene. The owning pointer is then moved into self,
// so the object is freed on return, after its list entry is gone.
void SceneObject::DestroyNow() {
    if (m_destroying) return;
    BeginDestroy();
    std::unique_ptr<SceneObject> self;
    auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == this; });
        if (it != list.end()) {
            self = std::move(*it);
            list.erase(it);
        }
    };
    if (m_parent)
        take(m_parent->m_children);
    else if (m_scene)
        take(m_scene->m_roots);
    if (!self) delete this;  // not owned by anything (should not happen)
}

// A plain name is looked up in each root's subtree. A path such as "A/B/C" needs an active root
// named "A", whose Transform then looks for "B/C"; if that fails, later roots of the same name are
// tried. "A/" leaves rest empty, so it is matched as a plain name, slash included.
SceneObject* SceneObject::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    std::string_view first = name, rest;
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        first = name.substr(0, slash);
        rest = name.substr(slash + 1);
    }
    for (Scene* scene : SceneManager::LoadedScenes()) {
        for (auto& root : scene->m_roots) {
            if (rest.empty()) {
                SceneObject* found = nullptr;
                root->VisitSubtree(false, [&](const SceneObject& o) {
                    if (o.GetName() == name) found = const_cast<SceneObject*>(&o);
                    return found == nullptr;
                });
                if (found) return found;
            } else if (root->m_activeInHierarchy && root->GetName() == first) {
                if (Transform* t = root->m_transform->Find(rest); t && t->GetSceneObject()->m_activeInHierarchy)
                    return t->GetSceneObject();
            }
        }
    }
    return nullptr;
}

// Works in two passes: Clone copies the subtree and records each original with its copy, then
// object fields are redirected through that map. If a field refers to child C of the original, the
// copy's field gets C's clone; a target outside the subtree isn't in the map and stays as it is.
SceneObject* SceneObject::Instantiate(const SceneObject& original, Transform* parent) {
    struct Builder {
        std::unordered_map<const Object*, Object*> map;
        std::vector<Component*> cloned;

        std::unique_ptr<SceneObject> Clone(const SceneObject& src) {
            auto copy = std::unique_ptr<SceneObject>(new SceneObject(src.GetName()));
            copy->m_activeSelf = src.m_activeSelf;
            copy->m_layer = src.m_layer;
            map[&src] = copy.get();
            src.m_transform->CopyTo(*copy->m_transform);
            map[src.m_transform] = copy->m_transform;
            for (auto& component : src.m_components) {
                // The new object's constructor already made its Transform, which was filled above.
                if (component.get() == src.m_transform) continue;
                const TypeInfo& type = component->GetType();
                // A throw here leaves no trace in any scene, since the partial copy is still held
                // by local owners.
                if (!type.factory) throw NotSupportedError("cannot clone a component of type " + type.fullName);
                std::unique_ptr<Component> c = type.factory();
                component->CopyTo(*c);
                c->m_owner = copy.get();
                if (auto* b = dynamic_cast<Behaviour*>(c.get()))
                    b->m_enabled = static_cast<const Behaviour&>(*component).Enabled();
                map[component.get()] = c.get();
                cloned.push_back(c.get());
                copy->m_components.push_back(std::move(c));
            }
            for (auto& child : src.m_children) {
                auto childCopy = Clone(*child);
                childCopy->m_parent = copy.get();
                copy->m_children.push_back(std::move(childCopy));
            }
            return copy;
        }
    } builder;

    auto root = builder.Clone(original);
    // References into the cloned subtree point at the clones.
    for (Component* c : builder.cloned) {
        for (const FieldInfo* field : c->GetType().AllFields()) {
            if (field->kind != ValueKind::Object) continue;
            Value v = field->get(*c);
            if (!v.Is<Ref<Object>>()) continue;
            Object* target = v.As<Ref<Object>>().Get();
            if (auto it = builder.map.find(target); it != builder.map.end()) field->set(*c, Value(Ref<Object>(it->second)));
        }
    }

    SceneObject* raw = root.get();
    Scene* scene = parent ? parent->GetSceneObject()->m_scene : &SceneManager::GetActiveScene();
    // The copy had no scene until now, so no handler could run on half-redirected references.
    // Awake and OnEnable come from RefreshActive below, before Instantiate returns, if the copy
    // becomes active.
    raw->SetSceneOfSubtree(scene);
    if (parent) {
        SceneObject* owner = parent->GetSceneObject();
        raw->m_parent = owner;
        owner->m_children.push_back(std::move(root));
        raw->m_transform->MarkDirty();
        raw->RefreshActive(owner->m_activeInHierarchy);
    } else {
        scene->m_roots.push_back(std::move(root));
        raw->RefreshActive(true);
    }
    return raw;
}

}  // namespace Engine
