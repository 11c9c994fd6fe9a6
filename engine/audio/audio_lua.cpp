#include "engine/audio/audio_lua.h"

#include "engine/audio/audio_source.h"
#include "engine/bundle/bundle_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"

namespace Engine::Lua {

void BindAudio() {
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
            .Property("length", &AudioClip::Length)
            .Property("channels", &AudioClip::Channels)
            .Property("frequency", &AudioClip::Frequency)
            .Property("samples", &AudioClip::Samples);
        Class<AudioMixer>("Engine.AudioMixer")
            .Base<Asset>()
            .Method("SetFloat", &AudioMixer::SetFloat, Names{"name", "value"})
            .Method("GetFloat", &AudioMixer::GetFloat, Names{"name"})
            .Method("ClearFloat", &AudioMixer::ClearFloat, Names{"name"})
            .Method("FindGroup", &AudioMixer::FindGroup, Names{"nameOrPath"})
            .Property("master", &AudioMixer::Master)
            .Property("parameterNames", &AudioMixer::ParameterNames);
        Class<AudioMixerGroup>("Engine.AudioMixerGroup")
            .Base<Object>()
            .Property("audioMixer", &AudioMixerGroup::GetAudioMixer)
            .Property("path", &AudioMixerGroup::Path);
        // clip, volume, pitch, mute, loop, priority, playOnAwake, spatialBlend and rolloffMode
        // are registry fields.
        Class<AudioSource>("Engine.AudioSource")
            .Base<Behaviour>()
            .Property("time", &AudioSource::GetTime, &AudioSource::SetTime)
            .Property("isPlaying", &AudioSource::IsPlaying)
            .Property("isVirtual", &AudioSource::IsVirtual)
            .Property("outputAudioMixerGroup", &AudioSource::GetOutputAudioMixerGroup, &AudioSource::SetOutputAudioMixerGroup)
            .Method("Play", &AudioSource::Play)
            .Method("Pause", &AudioSource::Pause)
            .Method("UnPause", &AudioSource::UnPause)
            .Method("Stop", &AudioSource::Stop);
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
