/*
 * Finds assets in one bundle that is opened on first use and kept in a single static store. Load
 * and LoadAll both get it from Bundle, which picks the source by platform profile: an entry inside
 * the package file, or a plain file below the streaming assets folder. Lookups go by a lower-case
 * path without outer slashes, and an asset that is found is renamed to its last path part. Close
 * empties the store, so a later load opens the bundle again.
 */
#include "engine/resources/resources.h"

#include <algorithm>
#include <filesystem>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/io/ascii.h"
#include "engine/io/mapped_file.h"
#include "engine/io/zip_directory.h"
#include "engine/platform/platform.h"

namespace Engine {
namespace {

struct Store {
    bool opened = false;
    std::shared_ptr<AssetBundle> bundle;  // null: the game packs no resources
};

Store& TheStore() {
    static Store store;
    return store;
}

// The engine's own data in a package ("assets/bin/") is not among the game's packaged files:
// the bundle opens at its stored entry's offset in the package file.
std::shared_ptr<AssetBundle> OpenInPackage(const std::string& packagePath) {
    auto package = MappedFile::Open(packagePath);
    const std::string entryName = std::string("assets/") + Resources::kBundleFile;
    for (const auto& entry : ReadZipCentralDirectory(package->Data(), package->Size())) {
        if (entry.name != entryName) continue;
        // Method 0 is a stored entry; the bundle is read straight from the package at an offset,
        // which compressed bytes would not allow.
        if (entry.method != 0 || entry.compressedSize != entry.uncompressedSize) {
            Debug::LogError(entryName + " must be stored uncompressed in the package");
            return nullptr;
        }
        // The directory gives only the local header's offset; the data starts after that header,
        // whose name and extra fields vary in length.
        return AssetBundle::LoadFromFile(packagePath, ZipEntryDataOffset(package->Data(), package->Size(), entry.localHeaderOffset));
    }
    return nullptr;
}

AssetBundle* Bundle() {
    Store& store = TheStore();
    if (!store.opened) {
        // Set before the attempt, so a missing or unreadable bundle is tried once and later calls
        // get null until Close.
        store.opened = true;
        // A game without resources has no file; that is not an error worth a log line.
        try {
            if (Platform::Profile() == PlatformProfile::Package) {
                store.bundle = OpenInPackage(Platform::ApplicationPackagePath());
            } else {
                const std::string path = Platform::StreamingAssetsPath() + "/" + Resources::kBundleFile;
                if (std::filesystem::exists(path)) store.bundle = AssetBundle::LoadFromFile(path);
            }
        } catch (const Exception& e) {
            Debug::LogError(std::string("Cannot read the packaged resources: ") + e.what());
        }
    }
    return store.bundle.get();
}

// "/Audio\\theme/" -> "audio/theme": the form asset names are compared in.
std::string Normalise(const std::string& path) {
    std::string out = AsciiLower(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    const auto first = out.find_first_not_of('/');
    // A path of slashes alone ends up empty, which Load refuses and LoadAll takes as the whole
    // bundle.
    if (first == std::string::npos) return {};
    out.erase(0, first);
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// Assets are named like their files: "theme" for "Audio/theme".
std::shared_ptr<Asset> Named(std::shared_ptr<Asset> asset) {
    if (asset) {
        const std::string& name = asset->GetName();
        const auto slash = name.rfind('/');
        // A shortened name has no slash left, so passing the same asset through again changes
        // nothing.
        if (slash != std::string::npos) asset->SetName(name.substr(slash + 1));
    }
    return asset;
}

}  // namespace

std::shared_ptr<Asset> Resources::Load(const std::string& path, uint32_t typeTag) {
    AssetBundle* bundle = Bundle();
    const std::string name = Normalise(path);
    if (!bundle || name.empty()) return nullptr;
    return Named(bundle->LoadAsset(name, typeTag));
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAll(const std::string& folder, uint32_t typeTag) {
    std::vector<std::shared_ptr<Asset>> out;
    AssetBundle* bundle = Bundle();
    if (!bundle) return out;
    // The closing slash keeps "audio" from matching "audiobook/a"; an empty prefix matches every
    // name.
    const std::string prefix = Normalise(folder).empty() ? std::string() : Normalise(folder) + "/";
    for (const auto& name : bundle->GetAllAssetNames()) {
        if (AsciiLower(name).compare(0, prefix.size(), prefix) != 0) continue;
        if (auto asset = Named(bundle->LoadAsset(name, typeTag))) out.push_back(std::move(asset));
    }
    return out;
}

void Resources::Close() {
    Store& store = TheStore();
    if (store.bundle) store.bundle->Unload(false);
    store = Store{};
}

}  // namespace Engine
