#pragma once
// An engine-only scene that exercises objects, the frame loop, routines and destruction, for
// checking the runner without a game package.
namespace Velmora {
void BuildDemoScene();
}
