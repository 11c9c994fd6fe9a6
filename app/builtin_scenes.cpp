/*
 * Reads files packed with the application and turns scene descriptions into scenes.
 * ReadBuiltinScene adds the scene suffix and hands over to ReadBuiltinFile, which takes the bytes
 * from a folder or from the mapped package, depending on the platform profile, so Engine::Platform
 * has to be configured first. The registered provider passes that text to Engine::SceneAsset when
 * a scene is asked for by name. BuiltinSceneBundles works beside this path: it opens the bundles a
 * description names and owns those it opened until it is destroyed.
 */
#include "app/builtin_scenes.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/scene_description.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/mapped_file.h"
#include "engine/platform/platform.h"
#include "engine/io/zip_directory.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/asset_bundle_manager.h"

namespace Velmora {
namespace {

// A plain file name: nothing that could leave the "bin" folder.
bool SafeFileName(const std::string& name) {
    // The two dot names hold no separator, so the search below would let them through.
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

// Every bundle named by a {"$ref": {"bundle": ...}} anywhere in the description.
void CollectBundleRefs(const nlohmann::json& node, std::set<std::string>& names) {
    if (node.is_object()) {
        // The walk goes on into the values of a matching object too, so nested references are
        // found; the set folds repeated names into one.
        if (auto ref = node.find("$ref"); ref != node.end() && ref->is_object()) {
            if (auto bundle = ref->find("bundle"); bundle != ref->end() && bundle->is_string()) names.insert(bundle->get<std::string>());
        }
        for (const auto& [key, value] : node.items()) CollectBundleRefs(value, names);
    } else if (node.is_array()) {
        for (const auto& value : node) CollectBundleRefs(value, names);
    }
}

}  // namespace

BuiltinSceneBundles::BuiltinSceneBundles(const std::string& sceneText) {
    // With exceptions off, the parser returns a discarded value for bad text, which becomes a
    // FormatError here.
    const auto json = nlohmann::json::parse(sceneText, nullptr, false);
    if (json.is_discarded()) throw Engine::FormatError("the scene description is not JSON");
    std::set<std::string> names;
    CollectBundleRefs(json, names);
    if (names.empty()) return;
    namespace Assets = GameFramework::AssetSystem;
    // Package paths resolve through the package index; the application root builds it again.
    if (!Assets::AndroidAssetHelper::IsInitialized()) Assets::AndroidAssetHelper::Initialize();
    for (const auto& name : names) {
        // A bundle that is already loaded is not added to m_bundles, so Unload leaves it to
        // whoever opened it.
        if (Engine::AssetBundle::FindLoaded(name)) continue;
        const auto where = Assets::AssetBundleManager::Locate(name);
        auto bundle = where.path.empty() ? nullptr : Engine::AssetBundle::LoadFromFile(where.path, where.offset);
        if (!bundle) {
            // A destructor does not run when its constructor throws, so the bundles opened so far
            // are unloaded by hand.
            Unload();
            throw Engine::IOError("the bundle \"" + name + "\" cannot be opened");
        }
        bundle->SetName(name);
        m_bundles.push_back(std::move(bundle));
    }
}

void BuiltinSceneBundles::Unload() {
    for (auto& bundle : m_bundles) bundle->Unload(true);
    m_bundles.clear();
}

BuiltinSceneBundles::~BuiltinSceneBundles() { Unload(); }

std::optional<std::string> ReadBuiltinScene(const std::string& name) {
    // Checked before the suffix goes on: an empty name would otherwise become ".scene.json", which
    // passes the check in ReadBuiltinFile.
    if (!SafeFileName(name)) return std::nullopt;
    return ReadBuiltinFile(name + ".scene.json");
}

std::optional<std::string> ReadBuiltinFile(const std::string& name) {
    if (!SafeFileName(name)) return std::nullopt;
    const std::string relative = "bin/" + name;
    const auto& settings = Engine::Platform::Settings();
    if (settings.profile == Engine::PlatformProfile::Folder) {
        std::ifstream in(std::filesystem::path(settings.assetsFolder) / relative, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    auto package = Engine::MappedFile::Open(settings.packagePath);
    const std::string entryName = "assets/" + relative;
    for (const auto& entry : Engine::ReadZipCentralDirectory(package->Data(), package->Size())) {
        if (entry.name != entryName) continue;
        // Read in place, as a phone reads its package: a compressed entry is not "missing".
        if (entry.method != 0 || entry.compressedSize != entry.uncompressedSize)
            throw Engine::ZipArchiveError(entryName + " is compressed: a package's assets/ entries must be stored (zip -0), as velmora-pack --package writes them");
        const uint64_t offset =
            Engine::ZipEntryDataOffset(package->Data(), package->Size(), entry.localHeaderOffset);
        // The offset is tested first so that the subtraction cannot go below zero. With a size of
        // 1000 and an offset of 900, an entry of 100 bytes passes and one of 101 throws.
        if (offset > package->Size() || entry.uncompressedSize > package->Size() - offset)
            throw Engine::ZipArchiveError(entryName + " runs past the end of the package");
        // The copy keeps the text valid once package is gone.
        return std::string(reinterpret_cast<const char*>(package->Data() + offset), entry.uncompressedSize);
    }
    return std::nullopt;
}

int RegisterBuiltinSceneProvider() {
    return Engine::SceneManager::AddSceneProvider([](std::string_view name, Engine::Scene& scene) {
        std::optional<std::string> text;
        try {
            text = ReadBuiltinScene(std::string(name));
        } catch (const Engine::ZipArchiveError& e) {
            // A damaged package is logged and then answered like a missing scene; exceptions of
            // other types leave the lambda.
            Engine::Debug::LogError(std::string("built-in scene ") + std::string(name) + ": " + e.what());
            return false;
        }
        if (!text) return false;
        Engine::SceneAsset(std::string(name), std::move(*text)).BuildInto(scene);
        return true;
    });
}

}  // namespace Velmora
