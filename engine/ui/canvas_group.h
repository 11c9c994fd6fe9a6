#pragma once
// A group setting over a UI subtree: its opacity, whether it takes input and whether it stops
// pointer rays. Groups nest: the effective values combine those of every group above an element
// up to one that ignores its parents.
#include "engine/core/component.h"

namespace Engine {

class SceneObject;

// Told when a canvas group on its object or above changed (enabled, disabled, interactable,
// blocks-raycasts or ignore-parents set through the setters).
class ICanvasGroupChangeHandler {
public:
    virtual ~ICanvasGroupChangeHandler() = default;
    virtual void OnCanvasGroupChanged() = 0;
};

class CanvasGroup : public Behaviour {
    VELMORA_TYPE(CanvasGroup, Behaviour)
public:
    float GetAlpha() const { return alpha; }
    // Clamped to [0, 1].
    void SetAlpha(float value);

    // Product of the alphas from this group up to the first group that ignores its parents.
    float EffectiveAlpha() const;
    // False when this or an enclosing group (up to one that ignores its parents) says so.
    bool EffectiveInteractable() const;
    bool EffectiveBlocksRaycasts() const;
    // False when a live group on the object or above (up to one that ignores its parents) is not
    // interactable.
    static bool GroupsAllowInteraction(const SceneObject& object);

    // These tell the subtree's ICanvasGroupChangeHandler components.
    void SetInteractable(bool value);
    void SetBlocksRaycasts(bool value);
    void SetIgnoreParentGroups(bool value);

    void OnEnable() override { NotifyChanged(); }
    void OnDisable() override { NotifyChanged(); }

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

private:
    void NotifyChanged();
};

}  // namespace Engine
