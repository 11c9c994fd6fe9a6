#pragma once
// Data that ships with the application itself, available before any bundle is: the package's
// "assets/bin/<name>" ("<folder>/bin/<name>" in the folder profile), such as the built-in scenes
// "<name>.scene.json" and the application's identity "app.json".
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class AssetBundle;
}

namespace Velmora {

// A file of the application's own data ("bin/<name>" in the packaged assets), or nothing.
// Throws ZipArchiveError for a damaged package or an entry stored compressed.
std::optional<std::string> ReadBuiltinFile(const std::string& name);
// The description text of a built-in scene, or nothing. Throws ZipArchiveError as above.
std::optional<std::string> ReadBuiltinScene(const std::string& name);
// Registers the provider that builds built-in scenes for Engine::SceneManager.
int RegisterBuiltinSceneProvider();

// The bundles a built-in scene's fields refer to ("$ref"), opened where the bundle system would
// open them (update folder, expansion container, package) for as long as this lives: a scene
// that runs before the bundle system does (the update scene) draws with them. They are unloaded
// with their assets when it goes, so that the bundle system opens them afresh (a patch installed
// meanwhile included). Throws FormatError for a description that is not JSON and IOError for a
// bundle that cannot be opened.
class BuiltinSceneBundles {
public:
    explicit BuiltinSceneBundles(const std::string& sceneText);
    ~BuiltinSceneBundles();
    BuiltinSceneBundles(const BuiltinSceneBundles&) = delete;
    BuiltinSceneBundles& operator=(const BuiltinSceneBundles&) = delete;

private:
    void Unload();
    std::vector<std::shared_ptr<Engine::AssetBundle>> m_bundles;
};

}  // namespace Velmora
