#pragma once
// Scripts see cameras as CS.Engine.Camera, rays as CS.Engine.Ray and screenshots as
// CS.Engine.ScreenCapture.CaptureScreenshot(name).
namespace Engine::Lua {

// Registers once per process; later calls do nothing. Call before creating environments.
void BindCamera();

}  // namespace Engine::Lua
