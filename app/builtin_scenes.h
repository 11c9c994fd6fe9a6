#pragma once
// Data that ships with the application itself, available before any bundle is: the package's
// "assets/bin/<name>" ("<folder>/bin/<name>" in the folder profile), such as the built-in scenes
// "<name>.scene.json" and the application's identity "app.json".
#include <optional>
#include <string>

namespace Velmora {

// A file of the application's own data ("bin/<name>" in the packaged assets), or nothing.
// Throws ZipArchiveError for a damaged package or an entry stored compressed.
std::optional<std::string> ReadBuiltinFile(const std::string& name);
// The description text of a built-in scene, or nothing. Throws ZipArchiveError as above.
std::optional<std::string> ReadBuiltinScene(const std::string& name);
// Registers the provider that builds built-in scenes for Engine::SceneManager.
int RegisterBuiltinSceneProvider();

}  // namespace Velmora
