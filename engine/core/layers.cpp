/*
 * Keeps one process-wide table of layer names indexed by number, where an empty string marks an
 * unnamed layer. SetLayerName and GetMask both look names up through NameToLayer, a linear scan of
 * that table. Reset, also hooked into Runtime::Reset, puts the built-in names back and drops the
 * rest.
 */
#include "engine/core/layers.h"

#include <array>

#include "engine/core/errors.h"
#include "engine/core/runtime.h"

namespace Engine {
namespace {

std::array<std::string, Layers::kCount> Builtins() {
    std::array<std::string, Layers::kCount> names;
    names[Layers::kDefault] = "Default";
    names[Layers::kUI] = "UI";
    return names;
}

std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = Builtins();
    return names;
}

// Registered while the program starts (never from inside a reset that walks the hooks).
[[maybe_unused]] const bool kResetHooked = (Runtime::AddResetHook([] { Layers::Reset(); }), true);

}  // namespace

int Layers::NameToLayer(const std::string& name) {
    // Unnamed layers hold an empty string, so without this check "" would match the first of them
    // instead of failing.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < kCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) { return layer >= 0 && layer < kCount ? Names()[static_cast<size_t>(layer)] : std::string(); }

void Layers::SetLayerName(int layer, const std::string& name) {
    if (layer < 0 || layer >= kCount) throw ArgumentOutOfRangeError("layer " + std::to_string(layer) + " is not from 0 to 31");
    // Asks Builtins() and not Names(), so a name the game gave earlier can be replaced while 0 and
    // 5 stay fixed.
    if (!Builtins()[static_cast<size_t>(layer)].empty()) throw ArgumentError("layer " + std::to_string(layer) + " is the built-in \"" + Builtins()[static_cast<size_t>(layer)] + "\"");
    if (name.empty()) throw ArgumentError("a layer name must not be empty");
    if (const int other = NameToLayer(name); other >= 0 && other != layer)
        throw ArgumentError("the layer name \"" + name + "\" is taken by layer " + std::to_string(other));
    Names()[static_cast<size_t>(layer)] = name;
}

int Layers::GetMask(const std::vector<std::string>& names) {
    int mask = 0;
    for (const auto& name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0) throw ArgumentError("unknown layer \"" + name + "\"");
        // "Default" and "UI" give 1 | 32 = 33; a repeated name changes nothing.
        mask |= 1 << layer;
    }
    return mask;
}

void Layers::Reset() { Names() = Builtins(); }

}  // namespace Engine
