#pragma once
// The focus point's velocity: a weighted mean of the last samples, each weighted by its time.
#include <array>
#include <cstddef>
#include <limits>

#include "engine/core/stopwatch.h"

namespace AnyInput {

class GestureVelocityTracker {
public:
    static constexpr std::size_t maxHistory = 8;
    // Marks that there is no previous position yet.
    static constexpr float kNoPosition = std::numeric_limits<float>::lowest();

    struct Sample {
        float VelocityX = 0, VelocityY = 0, Seconds = 0;
    };

    // Stopwatch reset, velocities 0, history cleared.
    void Reset();
    // Forgets the history and starts timing from this position.
    void Restart(float previousX = kNoPosition, float previousY = kNoPosition);
    void Update(float x, float y);

    double ElapsedSeconds() const noexcept { return timer.ElapsedSeconds(); }
    float VelocityX() const noexcept { return m_VelocityX; }
    float VelocityY() const noexcept { return m_VelocityY; }
    float Speed() const noexcept;
    std::size_t HistoryCount() const noexcept { return m_count; }

private:
    void AddSample(const Sample& sample);

    // A ring of the newest samples, oldest first from m_first.
    std::array<Sample, maxHistory> history{};
    std::size_t m_first = 0, m_count = 0;
    Engine::Stopwatch timer;
    float previousX = kNoPosition, previousY = kNoPosition;
    float m_VelocityX = 0, m_VelocityY = 0;
};

}  // namespace AnyInput
