#include "framework/audio/sound_effect.h"

namespace GameFramework::Audios {

VELMORA_DEFINE_TYPE(SoundEffect, "GameFramework.Audios.SoundEffect") {
    type.Field("originalVolume", &SoundEffect::originalVolume);
    type.Field("duration", &SoundEffect::duration);
    type.Field("time", &SoundEffect::time);
    type.Field("singleton", &SoundEffect::singleton);
}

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

}  // namespace GameFramework::Audios
