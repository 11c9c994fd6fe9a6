#pragma once
// One pooled sound effect: a "TempAudio" child of the audio manager with its own source, counted
// down by the manager until it ends.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

namespace GameFramework::Audios {

class SoundEffect : public Engine::Behaviour {
    VELMORA_TYPE(SoundEffect, Engine::Behaviour)
public:
    std::string Name() const;
    float Length() const;
    float PlaybackPosition() const;
    float NormalisedTime() const { return duration > 0 ? time / duration : 0; }

    Engine::AudioSource* Source() const { return audioSource.Get(); }
    void SetSource(Engine::AudioSource* source) { audioSource = source; }

    Engine::Ref<Engine::AudioSource> audioSource;
    std::shared_ptr<Engine::AudioClip> clip;  // keeps a downloaded clip alive while it plays
    float originalVolume = 1;
    float duration = 0;
    float time = 0;  // seconds left; +infinity for endless repeats
    std::function<void()> callback;
    bool singleton = false;
};

// Every sound effect in the loaded scenes.
std::vector<SoundEffect*> AllSoundEffects();

}  // namespace GameFramework::Audios
