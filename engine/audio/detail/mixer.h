#pragma once
// The float mixer (audio thread side). It owns one voice per source slot: the main thread's
// parameters arrive as commands at the start of a block; the mixer resamples each playing voice
// by linear interpolation into a stereo float block, ramps every level change over a few
// milliseconds (starts, stops, pauses, seeks and volume steps are click-free), renders only the
// most important voices when more play than it may mix (the rest advance silently), and
// publishes each voice's position for the main thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/audio/audio_data.h"
#include "engine/audio/detail/spsc_ring.h"

namespace Engine::AudioDetail {

inline constexpr int kOutputRate = 48000;
inline constexpr int kMaxSources = 1024;
inline constexpr int kMaxGroups = 256;
inline constexpr int kRampFrames = 128;  // 2.7 ms at 48 kHz
inline constexpr int kDefaultRealVoices = 64;

// Everything about a source that the mixer needs; sent whole whenever any of it changes.
struct SourceParams {
    const AudioData* clip = nullptr;
    uint32_t serial = 0;     // changes with every play and seek: start at `position`
    double position = 0;     // clip frames
    float volume = 1, pitch = 1;
    int priority = 128;
    int group = -1;
    bool playing = false, paused = false, loop = false, mute = false;
};

struct Command {
    enum Kind : uint8_t { kSource, kGroup, kFreeGroup, kBatchEnd } kind = kBatchEnd;
    uint16_t index = 0;
    int16_t parent = -1;  // groups
    float gain = 1;       // groups: linear
    uint64_t seq = 0;     // batch end
    SourceParams source;
};

// A voice's state as the main thread reads it: play serial, ended, virtual, position.
struct Feedback {
    uint32_t serial = 0;
    bool ended = false;
    bool isVirtual = false;
    double position = 0;
    static uint64_t Pack(uint32_t serial, bool ended, bool isVirtual, double position);
    static Feedback Unpack(uint64_t bits);
};

class Mixer {
public:
    Mixer();
    // Audio thread (or the main thread for the silent device): applies the queued commands,
    // then fills `frames` stereo frames.
    void Render(float* out, int frames);

    // Main thread.
    SpscRing<Command, 8192>& Commands() { return m_commands; }
    Feedback Read(int slot) const { return Feedback::Unpack(m_feedback[static_cast<size_t>(slot)].load(std::memory_order_acquire)); }
    // The last batch whose clip references the mixer no longer uses.
    uint64_t SafeSeq() const { return m_safeSeq.load(std::memory_order_acquire); }
    void SetMaxRealVoices(int n) { m_maxReal.store(n, std::memory_order_relaxed); }
    int MaxRealVoices() const { return m_maxReal.load(std::memory_order_relaxed); }
    int PlayingVoices() const { return m_playingCount.load(std::memory_order_relaxed); }
    int RealVoices() const { return m_realCount.load(std::memory_order_relaxed); }

private:
    struct Tail {
        const AudioData* clip = nullptr;
        double pos = 0, step = 0;
        float level = 0;
        int left = 0;
        bool loop = false;
    };
    struct Voice {
        SourceParams p;
        double pos = 0;
        float level = 0;   // the level reached (gain and audible envelope together)
        float target = 0;
        float rampStep = 0;
        int rampLeft = 0;
        bool active = false;  // playing, not paused, not ended
        bool ended = false;
        bool real = false;
        bool published = false;  // the last feedback written for this voice is current
        Tail tail;
    };
    struct Group {
        int parent = -1;
        float gain = 1;
    };

    void Apply(const Command& c);
    void ApplySource(int slot, const SourceParams& p);
    void StartTail(Voice& v);
    void ChooseRealVoices();
    float GroupGain(int group) const;
    void RenderVoice(Voice& v, float* out, int frames, float target);
    void RenderTail(Tail& t, float* out, int frames);
    void Publish(int slot, Voice& v);

    SpscRing<Command, 8192> m_commands;
    std::array<Voice, kMaxSources> m_voices{};
    std::array<Group, kMaxGroups> m_groups{};
    std::array<std::atomic<uint64_t>, kMaxSources> m_feedback{};
    std::vector<int> m_active;   // slots with a sound or a tail
    std::vector<int> m_order;    // scratch for choosing real voices
    std::atomic<int> m_maxReal{kDefaultRealVoices};
    std::atomic<int> m_playingCount{0}, m_realCount{0};
    std::atomic<uint64_t> m_safeSeq{0};
    uint64_t m_rendered = 0;
    // Batches applied, with the output frame after which no tail of theirs can still sound.
    struct Retire {
        uint64_t seq, frame;
    };
    std::array<Retire, 64> m_retire{};
    int m_retireCount = 0;
};

}  // namespace Engine::AudioDetail
