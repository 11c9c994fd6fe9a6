#pragma once
// Components live on scene objects. Behaviours get the lifecycle handlers, in this order:
// Awake (first time the object is active in the hierarchy), OnEnable/OnDisable (with the
// active-and-enabled state), Start (before the first Update), Update, LateUpdate, OnDestroy.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/type_registry.h"

namespace Engine {

class SceneObject;
class Transform;

// Declares a component type in its class body; pair with VELMORA_DEFINE_TYPE in one .cpp.
#define VELMORA_TYPE(Class, Base)                                                        \
public:                                                                                  \
    using BaseType = Base;                                                               \
    static const ::Engine::TypeInfo& StaticType();                                       \
    const ::Engine::TypeInfo& GetType() const override { return StaticType(); }         \
                                                                                         \
private:

// Defines the type's registry entry. The block after the macro describes its fields:
//   VELMORA_DEFINE_TYPE(Spinner, "Game.Spinner") { type.Field("speed", &Spinner::speed); }
#define VELMORA_DEFINE_TYPE(Class, FullName)                                                        \
    static void Velmora_Describe_##Class(::Engine::TypeBuilder<Class>& type);                     \
    const ::Engine::TypeInfo& Class::StaticType() {                                                 \
        static const ::Engine::TypeInfo& info = ::Engine::detail::MakeType<Class>(FullName, &Velmora_Describe_##Class); \
        return info;                                                                                \
    }                                                                                               \
    [[maybe_unused]] static const ::Engine::TypeInfo& Velmora_Registered_##Class = Class::StaticType(); \
    static void Velmora_Describe_##Class([[maybe_unused]] ::Engine::TypeBuilder<Class>& type)

class Component : public Object {
public:
    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }

    SceneObject* GetSceneObject() const noexcept { return m_owner; }
    Transform* GetTransform() const noexcept;

    // Copies this component's state onto a fresh clone. The default copies the registered fields;
    // object references into the cloned subtree are remapped by the caller afterwards.
    virtual void CopyTo(Component& clone) const;
    // A registered field was written from outside (a script): components that cache what their
    // fields decide (a UI element's mesh) refresh here.
    virtual void OnFieldWritten() {}

protected:
    void DestroyNow() override;

private:
    friend class SceneObject;
    SceneObject* m_owner = nullptr;
};

class Behaviour : public Component {
    VELMORA_TYPE(Behaviour, Component)
public:
    ~Behaviour() override;

    bool Enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy (OnEnable has run, OnDisable has not).
    bool IsActiveAndEnabled() const noexcept { return m_live; }

    // Starts a routine hosted by this behaviour: it runs at once up to its first wait, then is
    // resumed by the frame loop. It stops when this behaviour is destroyed or its object is
    // deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    // Hierarchy changes, to live behaviours: this object moved to another parent; a child of this
    // object arrived, left or changed its sibling position (UI layout and masks follow them).
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}

private:
    friend class Component;
    friend class SceneObject;
    friend class Runtime;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false;         // OnEnable delivered, OnDisable not yet
    bool m_startQueued = false;
    bool m_inUpdateLists = false;
};

namespace detail {
template <typename T>
const TypeInfo& MakeType(std::string_view fullName, void (*describe)(TypeBuilder<T>&)) {
    auto info = std::make_unique<TypeInfo>();
    info->fullName = std::string(fullName);
    auto dot = fullName.rfind('.');
    info->name = std::string(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    info->base = &T::BaseType::StaticType();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info->factory = [] { return std::unique_ptr<Component>(new T()); };
    TypeInfo& registered = TypeRegistry::Add(std::move(info));
    TypeBuilder<T> builder(registered);
    describe(builder);
    return registered;
}
}  // namespace detail

}  // namespace Engine
