/*
 * Works out the settings that hold at a point in the UI tree by climbing its parents and combining
 * the groups met, until one that ignores its parents ends the climb. Nothing is cached, so a query
 * reads the fields as they stand. The setters that notify store the value first, so a handler can
 * query again at once.
 */
#include "engine/ui/canvas_group.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace Engine {

VELMORA_DEFINE_TYPE(CanvasGroup, "Engine.CanvasGroup") {
    type.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void CanvasGroup::SetAlpha(float value) { alpha = std::clamp(value, 0.0f, 1.0f); }

namespace {
// Visits the enabled groups from `start` upwards, stopping after one that ignores its parents.
template <typename F>
void WalkGroups(const CanvasGroup& start, F&& visit) {
    // `start` counts even when disabled; a disabled group higher up is passed over, and so is its
    // ignoreParentGroups.
    for (Transform* t = start.GetTransform(); t; t = t->Parent()) {
        auto* g = t->GetSceneObject()->GetComponent<CanvasGroup>();
        if (!g || (!g->Enabled() && g != &start)) continue;
        visit(*g);
        if (g->ignoreParentGroups) return;
    }
}
}  // namespace

// Alphas of 0.5 here and 0.8 above give 0.4, or 0.5 if this group ignores its parents.
float CanvasGroup::EffectiveAlpha() const {
    float a = 1.0f;
    WalkGroups(*this, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::EffectiveInteractable() const {
    bool on = true;
    WalkGroups(*this, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::EffectiveBlocksRaycasts() const {
    bool on = true;
    WalkGroups(*this, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

}  // namespace Engine

namespace Engine {

bool CanvasGroup::GroupsAllowInteraction(const SceneObject& object) {
    for (const Transform* t = object.GetTransform(); t; t = t->Parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->GetSceneObject()->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            if (!g->interactable) return false;
            // The climb stops only after the object's other groups are checked, so their component
            // order does not matter.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return true;
    }
    return true;
}

void CanvasGroup::SetInteractable(bool value) {
    if (interactable == value) return;
    interactable = value;
    NotifyChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value) {
    if (blocksRaycasts == value) return;
    blocksRaycasts = value;
    NotifyChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool value) {
    if (ignoreParentGroups == value) return;
    ignoreParentGroups = value;
    NotifyChanged();
}

void CanvasGroup::NotifyChanged() {
    SceneObject* o = GetSceneObject();
    if (!o) return;
    // Inactive children are searched too, but a handler that is a Behaviour hears of the change
    // only while active and enabled.
    for (ICanvasGroupChangeHandler* h : o->GetComponentsInChildren<ICanvasGroupChangeHandler>(true)) {
        auto* b = dynamic_cast<Behaviour*>(h);
        if (!b || b->IsActiveAndEnabled()) h->OnCanvasGroupChanged();
    }
}

}  // namespace Engine
