#pragma once
// Sets its root canvas's scale factor every frame: a constant factor, or one that scales a
// reference resolution to the screen, matching its width, its height or a blend of both.
#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace Engine {

enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class CanvasScaler : public Behaviour {
    VELMORA_TYPE(CanvasScaler, Behaviour)
public:
    // The factor for a screen of the given size.
    float ScaleFor(int screenWidth, int screenHeight) const;

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;  // 0: width, 1: height
    float referencePixelsPerUnit = 100;
};

}  // namespace Engine
