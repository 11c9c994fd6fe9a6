/*
 * Runs the game's background music and sound effect settings through one manager object that
 * survives scene changes. Awake claims the shared state s and prepares the music source, and Start
 * launches a routine that works at the end of each frame. PlayBGM either switches at once or just
 * records a transition, which the routine then advances until PlayBackgroundMusic makes the new
 * clip current. Requested settings sit in the object's fields and the applied ones in s; the
 * routine compares the two and reapplies them when they differ. The PlayBGMusic family drives a
 * separate source outside this machinery.
 */
#include "framework/audio/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween.h"
#include "framework/core/singleton.h"

namespace GameFramework::Audios {

VELMORA_DEFINE_TYPE(AudioManager, "GameFramework.Audios.AudioManager") {
    type.Field("_musicOn", &AudioManager::_musicOn);
    type.Field("_musicVolume", &AudioManager::_musicVolume);
    type.Field("_useMusicVolOnStart", &AudioManager::_useMusicVolOnStart);
    type.Field("_musicMixerGroup", &AudioManager::_musicMixerGroup);
    type.Field("_volumeOfMusicMixer", &AudioManager::_volumeOfMusicMixer);
    type.Field("_soundFxOn", &AudioManager::_soundFxOn);
    type.Field("_soundFxVolume", &AudioManager::_soundFxVolume);
    type.Field("_useSfxVolOnStart", &AudioManager::_useSfxVolOnStart);
    type.Field("_soundFxMixerGroup", &AudioManager::_soundFxMixerGroup);
    type.Field("_volumeOfSFXMixer", &AudioManager::_volumeOfSFXMixer);
}

namespace {

using Engine::Preferences;

// The clamp lets the fades end exactly: a remaining time of -0.02 gives 0, and a time past the
// duration gives the full level, so their <= 0 and >= cap tests are met.
float Lerp(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }


// A parameter name made of blanks counts as not set.
bool HasText(const std::string& s) { return s.find_first_not_of(" \t\r\n") != std::string::npos; }

// The comma expression registers the reset during static initialisation and stores true.
// ResetForTests mentions the constant so that it counts as used.
const bool resetRegistered = (detail::RegisterSingletonReset(&AudioManager::ResetForTests), true);

}  // namespace

// Tries the known instance, then a manager already in the scene, and creates one as a last resort.
// Callers must expect null once the application is quitting, which keeps shutdown code from
// creating a new manager.
AudioManager* AudioManager::Instance() {
    if (!s.alive) {
        Engine::Debug::LogWarning(StaticType().name + "' is already destroyed on application quit.");
        return nullptr;
    }
    if (AudioManager* known = s.instance.Get()) return known;
    for (Engine::SceneObject* o : detail::FindObjectsWith(StaticType()))
        if (auto* found = o->GetComponent<AudioManager>()) {
            s.instance = found;
            return found;
        }
    std::lock_guard lock(key);
    // Tested again under the lock, because another thread may have created the manager while this
    // one waited. Awake of the new component sets s.instance, which the return below relies on.
    if (!s.instance) Engine::SceneObject::Create(StaticType().name)->AddComponent<AudioManager>();  // Awake takes over
    return s.instance.Get();
}

void AudioManager::ResetForTests() {
    (void)resetRegistered;
    s = AudioManagerState{};
}

// The first manager to wake claims the shared state. A later one removes its whole scene object,
// not just this component, and never reaches Initialise.
void AudioManager::Awake() {
    if (!s.instance) {
        s.instance = this;
        Initialise();
    } else if (s.instance.Get() != this) {
        Engine::Object::Destroy(GetSceneObject());
    }
}

void AudioManager::Initialise() {
    GetSceneObject()->SetName("AudioManager");
    // Switches and volumes are loaded before ConfigureAudioSource, which copies them to the
    // source.
    LoadBGMMuteStatus();
    // With _useMusicVolOnStart set, the field keeps its own volume instead of the stored one.
    if (!_useMusicVolOnStart) LoadBGMVolume();
    LoadSFXMuteStatus();
    if (!_useSfxVolOnStart) LoadSFXVolume();
    if (!s.musicSource) {
        // An audio source already on the object is reused, so settings placed on it that
        // ConfigureAudioSource does not overwrite stay in force.
        Engine::AudioSource* source = GetSceneObject()->GetComponent<Engine::AudioSource>();
        if (!source) source = GetSceneObject()->AddComponent<Engine::AudioSource>();
        s.musicSource = source;
    }
    ConfigureAudioSource(*s.musicSource);
    Engine::SceneManager::DontDestroyOnLoad(GetSceneObject());
}

void AudioManager::Start() {
    // Without a music source the routine does not start, and then neither transitions nor changed
    // settings are processed.
    if (s.musicSource) StartRoutine(OnUpdate());
}

void AudioManager::OnDestroy() {
    StopAllRoutines();
    // A duplicate removed by Awake must not write its settings over those of the real manager. The
    // second test covers a reference that already reads as empty during teardown.
    if (s.instance.Get() == this || !s.instance) SaveAllPreferences();
}

// Ends the loop in OnUpdate and makes Instance() return null from here on.
void AudioManager::OnApplicationQuit() { s.alive = false; }

void AudioManager::LoadBGMVolume() {
    if (Preferences::HasKey(BgMusicVolKey)) _musicVolume = Preferences::GetFloat(BgMusicVolKey);
}
void AudioManager::LoadSFXVolume() {
    if (Preferences::HasKey(SoundFxVolKey)) _soundFxVolume = Preferences::GetFloat(SoundFxVolKey);
}
// Despite the key's name, a stored 1 means music on and 0 means muted, matching what
// SaveBGMPreferences writes. With no stored value the field keeps its setting.
void AudioManager::LoadBGMMuteStatus() {
    if (Preferences::HasKey(BgMusicMuteKey)) _musicOn = Preferences::GetInt(BgMusicMuteKey) != 0;
}
// Same sense as for music: 1 is on.
void AudioManager::LoadSFXMuteStatus() {
    if (Preferences::HasKey(SoundFxMuteKey)) _soundFxOn = Preferences::GetInt(SoundFxMuteKey) != 0;
}

void AudioManager::ConfigureAudioSource(Engine::AudioSource& source) {
    source.SetOutputAudioMixerGroup(_musicMixerGroup.Get());
    source.playOnAwake = false;
    source.spatialBlend = 0;
    source.rolloffMode = Engine::AudioRolloffMode::Linear;
    source.SetLoop(true);
    source.SetVolume(Preferences::HasKey(BgMusicVolKey) ? Preferences::GetFloat(BgMusicVolKey) : _musicVolume);
    source.SetMute(!_musicOn);
}

// ---- volumes and switches ----

std::optional<float> AudioManager::MixerVolume(const Engine::Ref<Engine::AudioMixerGroup>& group, const std::string& parameter) {
    // No value means there is no mixer level to compare, and the IsMusicAltered and
    // IsSoundFxAltered checks then leave the mixer out.
    if (!group || !HasText(parameter) || !group->GetAudioMixer()) return std::nullopt;
    auto level = group->GetAudioMixer()->GetFloat(parameter);
    if (!level) return std::nullopt;
    return NormaliseVolume(*level);
}

void AudioManager::WriteMixerLevel(const Engine::Ref<Engine::AudioMixerGroup>& group, const std::string& parameter, float volume) {
    if (!group || !HasText(parameter) || !group->GetAudioMixer()) return;
    // MixerLevel and the NormaliseVolume used in MixerVolume have to undo each other. Otherwise
    // the routine would read back a different volume after each write and take it for a change.
    group->GetAudioMixer()->SetFloat(parameter, MixerLevel(volume));
}

void AudioManager::SetBGMVolume(float volume) {
    try {
        volume = Clamp01(volume);
        // Requested and applied volume are set together, so the routine does not see this call as
        // a pending change. An exception further down is logged and leaves both at the new value.
        _musicVolume = s.currentMusicVol = volume;
        // A running transition now aims at the new level, so its end does not undo it.
        if (s.backgroundMusic.NextClip) s.musicVolCap = volume;
        if (auto* source = s.musicSource.Get()) source->SetVolume(volume);
        WriteMixerLevel(_musicMixerGroup, _volumeOfMusicMixer, volume);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
    }
}

void AudioManager::SetSFXVolume(float volume) {
    try {
        volume = Clamp01(volume);
        _soundFxVolume = s.currentSfxVol = volume;
        for (SoundEffect* effect : AllSoundEffects())
            if (auto* source = effect->Source()) {
                // Scaled from the effect's own volume, not from the source's present one, so
                // changes do not pile up. With an original volume of 0.5, setting 0.8 gives 0.4,
                // and setting 0.4 afterwards gives 0.2.
                source->SetVolume(effect->originalVolume * volume);
                source->SetMute(!_soundFxOn);
            }
        WriteMixerLevel(_soundFxMixerGroup, _volumeOfSFXMixer, volume);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
    }
}

void AudioManager::ToggleBGMMute(bool flag) {
    // The field and the applied copy change together; the source stores the opposite sense, hence
    // the negation.
    _musicOn = s.musicOn = flag;
    if (auto* source = s.musicSource.Get()) source->SetMute(!flag);
}

void AudioManager::ToggleSFXMute(bool flag) {
    _soundFxOn = s.sfxOn = flag;
    for (SoundEffect* effect : AllSoundEffects())
        if (auto* source = effect->Source()) source->SetMute(!flag);
}

void AudioManager::SetIsMasterMute(bool mute) {
    ToggleBGMMute(!mute);
    ToggleSFXMute(!mute);
}

bool AudioManager::IsMusicAltered() const {
    const auto mixer = MixerVolume(_musicMixerGroup, _volumeOfMusicMixer);
    const auto* source = s.musicSource.Get();
    // A mute equal to musicOn is a contradiction: muted while on, or audible while off. The
    // source's volume is deliberately not compared, since fades move it each frame and would
    // otherwise be reset by SetBGMVolume.
    return _musicOn != s.musicOn || (source && source->GetMute() == s.musicOn) ||
           !FloatEquals(s.currentMusicVol, _musicVolume) || (mixer && !FloatEquals(s.currentMusicVol, *mixer));
}

bool AudioManager::IsSoundFxAltered() const {
    const auto mixer = MixerVolume(_soundFxMixerGroup, _volumeOfSFXMixer);
    return _soundFxOn != s.sfxOn || !FloatEquals(s.currentSfxVol, _soundFxVolume) || (mixer && !FloatEquals(s.currentSfxVol, *mixer));
}

// ---- the per-frame routine ----

Engine::Routine AudioManager::OnUpdate() {
    while (s.alive) {
        co_await Engine::EndOfFrame{};
        // The application may have quit during the wait, so the flag is tested again before
        // touching audio.
        if (!s.alive) break;
        ManageSoundEffects();
        if (IsMusicAltered()) {
            // The requested switch wins: flag, applied state and the source's mute agree again.
            ToggleBGMMute(_musicOn);
            if (!FloatEquals(s.currentMusicVol, _musicVolume)) s.currentMusicVol = _musicVolume;
            // Read after the field, so an available mixer level has the last word: field 0.3 and
            // mixer 0.7 end in SetBGMVolume(0.7).
            if (auto mixer = MixerVolume(_musicMixerGroup, _volumeOfMusicMixer)) s.currentMusicVol = *mixer;
            SetBGMVolume(s.currentMusicVol);
        }
        if (IsSoundFxAltered()) {
            ToggleSFXMute(_soundFxOn);
            if (!FloatEquals(s.currentSfxVol, _soundFxVolume)) s.currentSfxVol = _soundFxVolume;
            // Same order as for music: the mixer level, when there is one, replaces the field's.
            if (auto mixer = MixerVolume(_soundFxMixerGroup, _volumeOfSFXMixer)) s.currentSfxVol = *mixer;
            SetSFXVolume(s.currentSfxVol);
        }
        // An existing crossfade source selects the overlapping fade; with a next clip alone the
        // linear one runs. Both steps return without effect if the recorded transition type is not
        // theirs.
        if (s.crossfadeSource) CrossFadeBackgroundMusic();
        else if (s.backgroundMusic.NextClip) FadeOutFadeInBackgroundMusic();
    }
}

// ---- music ----

bool AudioManager::IsMusicPlaying() const { return s.musicSource && s.musicSource->IsPlaying(); }

void AudioManager::PlayBGM(ClipPtr clip, MusicTransition transition, float transition_duration) {
    PlayBGM(std::move(clip), transition, transition_duration, _musicVolume, 1, 0);
}

void AudioManager::PlayBGM(ClipPtr clip, MusicTransition transition, float transition_duration, float volume, float pitch,
                           float playback_position) {
    BackgroundMusic& music = s.backgroundMusic;
    // A null or already current clip just plays the source again; transition, volume, pitch and
    // position are not used.
    if (!clip || clip == music.CurrentClip) {
        if (auto* source = s.musicSource.Get()) source->Play();
        return;
    }
    // Tested before the check for a running transition, so a Swift request cuts one short:
    // PlayBackgroundMusic drops the next clip and the crossfade source. Sending durations of zero
    // or less this way also keeps the fades from dividing by zero.
    if (transition == MusicTransition::Swift || transition_duration <= 0 || !music.CurrentClip) {
        PlayBackgroundMusic(clip, playback_position, pitch);
        SetBGMVolume(volume);
        return;
    }
    if (music.NextClip) {
        Engine::Debug::LogWarning("Trying to perform a transition on the background music while one is still active");
        return;
    }
    music.MusicTransition = transition;
    music.TransitionDuration = s.transitionTime = transition_duration;
    s.musicVolCap = _musicVolume;
    // A set NextClip marks a transition as running. CurrentClip stays the old clip until
    // PlayBackgroundMusic commits the change.
    music.NextClip = clip;
    if (transition == MusicTransition::CrossFade && !s.crossfadeSource) {
        auto* source = GetSceneObject()->AddComponent<Engine::AudioSource>();
        ConfigureAudioSource(*source);
        // Replaces the volume ConfigureAudioSource just set. With the applied volume at the cap,
        // say 0.8 - 0.8, the new clip starts silent while the old one still plays.
        source->SetVolume(Clamp01(s.musicVolCap - s.currentMusicVol));
        source->SetPriority(0);
        s.crossfadeSource = source;
        PlayMusicFromSource(*source, clip, 0, pitch);
    }
}

void AudioManager::PlayMusicFromSource(Engine::AudioSource& source, const ClipPtr& clip, float playback_position, float pitch) {
    try {
        // The clip goes in first, because the position set next refers to it.
        source.SetClip(clip.get());
        source.SetTime(playback_position);
        source.SetPitch(std::clamp(pitch, -3.0f, 3.0f));
        source.Play();
    } catch (const std::exception& e) {
        Engine::Debug::LogError(e.what());
    }
}

void AudioManager::PlayBackgroundMusic(const ClipPtr& clip, float playback_position, float pitch) {
    if (auto* source = s.musicSource.Get()) PlayMusicFromSource(*source, clip, playback_position, pitch);
    // Clearing NextClip ends the transition. As clip is a reference, a caller must not pass
    // NextClip itself, or CurrentClip would receive the null just stored.
    s.backgroundMusic.NextClip = nullptr;
    s.backgroundMusic.CurrentClip = clip;
    if (auto* crossfade = s.crossfadeSource.Get()) Engine::Object::DestroyImmediate(crossfade);
    s.crossfadeSource = nullptr;
}

// The phases are told apart by the clip object, not its name: two clips may share a name.
void AudioManager::CrossFadeBackgroundMusic() {
    BackgroundMusic& music = s.backgroundMusic;
    Engine::AudioSource* source = s.musicSource.Get();
    Engine::AudioSource* crossfade = s.crossfadeSource.Get();
    if (music.MusicTransition != MusicTransition::CrossFade || !source || !crossfade || !music.NextClip) return;
    if (source->GetClip() == music.NextClip.get()) return;
    s.transitionTime -= Engine::Time::DeltaTime();
    // With duration 2 and cap 0.8, after 0.5 seconds the remaining time is 1.5 and the old clip is
    // at 0.6. The new one gets the rest, 0.2, so the two add up to the cap.
    source->SetVolume(Lerp(0, s.musicVolCap, s.transitionTime / music.TransitionDuration));
    crossfade->SetVolume(Clamp01(s.musicVolCap - source->GetVolume()));
    // ToggleBGMMute changes the main source alone, so the crossfade source copies its mute at each
    // step.
    crossfade->SetMute(source->GetMute());
    if (source->GetVolume() <= 0) {
        // Read before PlayBackgroundMusic destroys the crossfade source; the main source then
        // carries on from the same position and pitch.
        const float position = crossfade->GetTime(), pitch = crossfade->GetPitch();
        // A copy, since PlayBackgroundMusic clears NextClip before it stores the new current clip.
        const ClipPtr next = music.NextClip;
        SetBGMVolume(s.musicVolCap);
        PlayBackgroundMusic(next, position, pitch);
    }
}

// Fades out the old clip, then fades in the new one on the same source; the clip it holds tells
// which half is running. Each half takes the full duration, so a duration of 2 means about 4
// seconds in total.
void AudioManager::FadeOutFadeInBackgroundMusic() {
    BackgroundMusic& music = s.backgroundMusic;
    Engine::AudioSource* source = s.musicSource.Get();
    if (music.MusicTransition != MusicTransition::LinearFade || !source || !music.NextClip) return;
    if (source->GetClip() != music.NextClip.get()) {
        s.transitionTime -= Engine::Time::DeltaTime();
        source->SetVolume(Lerp(0, s.musicVolCap, s.transitionTime / music.TransitionDuration));
        if (source->GetVolume() <= 0) {
            // The fade-in counts up from zero, so an overshoot below zero is dropped here.
            s.transitionTime = 0;
            source->SetVolume(0);
            PlayMusicFromSource(*source, music.NextClip, 0, source->GetPitch());
        }
    } else {
        s.transitionTime += Engine::Time::DeltaTime();
        source->SetVolume(Lerp(0, s.musicVolCap, s.transitionTime / music.TransitionDuration));
        if (source->GetVolume() >= s.musicVolCap) {
            const ClipPtr next = music.NextClip;
            SetBGMVolume(s.musicVolCap);
            PlayBackgroundMusic(next, source->GetTime(), s.savedPitch);
        }
    }
}

// Stops a paused source too, and ends a running transition, which would start the next track.
void AudioManager::StopBGM() {
    if (auto* source = s.musicSource.Get()) source->Stop();
    if (s.backgroundMusic.NextClip) {
        s.backgroundMusic.NextClip = nullptr;
        if (auto* crossfade = s.crossfadeSource.Get()) Engine::Object::DestroyImmediate(crossfade);
        s.crossfadeSource = nullptr;
        // The source may have stopped partway through a fade; this returns it to the level the
        // transition was aiming at.
        SetBGMVolume(s.musicVolCap);
    }
}

void AudioManager::PauseBGM() {
    if (IsMusicPlaying()) s.musicSource->Pause();
}

void AudioManager::ResumeBGM() {
    if (s.musicSource && !s.musicSource->IsPlaying()) s.musicSource->UnPause();
}

// ---- the second music channel ----

void AudioManager::PlayBGMusic(ClipPtr clip, float volume) {
    // The source is made on first use, on a child object, so it moves and persists with the
    // manager.
    if (!m_BGMSouce) {
        Engine::SceneObject* child = Engine::SceneObject::Create("BGM");
        child->GetTransform()->SetParent(GetTransform(), false);
        auto* source = child->AddComponent<Engine::AudioSource>();
        source->playOnAwake = false;
        source->SetLoop(true);
        m_BGMSouce = source;
    }
    Engine::AudioSource* source = m_BGMSouce.Get();
    // The manager keeps its own hold on the clip, as the source is given a plain pointer.
    m_BGMClip = std::move(clip);
    source->SetClip(m_BGMClip.get());
    source->SetVolume(0);
    // A fade left from an earlier call would otherwise keep setting the same volume alongside the
    // new one.
    Engine::Tweens::Kill(Engine::TweenFilter::Target(source));
    // Rises from 0 to the clamped volume in 3 seconds. The lambdas hold a plain pointer to the
    // source, which is why the tween is linked to it.
    Engine::Tween::To([source] { return source->GetVolume(); }, [source](float v) { source->SetVolume(v); }, Clamp01(volume), 3.0f)
        .From(0.0f)
        .SetLink(source);
    source->Play();
}

void AudioManager::PauseBGMusic() {
    if (m_BGMSouce && m_BGMSouce->IsPlaying()) m_BGMSouce->Pause();
}

void AudioManager::ResumeBGMusic() {
    // Uses Play where ResumeBGM uses UnPause, so a stopped channel starts again too.
    if (m_BGMSouce && !m_BGMSouce->IsPlaying()) m_BGMSouce->Play();
}

void AudioManager::StopBGMusic() {
    if (m_BGMSouce) m_BGMSouce->Stop();
}

// ---- preferences ----

void AudioManager::SaveBGMPreferences() {
    Preferences::SetInt(BgMusicMuteKey, _musicOn ? 1 : 0);
    Preferences::SetFloat(BgMusicVolKey, _musicVolume);
    Preferences::Save();
}

void AudioManager::SaveSFXPreferences() {
    Preferences::SetInt(SoundFxMuteKey, _soundFxOn ? 1 : 0);
    Preferences::SetFloat(SoundFxVolKey, _soundFxVolume);
    Preferences::Save();
}

void AudioManager::SaveAllPreferences() {
    Preferences::SetFloat(SoundFxVolKey, _soundFxVolume);
    Preferences::SetFloat(BgMusicVolKey, _musicVolume);
    Preferences::SetInt(SoundFxMuteKey, _soundFxOn ? 1 : 0);
    Preferences::SetInt(BgMusicMuteKey, _musicOn ? 1 : 0);
    Preferences::Save();
}

void AudioManager::ClearAllPreferences() {
    // The fields in memory keep their values, so a later save, such as the one in OnDestroy,
    // writes the keys again.
    for (const auto* k : {&SoundFxVolKey, &BgMusicVolKey, &SoundFxMuteKey, &BgMusicMuteKey}) Preferences::DeleteKey(*k);
    Preferences::Save();
}

}  // namespace GameFramework::Audios
