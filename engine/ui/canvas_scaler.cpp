/*
 * Turns a screen size into one scale factor, either fixed or blended from the width and height
 * ratios to a reference resolution.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

namespace Engine {

VELMORA_DEFINE_TYPE(CanvasScaler, "Engine.UI.CanvasScaler") {
    type.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight) const {
    // The floor keeps the factor above zero, even for a zero or negative setting.
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return std::max(scaleFactor, 0.0001f);
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1.0f;
    // Blend in log space, so that matching halfway treats doubling and halving alike.
    const float w = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
    const float h = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a reference of 800x600, a 1600x600 screen gives w = 1 and h = 0; matching halfway
    // yields 2^0.5, about 1.41.
    return std::pow(2.0f, w + (h - w) * m);
}

}  // namespace Engine
