/*
 * Makes the audio enums and classes reachable from Lua under the names scripts use. One call
 * registers everything: the core and asset bindings first, then the enums, then each class with
 * its base, properties and methods. The strings here are the script interface, so changing one
 * breaks scripts even though the C++ still builds.
 */
#include "engine/audio/audio_lua.h"

#include "engine/audio/audio_source.h"
#include "engine/bundle/bundle_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"

namespace Engine::Lua {

void BindAudio() {
    // The static initializer makes concurrent first callers wait for one registration, and one
    // that throws is tried again on the next call. Nothing called inside may lead back to
    // BindAudio, since re-entering an initializer that is still running is undefined.
    static const bool done = [] {
        BindEngineCore();
        BindAssets();
        Enum<AudioType>("Engine.AudioType")
            .Value("Unknown", AudioType::Unknown)
            .Value("Wav", AudioType::Wav)
            .Value("OggVorbis", AudioType::OggVorbis)
            .Value("Mpeg", AudioType::Mpeg);
        Enum<AudioRolloffMode>("Engine.AudioRolloffMode")
            .Value("Logarithmic", AudioRolloffMode::Logarithmic)
            .Value("Linear", AudioRolloffMode::Linear)
            .Value("Custom", AudioRolloffMode::Custom);
        Class<AudioClip>("Engine.AudioClip")
            .Base<Asset>()
            .Property("Length", &AudioClip::Length)
            .Property("Channels", &AudioClip::Channels)
            .Property("Frequency", &AudioClip::Frequency)
            .Property("Samples", &AudioClip::Samples);
        // SetFloat and ClearFloat hand their bool to the script, which is how it learns that no
        // parameter has the given name.
        Class<AudioMixer>("Engine.AudioMixer")
            .Base<Asset>()
            .Method("SetFloat", &AudioMixer::SetFloat, Names{"name", "value"})
            .Method("GetFloat", &AudioMixer::GetFloat, Names{"name"})
            .Method("ClearFloat", &AudioMixer::ClearFloat, Names{"name"})
            .Method("FindGroup", &AudioMixer::FindGroup, Names{"nameOrPath"})
            .Property("Master", &AudioMixer::Master)
            .Property("ParameterNames", &AudioMixer::ParameterNames);
        // Volume is not bound on the group; scripts change it through the mixer's parameters.
        Class<AudioMixerGroup>("Engine.AudioMixerGroup")
            .Base<Object>()
            .Property("AudioMixer", &AudioMixerGroup::GetAudioMixer)
            .Property("Path", &AudioMixerGroup::Path);
        // clip, volume, pitch, mute, loop, priority, playOnAwake, spatialBlend and rolloffMode
        // are registry fields.
        Class<AudioSource>("Engine.AudioSource")
            .Base<Behaviour>()
            .Property("Time", &AudioSource::GetTime, &AudioSource::SetTime)
            .Property("IsPlaying", &AudioSource::IsPlaying)
            .Property("IsPaused", &AudioSource::IsPaused)
            .Property("IsVirtual", &AudioSource::IsVirtual)
            .Property("OutputAudioMixerGroup", &AudioSource::GetOutputAudioMixerGroup, &AudioSource::SetOutputAudioMixerGroup)
            .Method("Play", &AudioSource::Play)
            .Method("Pause", &AudioSource::Pause)
            .Method("UnPause", &AudioSource::UnPause)
            .Method("Stop", &AudioSource::Stop);
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
