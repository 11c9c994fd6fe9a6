#pragma once
// Scripts see the tween library as CS.Engine.Tween (creation, settings, control of one tween or
// sequence), CS.Engine.Tweens (control by target or id, settings), the enumerations Ease,
// LoopType, UpdateType, ScrambleMode, RotateMode, and tween methods on Transform, CanvasGroup
// and RectTransform (TweenMove, TweenFade, ...). See docs/tweens.md.
namespace Engine::Lua {

// Registers once per process; later calls do nothing. Call before creating environments.
void BindTween();

}  // namespace Engine::Lua
