#pragma once
// The main thread's side of the audio engine: source and group slots, the frame's batch of
// commands for the mixer, clip data kept alive until the mixer has let go of it, and the device
// that pulls the mixer (the silent one, driven by the clock, or the platform's).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/detail/mixer.h"

namespace Engine {
class AudioSource;
}

namespace Engine::AudioDetail {

// The platform device (sdl_device.cpp): pulls `mixer` on its own thread once open. Open throws
// IOError, or NotSupportedError in a build without SDL.
struct PlatformDevice;
PlatformDevice* OpenPlatformDevice(Mixer& mixer);
void ClosePlatformDevice(PlatformDevice* device);

class Host {
public:
    static Host& Get();
    Mixer& GetMixer() { return *m_mixer; }

    int AllocateSource();
    // Silences the slot's voice and frees the slot.
    void ReleaseSource(int slot);
    void MarkDirty(AudioSource& source);
    void Forget(AudioSource& source);
    // Play serials, unique across sources (24 bits of them reach the feedback), never 0.
    uint32_t NextSerial();
    // Kept alive until the mixer can no longer be reading it.
    void Retire(std::shared_ptr<const AudioData> data);

    int AllocateGroup();
    void SendGroup(int slot, int parent, float gain);
    void FreeGroup(int slot);

    // End of frame (and before the silent device renders): hands the batch to the mixer.
    void Flush();

    bool UsesDevice() const { return m_device != nullptr; }
    void OpenDevice();
    void CloseDevice();
    void SetCapture(std::function<void(std::span<const float>)> capture) { m_capture = std::move(capture); }

private:
    Host();
    void SilentPull();

    std::unique_ptr<Mixer> m_mixer;
    std::vector<int> m_freeSources, m_freeGroups;
    std::vector<AudioSource*> m_dirty;
    std::vector<Command> m_batch, m_overflow;
    struct Retired {
        uint64_t seq;  // 0: goes with the next batch
        std::shared_ptr<const AudioData> data;
    };
    std::vector<Retired> m_retired;
    uint64_t m_seq = 0;
    uint32_t m_serial = 0;
    // The silent device: output frames rendered against the unscaled clock.
    int64_t m_silentFrames = 0;
    std::vector<float> m_scratch;
    std::function<void(std::span<const float>)> m_capture;
    PlatformDevice* m_device = nullptr;
};

}  // namespace Engine::AudioDetail
