#pragma once
// Screen and application settings the game sets at start-up and the platform reports.
#include <string>

namespace Engine {

struct Screen {
    // Never let the screen sleep.
    static constexpr int kNeverSleep = -1;

    static inline bool autorotateToLandscapeLeft = true;
    static inline bool autorotateToLandscapeRight = true;
    static inline bool autorotateToPortrait = true;
    static inline bool autorotateToPortraitUpsideDown = true;
    static inline int sleepTimeout = -2;  // the system setting
    // The drawing surface in pixels (the runner's window, or the headless size).
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 160.0f;
};

struct QualitySettings {
    static inline int vSyncCount = 1;
};

class Application {
public:
    static inline int targetFrameRate = -1;
    // From the platform profile.
    static const std::string& PlatformName();
    static const std::string& Version();
    static const std::string& Identifier();
    static bool IsPlaying();
};

}  // namespace Engine
