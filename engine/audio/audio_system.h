#pragma once
// The audio output. Headless (the default), a silent device renders, at the start of every
// frame, exactly the output that the frame's unscaled time delta covers and throws it away, so
// every source's time runs with the clock, frame by frame. OpenDevice() hands the mixer to the
// platform's audio device (SDL, on its own thread). Either way the main thread only sends
// parameters: a frame's changes leave at its end and are heard from the next block the device
// renders (headless: from the start of the next frame).
#include <functional>
#include <span>

namespace Engine {

struct AudioVoiceCounts {
    int playing = 0;  // sources playing (not paused)
    int real = 0;     // of those, mixed; the rest advance silently
};

class AudioSystem {
public:
    static constexpr int kOutputRate = 48000;  // stereo float frames per second

    // Opens the platform's device (SDL's default, or the driver named by SDL_AUDIODRIVER).
    // Throws IOError when it cannot, NotSupportedError in a build without SDL.
    static void OpenDevice();
    // Back to the silent device.
    static void CloseDevice();
    static bool UsesDevice();

    // How many voices the mixer mixes (default 64, at most 1024).
    static void SetMaxRealVoices(int count);
    static int MaxRealVoices();
    // As of the last block rendered.
    static AudioVoiceCounts VoiceCounts();

    // The silent device hands each block it renders (interleaved stereo) to `capture`: tests and
    // recordings hear what would have played. Empty to stop.
    static void SetCapture(std::function<void(std::span<const float>)> capture);
};

}  // namespace Engine
