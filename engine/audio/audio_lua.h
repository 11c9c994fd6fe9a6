#pragma once
// Audio as scripts see it: CS.Engine.AudioClip, AudioSource, AudioMixer, AudioMixerGroup,
// AudioType, AudioRolloffMode.
namespace Engine::Lua {
// Registers the classes once per process; later calls do nothing.
void BindAudio();
}
