/*
 * Forwards the public audio controls to the one host and its mixer, which hold all the state.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/detail/audio_host.h"

namespace Engine {

using AudioDetail::Host;

void AudioSystem::OpenDevice() { Host::Get().OpenDevice(); }
void AudioSystem::CloseDevice() { Host::Get().CloseDevice(); }
bool AudioSystem::UsesDevice() { return Host::Get().UsesDevice(); }
// At least one voice stays mixed, and the count can't exceed the number of source slots.
void AudioSystem::SetMaxRealVoices(int count) { Host::Get().GetMixer().SetMaxRealVoices(std::clamp(count, 1, AudioDetail::kMaxSources)); }
int AudioSystem::MaxRealVoices() { return Host::Get().GetMixer().MaxRealVoices(); }
AudioVoiceCounts AudioSystem::VoiceCounts() {
    auto& mixer = Host::Get().GetMixer();
    return AudioVoiceCounts{mixer.PlayingVoices(), mixer.RealVoices()};
}
void AudioSystem::SetCapture(std::function<void(std::span<const float>)> capture) { Host::Get().SetCapture(std::move(capture)); }

}  // namespace Engine
