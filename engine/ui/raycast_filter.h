#pragma once
// The hook through which a component limits where the UI ray caster finds the graphics of its
// object and of everything below it: masks (a point outside the mask's area is no hit), holes,
// custom shapes. The ray caster asks every live component implementing it on the hit graphic's
// object and on each ancestor up to the root canvas; one "no" makes the graphic no hit.
#include "engine/math/vector.h"

namespace Engine {

class Camera;

class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    // screenPoint: pixels, origin at the bottom left; eventCamera: null for screen overlay
    // canvases (RectTransformUtility converts either way).
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

}  // namespace Engine
