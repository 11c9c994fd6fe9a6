#pragma once
// The game's music and sound effects. One music source changes track at once, by a linear
// fade-out and fade-in, or by a cross-fade through a temporary second source; sound effects are
// pooled "TempAudio" children, each with its own source; a second music channel ("BGM") fades in
// over 3 s. Volumes and on/off switches persist in the preferences "BGMVol", "SFXVol", "BGMMute"
// and "SFXMute" (the mute keys hold 1 when the sound is ON). Transitions and effect recycling
// advance once per frame, at the end of the frame. Main thread only.
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "framework/audio/music_transition.h"
#include "framework/audio/sound_effect.h"

namespace GameFramework::Audios {

using ClipPtr = std::shared_ptr<Engine::AudioClip>;
using ClipCallback = std::function<void(ClipPtr)>;
class AudioManager;

// The state of the singleton, kept across managers.
struct AudioManagerState {
    Engine::Ref<AudioManager> instance;
    bool alive = true;
    BackgroundMusic backgroundMusic;
    Engine::Ref<Engine::AudioSource> musicSource;
    Engine::Ref<Engine::AudioSource> crossfadeSource;
    float currentMusicVol = 0, currentSfxVol = 0, musicVolCap = 0, savedPitch = 1;
    bool musicOn = false, sfxOn = false;
    float transitionTime = 0;
};

class AudioManager : public Engine::Behaviour {
    VELMORA_TYPE(AudioManager, Engine::Behaviour)
public:
    // Null (with a warning) after the application quit; else the manager in the loaded scenes,
    // or a new one.
    static AudioManager* Instance();

    // Settings (a manager placed in a scene may set them; code keeps the defaults).
    bool _musicOn = true;
    float _musicVolume = 1;
    bool _useMusicVolOnStart = false;
    Engine::Ref<Engine::AudioMixerGroup> _musicMixerGroup;
    std::string _volumeOfMusicMixer;
    bool _soundFxOn = true;
    float _soundFxVolume = 1;
    bool _useSfxVolOnStart = false;
    Engine::Ref<Engine::AudioMixerGroup> _soundFxMixerGroup;
    std::string _volumeOfSFXMixer;

    static inline const std::string BgMusicVolKey = "BGMVol";
    static inline const std::string SoundFxVolKey = "SFXVol";
    static inline const std::string BgMusicMuteKey = "BGMMute";
    static inline const std::string SoundFxMuteKey = "SFXMute";

    ClipPtr CurrentMusicClip() const { return s.backgroundMusic.CurrentClip; }
    std::vector<SoundEffect*> SoundFxPool() const;
    const std::vector<ClipPtr>& Playlist() const { return _playlist; }
    bool IsMusicPlaying() const;
    float MusicVolume() const { return _musicVolume; }
    void SetMusicVolume(float v) { SetBGMVolume(v); }
    float SoundVolume() const { return _soundFxVolume; }
    void SetSoundVolume(float v) { SetSFXVolume(v); }
    bool IsMusicOn() const { return _musicOn; }
    void SetIsMusicOn(bool on) { ToggleBGMMute(on); }
    bool IsSoundOn() const { return _soundFxOn; }
    void SetIsSoundOn(bool on) { ToggleSFXMute(on); }
    bool IsMasterMute() const { return !_musicOn && !_soundFxOn; }
    void SetIsMasterMute(bool mute);
    // The music source (tests, tools); the cross-fade source while a cross-fade runs.
    Engine::AudioSource* MusicSource() const { return s.musicSource.Get(); }
    Engine::AudioSource* CrossfadeSource() const { return s.crossfadeSource.Get(); }
    const BackgroundMusic& GetBackgroundMusic() const { return s.backgroundMusic; }
    Engine::AudioSource* BGMSource() const { return m_BGMSouce.Get(); }

    void PlayBGM(ClipPtr clip, MusicTransition transition, float transition_duration, float volume, float pitch,
                 float playback_position = 0);
    void PlayBGM(ClipPtr clip, MusicTransition transition = MusicTransition::Swift, float transition_duration = 1);
    void PlayBGM(ClipPtr clip, MusicTransition transition, float transition_duration, float volume) {
        PlayBGM(std::move(clip), transition, transition_duration, volume, 1, 0);
    }
    void StopBGM();
    void PauseBGM();
    void ResumeBGM();

    Engine::AudioSource* PlaySFX(ClipPtr clip, Engine::Vector2 location, float duration, float volume, bool singleton,
                                 float pitch, std::function<void()> callback = {});
    Engine::AudioSource* RepeatSFX(ClipPtr clip, Engine::Vector2 location, int repeat, float volume, bool singleton,
                                   float pitch, std::function<void()> callback = {});
    Engine::AudioSource* PlayOneShot(ClipPtr clip, Engine::Vector2 location, float volume, float pitch,
                                     std::function<void()> callback = {});
    int IndexOfSoundFxPool(const std::string& name, bool singleton) const;
    void PauseAllSFX();
    void ResumeAllSFX();
    void StopAllSFX();

    // A clip of the packaged resources by path; null with the "not found" error.
    ClipPtr LoadClip(const std::string& path, bool add_to_playlist);
    // Downloads a clip; callback gets it, or null.
    void LoadClip(const std::string& path, Engine::AudioType audio_type, bool add_to_playlist, ClipCallback callback);
    void SaveBGMPreferences();
    void SaveSFXPreferences();
    void SaveAllPreferences();
    void ClearAllPreferences();
    void EmptyPlaylist() { _playlist.clear(); }
    void AddToPlaylist(ClipPtr clip);
    void RemoveFromPlaylist(const ClipPtr& clip);
    ClipPtr GetClipFromPlaylist(const std::string& clip_name) const;
    void LoadPlaylist(const std::string& path, bool overwrite);

    // The second music channel: ignores the music switch, volume and transitions.
    void PlayBGMusic(ClipPtr clip, float volume);
    void PauseBGMusic();
    void ResumeBGMusic();
    void StopBGMusic();

    void SetBGMVolume(float volume);
    void SetSFXVolume(float volume);
    void ToggleBGMMute(bool flag);
    void ToggleSFXMute(bool flag);
    void ToggleMute(bool flag) {
        ToggleBGMMute(flag);
        ToggleSFXMute(flag);
    }
    // Mixer level in dB for a volume 0..1, and back.
    static float MixerLevel(float volume) { return volume * 100 - 80; }
    static float NormaliseVolume(float level) { return (level + 80) / 100; }

    // Tests start each case from a clean process state.
    static void ResetForTests();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    static inline AudioManagerState s;
    static inline std::mutex key;

    void Initialise();
    void ConfigureAudioSource(Engine::AudioSource& source);
    void PlayMusicFromSource(Engine::AudioSource& source, const ClipPtr& clip, float playback_position, float pitch);
    void PlayBackgroundMusic(const ClipPtr& clip, float playback_position, float pitch);
    SoundEffect* CreateSoundFx(const ClipPtr& clip, Engine::Vector2 location);
    SoundEffect* FindPooledSingleton(const ClipPtr& clip) const;
    void ManageSoundEffects();
    static bool HasPossiblyFinished(const SoundEffect& effect);
    static bool FloatEquals(float a, float b, float threshold = 0.0001f) { return std::abs(a - b) < threshold; }
    bool IsMusicAltered() const;
    bool IsSoundFxAltered() const;
    void CrossFadeBackgroundMusic();
    void FadeOutFadeInBackgroundMusic();
    Engine::Routine OnUpdate();
    Engine::Routine Download(std::string url, Engine::AudioType type, bool add_to_playlist, ClipCallback callback);
    void LoadBGMVolume();
    void LoadSFXVolume();
    void LoadBGMMuteStatus();
    void LoadSFXMuteStatus();
    // The mixer's level read back as a volume; nothing when no mixer level is configured.
    static std::optional<float> MixerVolume(const Engine::Ref<Engine::AudioMixerGroup>& group, const std::string& parameter);
    static void WriteMixerLevel(const Engine::Ref<Engine::AudioMixerGroup>& group, const std::string& parameter, float volume);

    std::vector<ClipPtr> _playlist;
    std::vector<Engine::Ref<SoundEffect>> sfxPool;
    Engine::Ref<Engine::AudioSource> m_BGMSouce;
    ClipPtr m_BGMClip;
};

}  // namespace GameFramework::Audios
