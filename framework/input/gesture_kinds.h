#pragma once
// The four recognisers: one or more quick taps, a drag of the focus point, a two-finger pinch
// with a per-update scale factor, and a touch held still. Owners set their properties, listen to
// StateUpdated and register them with AnyInputSystem; they read focus, delta, velocity or scale
// inside their state listener.
#include "engine/core/stopwatch.h"
#include "framework/input/gesture.h"

namespace AnyInput {

class TapGesture : public Gesture {
public:
    int NumberOfTapsRequired = 1;
    float ThresholdSeconds = 0.25f;    // the longest press and the longest gap between taps
    float ThresholdDistance = 100.0f;  // pixels of focus movement within a press
    int TapCount() const noexcept { return m_TapCount; }

protected:
    void TouchesBegan(const std::vector<GestureTouch>& touches) override;
    void TouchesMoved() override;
    void TouchesEnded() override;
    void OnReset() override { m_TapCount = 0; }

private:
    bool TimedOut() const noexcept { return m_Timer.ElapsedSeconds() >= ThresholdSeconds; }
    int m_TapCount = 0;
    Engine::Stopwatch m_Timer;
};

class PanGesture : public Gesture {
public:
    float ThresholdUnits = 0.2f;  // focus movement before the pan begins

protected:
    void TouchesBegan(const std::vector<GestureTouch>& touches) override;
    void TouchesMoved() override;
    void TouchesEnded() override;

private:
    void ProcessTouches(bool first);
};

class ScaleGesture : public Gesture {
public:
    static constexpr float minimumScaleResolutionSquared = 1.005f;
    static constexpr float stationaryScaleResolutionSquared = 1.05f;
    static constexpr float stationaryTimeSeconds = 0.1f;
    static constexpr float hysteresisScaleResolutionSquared = 1.15f;
    static constexpr float resetDirectionMilliseconds = 300.0f;
    static constexpr float minimumScaleDownPerUpdate = 0.25f;
    static constexpr float maximumScaleUpPerUpdate = 4.0f;

    ScaleGesture();

    float ZoomSpeed;                // 3 with a mouse at creation, else 1
    float ThresholdUnits = 0.15f;   // finger-distance change before the scale begins

    float ScaleMultiplier() const noexcept { return m_ScaleMultiplier; }
    float ScaleMultiplierX() const noexcept { return m_ScaleMultiplierX; }
    float ScaleMultiplierY() const noexcept { return m_ScaleMultiplierY; }
    float ScaleMultiplierRange() const noexcept;

    static float DistanceBetweenPoints(float x1, float y1, float x2, float y2) noexcept;
    static float Distance(float length) noexcept;

protected:
    void TouchesBegan(const std::vector<GestureTouch>& touches) override;
    void TouchesMoved() override;
    void TouchesEnded() override;

private:
    float GetScale(float raw) const noexcept;
    // A ratio of distances along one axis; 1 where the previous distance is 0 (both fingers on
    // one horizontal or vertical line, as with the mouse-wheel pinch), not 0/0.
    float AxisScale(float now, float before) const noexcept { return before == 0 ? 1.0f : GetScale(now / before); }
    void StorePrevious(float d, float dx, float dy) noexcept {
        previousDistance = d;
        previousDistanceX = dx;
        previousDistanceY = dy;
    }

    float m_ScaleMultiplier = 1, m_ScaleMultiplierX = 1, m_ScaleMultiplierY = 1;
    float previousDistanceDirection = 0;
    float previousDistance = 0, previousDistanceX = 0, previousDistanceY = 0;
    Engine::Stopwatch timer;
};

class LongPressGesture : public Gesture {
public:
    float MinimumDurationSeconds = 0.5f;
    float ThresholdUnits = 0.35f;

protected:
    void TouchesBegan(const std::vector<GestureTouch>& touches) override;
    void TouchesMoved() override;
    void TouchesEnded() override;

private:
    Engine::Stopwatch m_StopWatch;
};

}  // namespace AnyInput
