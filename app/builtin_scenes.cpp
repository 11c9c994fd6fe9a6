#include "app/builtin_scenes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/bundle/scene_description.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/mapped_file.h"
#include "engine/platform/platform.h"
#include "engine/io/zip_directory.h"

namespace Velmora {
namespace {

// A plain file name: nothing that could leave the "bin" folder.
bool SafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

std::optional<std::string> ReadBuiltinScene(const std::string& name) {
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
        if (offset > package->Size() || entry.uncompressedSize > package->Size() - offset)
            throw Engine::ZipArchiveError(entryName + " runs past the end of the package");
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
            Engine::Debug::LogError(std::string("built-in scene ") + std::string(name) + ": " + e.what());
            return false;
        }
        if (!text) return false;
        Engine::SceneAsset(std::string(name), std::move(*text)).BuildInto(scene);
        return true;
    });
}

}  // namespace Velmora
