#pragma once
// Scenes that ship with the application itself (the package's "assets/bin/<name>.scene.json",
// or "<folder>/bin/<name>.scene.json" in the folder profile), available before any bundle is.
#include <optional>
#include <string>

namespace Velmora {

// A file of the application's own data ("bin/<name>" in the packaged assets), or nothing.
// Throws ZipArchiveError for a damaged package.
std::optional<std::string> ReadBuiltinFile(const std::string& name);
// The description text of a built-in scene, or nothing. Throws ZipArchiveError for a damaged
// package.
std::optional<std::string> ReadBuiltinScene(const std::string& name);
// Registers the provider that builds built-in scenes for Engine::SceneManager.
int RegisterBuiltinSceneProvider();

}  // namespace Velmora
