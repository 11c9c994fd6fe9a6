#pragma once
// A source plays one clip at a time into the mixer, optionally through a mixer group. Every
// setting is read and written on the main thread and reaches the mixer at the end of the frame
// (all of a frame's changes together). Sources play in 2D: spatialBlend and rolloffMode are kept
// for the game's data but do not change the sound.
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"

namespace Engine {

namespace AudioDetail {
struct SourceParams;
class Host;
}  // namespace AudioDetail

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource : public Behaviour {
    VELMORA_TYPE(AudioSource, Behaviour)
public:
    static constexpr int kDefaultPriority = 128;
    ~AudioSource() override;

    AudioClip* GetClip() const { return m_clip.Get(); }
    // A new clip stops the source.
    void SetClip(AudioClip* clip);
    float GetVolume() const { return m_volume; }
    void SetVolume(float volume);  // 0..1
    float GetPitch() const { return m_pitch; }
    void SetPitch(float pitch);  // -3..3; negative plays backwards
    bool GetMute() const { return m_mute; }
    void SetMute(bool mute);
    bool GetLoop() const { return m_loop; }
    void SetLoop(bool loop);
    // 0 (most important) .. 256; when more sources play than the mixer mixes, the least
    // important ones go on silently (their time still runs).
    int GetPriority() const { return m_priority; }
    void SetPriority(int priority);
    AudioMixerGroup* GetOutputAudioMixerGroup() const { return m_group.Get(); }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

    // Seconds into the clip. Set while stopped: where the next Play starts.
    float GetTime() const;
    void SetTime(float seconds);
    bool IsPlaying() const;
    // Paused and not stopped: UnPause continues it.
    bool IsPaused() const;
    // Playing, but not heard: more important voices took the mixer's voices.
    bool IsVirtual() const;

    // From the start (or the time set while stopped); again while playing restarts.
    void Play();
    void Pause();
    void UnPause();
    void Stop();

    bool playOnAwake = true;
    float spatialBlend = 0;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioDetail::Host;
    // What the mixer gets at the end of the frame.
    AudioDetail::SourceParams Params() const;

    enum class State { Stopped, Playing, Paused };
    void Changed();
    // Takes in what the mixer reported: a clip that ended stops the source.
    void Sync() const;
    void Start(double position);

    Ref<AudioClip> m_clip;
    std::shared_ptr<const AudioData> m_data;
    Ref<AudioMixerGroup> m_group;
    float m_volume = 1, m_pitch = 1;
    bool m_mute = false, m_loop = false;
    int m_priority = kDefaultPriority;
    mutable State m_state = State::Stopped;
    mutable double m_startFrames = 0;
    uint32_t m_serial = 0;
    int m_slot = -1;
    bool m_dirty = false;
};

}  // namespace Engine
