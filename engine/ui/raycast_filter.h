#pragma once
// A component that narrows where an element takes pointer rays: the UI ray caster asks every such
// component on the hit element and its parents whether the screen point counts (masks answer
// "inside my rectangle"; a circular cut-out answers "inside the circle").
#include "engine/math/vector.h"

namespace Engine {

class Camera;

class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    // `eventCamera` is the canvas's camera, null for screen overlay canvases.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

}  // namespace Engine
