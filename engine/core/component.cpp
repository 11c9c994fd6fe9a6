/*
 * Implements the lifecycle rules of components and behaviours. SetEnabled and DestroyNow turn flag
 * changes and destruction into OnEnable, OnDisable and OnDestroy calls, with m_live recording
 * whether an OnEnable still awaits its OnDisable. Runtime is told which behaviours are live and
 * runs their routines.
 */
#include "engine/core/component.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace Engine {

// Registered by hand because MakeType needs a BaseType, which the root type lacks. No factory is
// set.
const TypeInfo& Component::StaticType() {
    static const TypeInfo& info = [] () -> const TypeInfo& {
        auto t = std::make_unique<TypeInfo>();
        t->name = "Component";
        t->fullName = "Engine.Component";
        return TypeRegistry::Add(std::move(t));
    }();
    return info;
}

VELMORA_DEFINE_TYPE(Behaviour, "Engine.Behaviour") {
    type.Property("enabled", ValueKind::Bool, [](const Behaviour& b) { return b.Enabled(); },
                  [](Behaviour& b, const Value& v) { b.SetEnabled(v.As<bool>()); });
}

Transform* Component::GetTransform() const noexcept { return m_owner ? m_owner->GetTransform() : nullptr; }

void Component::CopyTo(Component& clone) const {
    for (const FieldInfo* field : GetType().AllFields()) {
        if (field->name == "enabled") continue;  // the clone takes its enabled flag before activation
        field->set(clone, field->get(*this));
    }
}

void Component::DestroyNow() {
    if (!m_owner) {
        delete this;
        return;
    }
    if (dynamic_cast<Transform*>(this)) {
        Debug::LogError("Can't destroy Transform component. Destroy the scene object instead.");
        return;
    }
    if (auto* b = dynamic_cast<Behaviour*>(this)) {
        Runtime::StopRoutines(*b);
        // m_live is cleared before the handler runs, so an OnDisable that calls SetEnabled(false)
        // does not trigger itself again.
        if (b->m_live) {
            b->m_live = false;
            Runtime::BehaviourLeftLive(*b);
            b->OnDisable();
        }
        // A behaviour that was never awoken gets no OnDestroy.
        if (b->m_awoken) b->OnDestroy();
    }
    m_owner->RemoveComponent(*this);
}

Behaviour::~Behaviour() { Runtime::ForgetBehaviour(*this); }

void Behaviour::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    SceneObject* owner = GetSceneObject();
    // On an inactive object only the flag changes; no handler runs.
    if (!owner || !owner->ActiveInHierarchy()) return;
    if (enabled && !m_live) {
        m_live = true;
        OnEnable();
        // OnEnable may disable this behaviour again. OnDisable has then already run and m_live is
        // false, so it must not be announced as live.
        if (m_live) Runtime::BehaviourBecameLive(*this);
    } else if (!enabled && m_live) {
        m_live = false;
        Runtime::BehaviourLeftLive(*this);
        OnDisable();
    }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!GetSceneObject() || !GetSceneObject()->ActiveInHierarchy())
        throw InvalidOperationError("Coroutine couldn't be started because the scene object '" +
                                    (GetSceneObject() ? GetSceneObject()->GetName() : std::string()) + "' is inactive!");
    return Runtime::StartRoutine(*this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) { Runtime::StopRoutine(handle); }
void Behaviour::StopAllRoutines() { Runtime::StopRoutines(*this); }

}  // namespace Engine
