/*
 * Reads an effect's name, length and position live from its audio source, falling back to an empty
 * name or 0 when there is no source or clip, and collects the effects of the loaded scenes.
 */
#include "framework/audio/sound_effect.h"

#include "engine/core/scene_object.h"
#include "framework/core/singleton.h"

namespace GameFramework::Audios {

VELMORA_DEFINE_TYPE(SoundEffect, "GameFramework.Audios.SoundEffect") {
    type.Field("originalVolume", &SoundEffect::originalVolume);
    type.Field("duration", &SoundEffect::duration);
    type.Field("time", &SoundEffect::time);
    type.Field("singleton", &SoundEffect::singleton);
}

// Uses the source's clip, not the clip member, so the manager's lookups by name follow whatever
// the source currently holds.
std::string SoundEffect::Name() const {
    auto* source = audioSource.Get();
    return source && source->GetClip() ? source->GetClip()->GetName() : std::string();
}

float SoundEffect::Length() const {
    auto* source = audioSource.Get();
    return source && source->GetClip() ? source->GetClip()->Length() : 0.0f;
}

float SoundEffect::PlaybackPosition() const {
    auto* source = audioSource.Get();
    return source ? source->GetTime() : 0.0f;
}

std::vector<SoundEffect*> AllSoundEffects() {
    std::vector<SoundEffect*> effects;
    for (Engine::SceneObject* o : detail::FindObjectsWith(SoundEffect::StaticType()))
        for (SoundEffect* effect : o->GetComponents<SoundEffect>()) effects.push_back(effect);
    return effects;
}

}  // namespace GameFramework::Audios
