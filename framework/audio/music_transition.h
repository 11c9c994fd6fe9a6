#pragma once
// How the music changes track, and the track being played and transitioned to.
#include <memory>

#include "engine/audio/audio_clip.h"

namespace GameFramework::Audios {

enum class MusicTransition : int32_t {
    Swift = 0,       // switch at once
    LinearFade = 1,  // fade the old track out, then the new one in, on the same source
    CrossFade = 2,   // the old track fades out while the new one fades in on a second source
};

struct BackgroundMusic {
    std::shared_ptr<Engine::AudioClip> CurrentClip;
    std::shared_ptr<Engine::AudioClip> NextClip;  // null when no transition runs
    Audios::MusicTransition MusicTransition = Audios::MusicTransition::Swift;
    float TransitionDuration = 0;
};

}  // namespace GameFramework::Audios
