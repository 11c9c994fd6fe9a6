#pragma once
// Names of the 32 object layers that cameras' culling masks and ray casts select by: a table of
// name <-> number with the built-in names ("Default" 0, "UI" 5) and the ones a game adds, so
// scenes, templates and scripts can say "UI" instead of a number.
#include <string>
#include <vector>

namespace Engine {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kUI = 5;

    // -1 when no layer has that name.
    static int NameToLayer(const std::string& name);
    // "" for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int layer);
    // Names a layer for the game; throws ArgumentOutOfRangeError outside 0..31 and ArgumentError
    // for a built-in layer, an empty name or a name another layer has.
    static void SetLayerName(int layer, const std::string& name);
    // The culling mask of the named layers; throws ArgumentError for an unknown name.
    static int GetMask(const std::vector<std::string>& names);
    // Back to the built-in names only (Runtime::Reset does this).
    static void Reset();
};

}  // namespace Engine
