#pragma once
// Pixels and device-independent units. The input system sets one unit to one inch on the screen.
namespace AnyInput {

class GestureDevice {
public:
    static inline float pixelsPerInch = 200.0f;
    static inline float unitMultiplier = 200.0f;  // pixels per unit
    static inline float oneOverUnitMultiplier = 1.0f / 200.0f;

    static float UnitMultiplier() noexcept { return unitMultiplier; }
    static void SetUnitMultiplier(float value) noexcept {
        unitMultiplier = value > 0.00001f ? value : 0.00001f;
        oneOverUnitMultiplier = 1.0f / unitMultiplier;
    }
    static float UnitsToPixels(float units) noexcept { return units * unitMultiplier; }
    static float PixelsToUnits(float pixels) noexcept { return pixels * oneOverUnitMultiplier; }
};

}  // namespace AnyInput
