#pragma once
// Scripts see this frame's input as CS.Engine.Input (touches, mouse, keys, text, screen),
// touches as CS.Engine.Touch with CS.Engine.TouchPhase, and the application's pause, focus and
// quit through CS.Engine.ApplicationEvents. See docs/input.md.
namespace Engine::Lua {

// Registers once per process; later calls do nothing. Call before creating environments.
void BindInput();

}  // namespace Engine::Lua
