#include "framework/input/gesture_velocity_tracker.h"

#include <cmath>

namespace AnyInput {

void GestureVelocityTracker::Reset() {
    timer.Reset();
    m_VelocityX = m_VelocityY = 0;
    m_first = m_count = 0;
}

void GestureVelocityTracker::Restart(float x, float y) {
    previousX = x;
    previousY = y;
    Reset();
    timer.Start();
}

void GestureVelocityTracker::Update(float x, float y) {
    const auto elapsed = static_cast<float>(timer.ElapsedSeconds());
    // No time has passed when the focus moves twice in one frame (a finger joining or leaving):
    // such a step has no velocity, and dividing by it would poison the history with NaN.
    if (previousX != kNoPosition && elapsed > 0)
        AddSample({(x - previousX) / elapsed, (y - previousY) / elapsed, elapsed});
    previousX = x;
    previousY = y;
}

float GestureVelocityTracker::Speed() const noexcept { return std::sqrt(m_VelocityX * m_VelocityX + m_VelocityY * m_VelocityY); }

void GestureVelocityTracker::AddSample(const Sample& sample) {
    if (m_count < maxHistory) {
        history[(m_first + m_count) % maxHistory] = sample;
        ++m_count;
    } else {
        history[m_first] = sample;
        m_first = (m_first + 1) % maxHistory;
    }
    float total = 0;
    for (std::size_t i = 0; i < m_count; ++i) total += history[(m_first + i) % maxHistory].Seconds;
    float vx = 0, vy = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
        const Sample& s = history[(m_first + i) % maxHistory];
        const float weight = s.Seconds / total;
        vx += s.VelocityX * weight;
        vy += s.VelocityY * weight;
    }
    m_VelocityX = vx;
    m_VelocityY = vy;
    timer.Restart();
}

}  // namespace AnyInput
