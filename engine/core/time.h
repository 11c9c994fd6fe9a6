#pragma once
// One clock behind all time the framework reads. Nothing reads the OS clock directly.
#include <cstdint>

namespace Engine {

class Time {
public:
    // Scaled seconds of the current frame, and game time since start-up (scaled).
    static float DeltaTime() noexcept { return static_cast<float>(s_deltaTime); }
    static double GameTime() noexcept { return s_gameTime; }
    static float UnscaledDeltaTime() noexcept { return static_cast<float>(s_unscaledDeltaTime); }
    static double UnscaledTime() noexcept { return s_unscaledTime; }
    // Real seconds since start-up (on the simulated clock: simulated real time).
    static double RealtimeSinceStartup() noexcept;
    static int64_t FrameCount() noexcept { return s_frameCount; }
    static float TimeScale() noexcept { return static_cast<float>(s_timeScale); }
    static void SetTimeScale(float scale) noexcept { s_timeScale = scale < 0 ? 0 : scale; }
    // The longest frame the game clock accepts; a longer stall counts as this much.
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

private:
    friend class Runtime;
    static inline double s_deltaTime = 0, s_gameTime = 0, s_unscaledDeltaTime = 0, s_unscaledTime = 0;
    static inline double s_timeScale = 1;
    static inline int64_t s_frameCount = 0;
};

}  // namespace Engine
