#pragma once
// The screen effects as scripts see them: CS.Game.UI.Effects.CircleWipe (the UI manager's
// CircleWipe), UIBlurFade, ParallaxBackground, ListDownMoveAnimate, Rotate, DellDestroy. Also
// makes sure their types are registered for scene data. Later calls do nothing.
namespace Game::UI::Effects {
void RegisterLuaClasses();
}
