#pragma once
// The UI toolkit's drawable classes as scripts see them: CS.Engine.UI.Graphic, Image, RawImage,
// Text, CS.Engine.Canvas, CanvasGroup, CS.Engine.UI.CanvasScaler and their enumerations.
namespace Engine::Lua {

// Registers them once per process (the render classes with them).
void BindUIGraphics();

}  // namespace Engine::Lua
