/*
 * Binds the audio manager, its sound effects and the transition enumeration to Lua under their
 * script names. Most entries forward straight to the C++ members; the lambdas supply what a
 * shorter script call leaves out, such as the current volume, the origin as location or a pitch of
 * 1. Those volumes are read from the manager when the script calls, not when the classes are
 * registered. The work happens once, inside the initialiser of a local static.
 */
#include "framework/audio/audio_lua.h"

#include <cmath>

#include "engine/audio/audio_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/audio/audio_manager.h"

namespace GameFramework::Audios {

void RegisterLuaClasses() {
    // The language runs a local static's initialiser once, even with several threads calling. If a
    // registration throws, the static stays uninitialised and the next call starts the whole
    // lambda again.
    static const bool done = [] {
        using namespace Engine::Lua;
        using Engine::AudioSource;
        using Engine::Vector2;
        using M = AudioManager;
        using Done = std::function<void()>;
        BindAudio();
        Enum<MusicTransition>("GameFramework.Audios.MusicTransition")
            .Value("Swift", MusicTransition::Swift)
            .Value("LinearFade", MusicTransition::LinearFade)
            .Value("CrossFade", MusicTransition::CrossFade);
        // Name, Length, PlaybackPosition and NormalisedTime are given a getter and no setter.
        // OriginalVolume, Duration and Time write the plain fields: a new OriginalVolume does not
        // touch the audio source here, but is multiplied in when AudioManager::SetSFXVolume next
        // runs.
        Class<SoundEffect>("GameFramework.Audios.SoundEffect")
            .Base<Engine::Behaviour>()
            .Property("Name", &SoundEffect::Name)
            .Property("Length", &SoundEffect::Length)
            .Property("PlaybackPosition", &SoundEffect::PlaybackPosition)
            .Property("NormalisedTime", &SoundEffect::NormalisedTime)
            .Property("Source", &SoundEffect::Source, &SoundEffect::SetSource)
            .Property("OriginalVolume", [](const SoundEffect& e) { return e.originalVolume; },
                      [](SoundEffect& e, float v) { e.originalVolume = v; })
            .Property("Duration", [](const SoundEffect& e) { return e.duration; }, [](SoundEffect& e, float v) { e.duration = v; })
            .Property("Time", [](const SoundEffect& e) { return e.time; }, [](SoundEffect& e, float v) { e.time = v; })
            // Reads whether one is set: C++ functions are not handed to scripts.
            .Property("Callback", [](const SoundEffect& e) { return static_cast<bool>(e.callback); },
                      [](SoundEffect& e, Done fn) { e.callback = std::move(fn); })
            .Property("Singleton", [](const SoundEffect& e) { return e.singleton; }, [](SoundEffect& e, bool v) { e.singleton = v; });

        // PlayBGM's shorter forms: a missing volume is the music volume at the call.
        const float kMusicVolume = std::nanf("");
        // NaN stands for "no volume given" because 0 is a real request for silence. The test has
        // to be isnan, as NaN compares unequal even to itself. The lambda captures nothing, so the
        // path overload below can hold its own copy.
        auto playBGM = [](M& m, ClipPtr clip, MusicTransition t, float duration, float volume, float pitch, float position) {
            m.PlayBGM(std::move(clip), t, duration, std::isnan(volume) ? m._musicVolume : volume, pitch, position);
        };
        // Five defaults for the five parameters after the clip, in the same order. A script that
        // passes just a clip gets Swift, a duration of 1, the current music volume, pitch 1 and
        // position 0. A default of _musicVolume itself would be frozen at registration, hence the
        // NaN marker.
        const auto bgmDefaults = Defaults(MusicTransition::Swift, 1.0f, kMusicVolume, 1.0f, 0.0f);
        // One name for each script argument in the lambda's order; the manager itself is not
        // counted. Keep the list in step with the parameters and with the defaults above.
        const Names bgmNames{"clip", "transition", "transition_duration", "volume", "pitch", "playback_position"};
        // Several methods are registered more than once under one name, and those overloads differ
        // in their parameter types. Instance() returns null after the application has begun to
        // quit, so its result passes through NotNull on the way to the script.
        Class<M>("GameFramework.Audios.AudioManager")
            .Base<Engine::Behaviour>()
            .StaticProperty("Instance", [] { return NotNull(M::Instance()); })
            .Constant("BgMusicVolKey", M::BgMusicVolKey)
            .Constant("SoundFxVolKey", M::SoundFxVolKey)
            .Constant("BgMusicMuteKey", M::BgMusicMuteKey)
            .Constant("SoundFxMuteKey", M::SoundFxMuteKey)
            .Property("CurrentMusicClip", &M::CurrentMusicClip)
            .Property("SoundFxPool", &M::SoundFxPool)
            .Property("Playlist", [](const M& m) { return m.Playlist(); })
            .Property("IsMusicPlaying", &M::IsMusicPlaying)
            .Property("MusicVolume", &M::MusicVolume, &M::SetMusicVolume)
            .Property("SoundVolume", &M::SoundVolume, &M::SetSoundVolume)
            .Property("IsMusicOn", &M::IsMusicOn, &M::SetIsMusicOn)
            .Property("IsSoundOn", &M::IsSoundOn, &M::SetIsSoundOn)
            .Property("IsMasterMute", &M::IsMasterMute, &M::SetIsMasterMute)
            .Method("PlayBGM", playBGM, bgmDefaults, bgmNames)
            .Method("PlayBGM",
                    [playBGM](M& m, const std::string& path, MusicTransition t, float duration, float volume, float pitch, float position) {
                        // The false keeps the clip out of the playlist. The volume is passed on
                        // untouched, so a NaN default is still resolved by playBGM. Should the
                        // load give a null clip, PlayBGM takes its null branch and plays what the
                        // music source already holds.
                        playBGM(m, m.LoadClip(path, false), t, duration, volume, pitch, position);
                    },
                    bgmDefaults, Names{"clip_path", "transition", "transition_duration", "volume", "pitch", "playback_position"})
            .Method("StopBGM", &M::StopBGM)
            .Method("PauseBGM", &M::PauseBGM)
            .Method("ResumeBGM", &M::ResumeBGM)
            .Method("PlaySFX", &M::PlaySFX, Names{"clip", "location", "duration", "volume", "singleton", "pitch", "callback"})
            .Method("PlaySFX",
                    [](M& m, ClipPtr clip, Vector2 location, float duration, bool singleton, Done callback) {
                        // The form without volume and pitch: the effect volume at the moment of
                        // the call and pitch 1 are filled in.
                        return m.PlaySFX(std::move(clip), location, duration, m._soundFxVolume, singleton, 1, std::move(callback));
                    },
                    Names{"clip", "location", "duration", "singleton", "callback"})
            .Method("PlaySFX",
                    [](M& m, ClipPtr clip, float duration, bool singleton, Done callback) {
                        // Without a location the sound is placed at (0, 0). This form differs from
                        // the previous one in its second script argument, a number instead of a
                        // vector.
                        return m.PlaySFX(std::move(clip), Vector2(0, 0), duration, m._soundFxVolume, singleton, 1, std::move(callback));
                    },
                    Names{"clip", "duration", "singleton", "callback"})
            .Method("RepeatSFX", &M::RepeatSFX, Names{"clip", "location", "repeat", "volume", "singleton", "pitch", "callback"})
            .Method("RepeatSFX",
                    [](M& m, ClipPtr clip, Vector2 location, int repeat, bool singleton, Done callback) {
                        // Same filling-in as for PlaySFX, with a repeat count where PlaySFX has a
                        // duration.
                        return m.RepeatSFX(std::move(clip), location, repeat, m._soundFxVolume, singleton, 1, std::move(callback));
                    },
                    Names{"clip", "location", "repeat", "singleton", "callback"})
            .Method("RepeatSFX",
                    [](M& m, ClipPtr clip, int repeat, bool singleton, Done callback) {
                        // The second script argument is an integer repeat count here, while the
                        // matching PlaySFX form reads a float duration in that place.
                        return m.RepeatSFX(std::move(clip), Vector2(0, 0), repeat, m._soundFxVolume, singleton, 1, std::move(callback));
                    },
                    Names{"clip", "repeat", "singleton", "callback"})
            .Method("PlayOneShot", &M::PlayOneShot, Names{"clip", "location", "volume", "pitch", "callback"})
            .Method("PlayOneShot",
                    [](M& m, ClipPtr clip, Vector2 location, Done callback) {
                        // PlayOneShot has neither a duration nor a singleton switch, so volume and
                        // pitch are the values to fill in.
                        return m.PlayOneShot(std::move(clip), location, m._soundFxVolume, 1, std::move(callback));
                    },
                    Names{"clip", "location", "callback"})
            .Method("PlayOneShot",
                    [](M& m, ClipPtr clip, Done callback) {
                        // The shortest form: origin, current effect volume and pitch 1. The
                        // callback is still part of its signature.
                        return m.PlayOneShot(std::move(clip), Vector2(0, 0), m._soundFxVolume, 1, std::move(callback));
                    },
                    Names{"clip", "callback"})
            .Method("IndexOfSoundFxPool", &M::IndexOfSoundFxPool, Names{"name", "singleton"})
            .Method("PauseAllSFX", &M::PauseAllSFX)
            .Method("ResumeAllSFX", &M::ResumeAllSFX)
            .Method("StopAllSFX", &M::StopAllSFX)
            .Method("LoadClip", [](M& m, const std::string& path, bool add) { return m.LoadClip(path, add); },
                    Defaults(false), Names{"path", "add_to_playlist"})
            .Method("LoadClip",
                    [](M& m, const std::string& url, Engine::AudioType type, bool add, ClipCallback callback) {
                        // Unlike the overload taking a path and a flag, this one returns nothing
                        // to the script; the callback is handed on to the manager instead.
                        m.LoadClip(url, type, add, std::move(callback));
                    },
                    Names{"path", "audio_type", "add_to_playlist", "callback"})
            .Method("SaveBGMPreferences", &M::SaveBGMPreferences)
            .Method("SaveSFXPreferences", &M::SaveSFXPreferences)
            .Method("SaveAllPreferences", &M::SaveAllPreferences)
            .Method("ClearAllPreferences", &M::ClearAllPreferences)
            .Method("EmptyPlaylist", &M::EmptyPlaylist)
            .Method("AddToPlaylist", &M::AddToPlaylist, Names{"clip"})
            .Method("RemoveFromPlaylist", &M::RemoveFromPlaylist, Names{"clip"})
            .Method("GetClipFromPlaylist", &M::GetClipFromPlaylist, Names{"clip_name"})
            .Method("LoadPlaylist", &M::LoadPlaylist, Defaults(false), Names{"path", "overwrite"})
            .Method("PlayBGMusic", &M::PlayBGMusic, Names{"clip", "volume"})
            .Method("PauseBGMusic", &M::PauseBGMusic)
            .Method("ResumeBGMusic", &M::ResumeBGMusic)
            .Method("StopBGMusic", &M::StopBGMusic);
        // The value has no meaning of its own; it gives the static something to be initialised
        // with.
        return true;
    }();
    (void)done;
}

}  // namespace GameFramework::Audios
