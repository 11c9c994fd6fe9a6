#pragma once
// A stopwatch on the engine's real-time clock (Time::RealtimeSinceStartup), so that it follows
// the simulated clock in tests and never reads the OS clock.
#include "engine/core/time.h"

namespace Engine {

class Stopwatch {
public:
    void Start() noexcept {
        if (!m_running) {
            m_startedAt = Time::RealtimeSinceStartup();
            m_running = true;
        }
    }
    void Stop() noexcept {
        if (m_running) {
            m_elapsed += Time::RealtimeSinceStartup() - m_startedAt;
            m_running = false;
        }
    }
    // Stopped at zero.
    void Reset() noexcept {
        m_running = false;
        m_elapsed = 0;
    }
    // Running from zero.
    void Restart() noexcept {
        Reset();
        Start();
    }
    bool IsRunning() const noexcept { return m_running; }
    double ElapsedSeconds() const noexcept {
        return m_running ? m_elapsed + (Time::RealtimeSinceStartup() - m_startedAt) : m_elapsed;
    }

private:
    double m_startedAt = 0;
    double m_elapsed = 0;
    bool m_running = false;
};

}  // namespace Engine
