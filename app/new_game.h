#pragma once
// velmora new <folder>: writes the smallest game that runs and shows each part of the game
// contract (docs/writing-a-game.md is built around it).
#include <string>

namespace Velmora {

// Writes the game into `folder` (made when missing; it must be empty). Returns the exit status
// and prints what it wrote, or why it did not.
int NewGame(const std::string& folder);

}  // namespace Velmora
