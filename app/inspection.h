#pragma once
// What the console's commands and the exit report show: the scene tree, the bundles and asset
// prototypes held (with reference counts), the UI contexts and views. Plain text, one item a line.
#include <string>

namespace Velmora::Inspection {

std::string SceneTree();
std::string Bundles();
std::string Prototypes();
std::string UI();

}  // namespace Velmora::Inspection
