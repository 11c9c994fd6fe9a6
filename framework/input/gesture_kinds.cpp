/*
 * Turns touch calls into GestureState changes for tap, pan, pinch and long press. The pinch judges
 * the distance between two tracked touches; the others judge focus movement, so they call
 * UpdateFocus before measuring. Pan, pinch and long press must reach Executing before a release
 * counts as Ended, otherwise it is Failed. The tap ends on a count of short presses instead.
 */
#include "framework/input/gesture_kinds.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/input/input.h"
#include "framework/input/gesture_device.h"

namespace AnyInput {

// --- tap

void TapGesture::TouchesBegan(const std::vector<GestureTouch>&) {
    UpdateFocus();
    m_Timer.Restart();
    if (m_TapCount > 0) SetState(GestureState::Began);
}

void TapGesture::TouchesMoved() {
    UpdateFocus();
    if (m_Dinstance.Magnitude() > ThresholdDistance || TimedOut()) SetState(GestureState::Failed);
}

void TapGesture::TouchesEnded() {
    UpdateFocus();
    if (TimedOut()) {
        SetState(GestureState::Failed);
        return;
    }
    // With NumberOfTapsRequired at 2, the first release makes the count 1 and goes on to time the
    // gap; a second short press makes it 2 and ends the gesture.
    if (++m_TapCount == NumberOfTapsRequired) {
        SetState(GestureState::Ended);
        return;
    }
    m_Timer.Restart();
    // Fails unless another press restarted the timer in the meantime.
    std::weak_ptr<Gesture> weak = weak_from_this();
    RunActionTimer(ThresholdSeconds, [weak] {
        auto self = std::static_pointer_cast<TapGesture>(weak.lock());
        // The lock gives null once the gesture is gone, and OnReset zeroes the count, so a late
        // callback does nothing in either case.
        if (self && self->m_TapCount > 0 && self->TimedOut()) self->SetState(GestureState::Failed);
    });
}

// --- pan

void PanGesture::TouchesBegan(const std::vector<GestureTouch>&) { ProcessTouches(true); }
void PanGesture::TouchesMoved() { ProcessTouches(false); }

void PanGesture::TouchesEnded() {
    // Moves a pan still in Began on to Executing, so a release straight after the threshold was
    // crossed ends it instead of failing it.
    ProcessTouches(false);
    SetState(m_State == GestureState::Executing ? GestureState::Ended : GestureState::Failed);
}

void PanGesture::ProcessTouches(bool first) {
    UpdateFocus();
    if (ThresholdUnits > 0) {
        if (m_State == GestureState::Possible) {
            if (FocusDinstance() >= ThresholdUnits) SetState(GestureState::Began);
        } else {
            SetState(GestureState::Executing);
        }
    } else {
        SetState(first ? GestureState::Began : GestureState::Executing);
    }
}

// --- scale

ScaleGesture::ScaleGesture() : ZoomSpeed(Engine::Input::MousePresent() ? 3.0f : 1.0f) {
    SetMinOfTouchesToTrack(2);
    SetMaxOfTouchesToTrack(2);
    timer.Start();
}

float ScaleGesture::ScaleMultiplierRange() const noexcept {
    if (m_ScaleMultiplier > 1) return m_ScaleMultiplier * ZoomSpeed;
    // Mirrors the branch above: at ZoomSpeed 3 a multiplier of 2 gives 6 and 0.5 gives -6.
    if (m_ScaleMultiplier < 1) return -ZoomSpeed / m_ScaleMultiplier;
    return 0;
}

float ScaleGesture::DistanceBetweenPoints(float x1, float y1, float x2, float y2) noexcept {
    const float dx = x1 - x2, dy = y1 - y2;
    return GestureDevice::PixelsToUnits(std::sqrt(dx * dx + dy * dy));
}

float ScaleGesture::Distance(float length) noexcept { return GestureDevice::PixelsToUnits(std::abs(length)); }

float ScaleGesture::GetScale(float raw) const noexcept {
    float r = std::clamp(raw, minimumScaleDownPerUpdate, maximumScaleUpPerUpdate);
    if (ZoomSpeed != 1) {
        // The deviation from 1 is added again ZoomSpeed times: at 3, a ratio of 1.1 becomes 1.4. A
        // ratio of 0.7 would become -0.2, which is why the result is clamped a second time, to
        // 0.25.
        r = r < 1 ? r - (1 - r) * ZoomSpeed : r + (r - 1) * ZoomSpeed;
        r = std::clamp(r, minimumScaleDownPerUpdate, maximumScaleUpPerUpdate);
    }
    return r;
}

void ScaleGesture::TouchesBegan(const std::vector<GestureTouch>&) { previousDistance = 0; }

void ScaleGesture::TouchesMoved() {
    UpdateFocus();
    if (TrackedCount() != 2) return;
    const GestureTouch& a = m_TrackedTouches[0];
    const GestureTouch& b = m_TrackedTouches[1];
    const float d = DistanceBetweenPoints(a.ScreenX(), a.ScreenY(), b.ScreenX(), b.ScreenY());
    const float dx = Distance(a.ScreenX() - b.ScreenX());
    const float dy = Distance(a.ScreenY() - b.ScreenY());

    if (m_State == GestureState::Possible) {
        // 0 means no baseline since TouchesBegan, so the first two-finger move only records one.
        if (previousDistance == 0) StorePrevious(d, dx, dy);
        if (std::abs(previousDistance - d) < ThresholdUnits) return;
        StorePrevious(d, dx, dy);
        SetState(GestureState::Began);
        return;
    }
    if (m_State == GestureState::Began) {
        previousDistanceDirection = 0;
        // Measuring afresh from here keeps the finger travel spent on the threshold out of the
        // first scale factor.
        StorePrevious(d, dx, dy);
        m_ScaleMultiplier = m_ScaleMultiplierX = m_ScaleMultiplierY = 1;
        SetState(GestureState::Executing);
        return;
    }
    if (m_State != GestureState::Executing || d == previousDistance) return;

    float resolution = timer.ElapsedSeconds() <= stationaryTimeSeconds ? minimumScaleResolutionSquared : stationaryScaleResolutionSquared;
    const float p2 = previousDistance * previousDistance, d2 = d * d;
    // Going against the last direction takes a larger step, which filters jitter. After spreading
    // to 2.0 units, 1.9 is ignored (4 against 3.61 * 1.15 = 4.15), while 1.8 passes (4 against
    // 3.73).
    if (previousDistanceDirection * (d2 - p2) < 0) resolution = std::max(resolution, hysteresisScaleResolutionSquared);
    if (!(p2 > d2 * resolution) && !(d2 > p2 * resolution)) {
        if (timer.ElapsedSeconds() * 1000.0 > resetDirectionMilliseconds) previousDistanceDirection = 0;
        return;
    }
    // With no known direction this step only sets one: the ratios below come out as 1. The
    // direction test still works because p2 holds the old distance.
    if (previousDistanceDirection == 0) StorePrevious(d, dx, dy);
    timer.Restart();
    const float newDirection = d2 < p2 ? -1.0f : 1.0f;
    if (previousDistanceDirection == 0 || previousDistanceDirection == newDirection) {
        m_ScaleMultiplier = GetScale(d / previousDistance);
        m_ScaleMultiplierX = AxisScale(dx, previousDistanceX);
        m_ScaleMultiplierY = AxisScale(dy, previousDistanceY);
        SetState(GestureState::Executing);
    } else {
        m_ScaleMultiplier = m_ScaleMultiplierX = m_ScaleMultiplierY = 1;
    }
    previousDistanceDirection = newDirection;
    StorePrevious(d, dx, dy);
}

void ScaleGesture::TouchesEnded() {
    if (m_State == GestureState::Executing) {
        UpdateFocus();
        SetState(GestureState::Ended);
    } else {
        SetState(GestureState::Failed);
    }
}

// --- long press

void LongPressGesture::TouchesBegan(const std::vector<GestureTouch>&) { m_StopWatch.Restart(); }

void LongPressGesture::TouchesMoved() {
    UpdateFocus();
    if (m_State == GestureState::Possible) {
        // Movement is tested before time and only until the press begins; afterwards the finger
        // may travel freely. A threshold of 0 or less turns the movement test off.
        if (ThresholdUnits > 0 && FocusDinstance() > ThresholdUnits) SetState(GestureState::Failed);
        else if (m_StopWatch.ElapsedSeconds() >= MinimumDurationSeconds) SetState(GestureState::Began);
    } else {
        SetState(GestureState::Executing);
    }
}

void LongPressGesture::TouchesEnded() {
    SetState(m_State == GestureState::Executing ? GestureState::Ended : GestureState::Failed);
}

}  // namespace AnyInput
