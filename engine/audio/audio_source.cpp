/*
 * Holds one source's playback settings on the main thread and turns them into parameters for the
 * mixer. Setters clamp and store a value, then queue the source through Changed(); the host later
 * calls Params() once per flush, so several changes in a frame leave as one command. The way back
 * is the mixer's feedback for the source's slot, taken in by Sync() before state is read or
 * changed. Each start or jump takes a new serial, and feedback counts only while its serial
 * matches, so a report about an earlier play can't disturb the current one.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/detail/audio_host.h"
#include "engine/audio/detail/mixer.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace Engine {

using AudioDetail::Host;

VELMORA_DEFINE_TYPE(AudioSource, "Engine.AudioSource") {
    type.Property("clip", ValueKind::Object, [](const AudioSource& s) { return Value(Ref<Object>(s.GetClip())); },
                  [](AudioSource& s, const Value& v) {
                      // A value that holds no object, or an object that is not an AudioClip, ends
                      // up as null and clears the clip.
                      Object* o = v.Is<Ref<Object>>() ? v.As<Ref<Object>>().Get() : nullptr;
                      s.SetClip(dynamic_cast<AudioClip*>(o));
                  });
    // Properties go through the setters so that values get clamped and reach the mixer. The plain
    // fields further down are written directly because Params() does not send them.
    type.Property("volume", ValueKind::Float, [](const AudioSource& s) { return static_cast<double>(s.GetVolume()); },
                  [](AudioSource& s, const Value& v) { s.SetVolume(static_cast<float>(v.AsNumber())); });
    type.Property("pitch", ValueKind::Float, [](const AudioSource& s) { return static_cast<double>(s.GetPitch()); },
                  [](AudioSource& s, const Value& v) { s.SetPitch(static_cast<float>(v.AsNumber())); });
    type.Property("mute", ValueKind::Bool, [](const AudioSource& s) { return s.GetMute(); },
                  [](AudioSource& s, const Value& v) { s.SetMute(detail::FromValue<bool>(v)); });
    type.Property("loop", ValueKind::Bool, [](const AudioSource& s) { return s.GetLoop(); },
                  [](AudioSource& s, const Value& v) { s.SetLoop(detail::FromValue<bool>(v)); });
    type.Property("priority", ValueKind::Int, [](const AudioSource& s) { return static_cast<int64_t>(s.GetPriority()); },
                  [](AudioSource& s, const Value& v) { s.SetPriority(static_cast<int>(v.AsInteger())); });
    type.Field("playOnAwake", &AudioSource::playOnAwake);
    type.Field("spatialBlend", &AudioSource::spatialBlend);
    type.Field("rolloffMode", &AudioSource::rolloffMode);
}

AudioSource::~AudioSource() {
    auto& host = Host::Get();
    // The host keeps raw pointers to dirty sources, so this one must leave the list before it
    // dies, or the next Flush() would read freed memory. The clip data is retired rather than
    // dropped because the mixer may still be reading its samples.
    host.Forget(*this);
    host.ReleaseSource(m_slot);
    host.Retire(std::move(m_data));
}

void AudioSource::Changed() {
    if (m_slot < 0) {
        // A source that never played needs no voice yet (templates, sources being set up).
        if (m_state == State::Stopped) return;
        m_slot = Host::Get().AllocateSource();
    }
    // Already queued for the next flush, which clears the flag and reads the values as they are by
    // then.
    if (m_dirty) return;
    m_dirty = true;
    Host::Get().MarkDirty(*this);
}

void AudioSource::SetClip(AudioClip* clip) {
    // The data is compared as well as the clip, so setting the same clip again still takes effect
    // when its Data() is now a different buffer.
    if (clip == m_clip.Get() && (!clip || clip->Data() == m_data)) return;
    m_clip = Ref<AudioClip>(clip);
    Host::Get().Retire(std::move(m_data));
    m_data = clip ? clip->Data() : nullptr;
    m_state = State::Stopped;
    m_startFrames = 0;
    Changed();
}

void AudioSource::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    Changed();
}

void AudioSource::SetPitch(float pitch) {
    m_pitch = std::clamp(pitch, -3.0f, 3.0f);
    Changed();
}

void AudioSource::SetMute(bool mute) {
    m_mute = mute;
    Changed();
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    Changed();
}

void AudioSource::SetPriority(int priority) {
    m_priority = std::clamp(priority, 0, 256);
    Changed();
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    m_group = Ref<AudioMixerGroup>(group);
    Changed();
}

void AudioSource::Sync() const {
    if (m_state == State::Stopped || m_slot < 0) return;
    const auto fb = Host::Get().GetMixer().Read(m_slot);
    // An ended report with another serial belongs to an earlier play: after Play() restarts a
    // finished clip, the old report stays in the slot until the mixer takes in the new command.
    if (fb.serial == m_serial && fb.ended) {
        m_state = State::Stopped;
        m_startFrames = 0;
    }
}

float AudioSource::GetTime() const {
    Sync();
    if (!m_data || m_data->frequency <= 0) return 0.0f;
    double frames = m_startFrames;
    if (m_state != State::Stopped && m_slot >= 0) {
        const auto fb = Host::Get().GetMixer().Read(m_slot);
        // Until the mixer has taken in the current serial, the requested start position is the
        // best answer.
        if (fb.serial == m_serial) frames = fb.position;
    }
    return static_cast<float>(frames / m_data->frequency);
}

void AudioSource::SetTime(float seconds) {
    if (!m_data) return;
    // A clip of 96000 frames at 48000 Hz is 2 seconds long, so a request for 3 seconds is clamped
    // to frame 96000.
    const double length = static_cast<double>(m_data->frames) / m_data->frequency;
    m_startFrames = std::clamp(static_cast<double>(seconds), 0.0, length) * m_data->frequency;
    Sync();
    if (m_state != State::Stopped) m_serial = Host::Get().NextSerial();  // a jump: the voice restarts there
    Changed();
}

bool AudioSource::IsPlaying() const {
    Sync();
    return m_state == State::Playing;
}

bool AudioSource::IsPaused() const {
    Sync();
    return m_state == State::Paused;
}

bool AudioSource::IsVirtual() const {
    if (!IsPlaying() || m_slot < 0) return false;
    const auto fb = Host::Get().GetMixer().Read(m_slot);
    return fb.serial == m_serial && fb.isVirtual;
}

void AudioSource::Start(double position) {
    if (m_slot < 0) m_slot = Host::Get().AllocateSource();
    if (m_slot < 0) return;  // every voice slot is taken (logged)
    m_startFrames = position;
    // The new serial is what makes the mixer restart the voice at m_startFrames, even when the
    // clip is the same.
    m_serial = Host::Get().NextSerial();
    m_state = State::Playing;
    Changed();
}

void AudioSource::Play() {
    if (!m_data) return;
    if (!IsActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source" +
                          (GetSceneObject() ? " (\"" + GetSceneObject()->GetName() + "\")" : std::string()));
        return;
    }
    Sync();
    // Only a stopped source uses the stored position; Play() on a paused source starts over at 0
    // instead of continuing.
    Start(m_state == State::Stopped ? m_startFrames : 0.0);
}

void AudioSource::Pause() {
    Sync();
    if (m_state != State::Playing) return;
    // Where it stands now, for reads until the mixer reports the pause.
    if (m_slot >= 0) {
        const auto fb = Host::Get().GetMixer().Read(m_slot);
        if (fb.serial == m_serial) m_startFrames = fb.position;
    }
    m_state = State::Paused;
    Changed();
}

void AudioSource::UnPause() {
    Sync();
    if (m_state != State::Paused) return;
    // The serial stays the same, so the mixer sees no restart and the voice goes on from where it
    // was paused.
    m_state = State::Playing;
    Changed();
}

void AudioSource::Stop() {
    Sync();
    // Cleared even when the source is already stopped, so Stop() also discards a start time set
    // for the next Play().
    m_startFrames = 0;
    if (m_state == State::Stopped) return;
    m_state = State::Stopped;
    Changed();
}

void AudioSource::OnEnable() {
    if (playOnAwake && m_data) Play();
}

void AudioSource::OnDisable() { Stop(); }

AudioDetail::SourceParams AudioSource::Params() const {
    AudioDetail::SourceParams p;
    // A raw pointer: m_data owns the samples while they are in use, and Retire() keeps them alive
    // after that. A paused source is sent with both playing and paused set.
    p.clip = m_data.get();
    p.serial = m_serial;
    p.position = m_startFrames;
    p.volume = m_volume;
    p.pitch = m_pitch;
    p.priority = m_priority;
    p.group = m_group ? m_group->Slot() : -1;
    p.playing = m_state != State::Stopped;
    p.paused = m_state == State::Paused;
    p.loop = m_loop;
    p.mute = m_mute;
    return p;
}

}  // namespace Engine
