#pragma once
// A group setting over a UI subtree: its opacity, whether it takes input and whether it stops
// pointer rays. Groups nest: the effective values combine those of every group above an element
// up to one that ignores its parents.
#include "engine/core/component.h"

namespace Engine {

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

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

}  // namespace Engine
