#pragma once
// What scripts reach of the audio: CS.GameFramework.Audios.AudioManager, SoundEffect and the
// MusicTransition enumeration.
namespace GameFramework::Audios {

// Registers the script-facing classes; call before creating the Lua environment. Idempotent.
void RegisterLuaClasses();

}  // namespace GameFramework::Audios
