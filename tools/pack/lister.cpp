/*
 * Prints the files of a package or a folder and, on request, the assets inside the bundle files
 * among them. List first gathers the names, through the packaged-asset helper for a package and by
 * walking the directory otherwise, and fixes a base path that turns a name back into something
 * that can be opened. One loop then serves both kinds of source and hands bundle files to
 * ListBundle.
 */
#include "tools/pack/lister.h"

#include <algorithm>
#include <filesystem>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/errors.h"
#include "engine/platform/package_path.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "tools/pack/packer.h"

namespace VelmoraPack {
namespace fs = std::filesystem;
using GameFramework::AssetSystem::AndroidAssetHelper;
using GameFramework::AssetSystem::AssetBundleShellHeader;

namespace {

// Opening at an offset of the shell header's size skips the header that the packer puts before the
// engine bundle. A type tag without a registered type is printed as its text, and LZ4 entries show
// the stored size after the full one.
void ListBundle(const std::string& path, std::ostream& out) {
    auto bundle = Engine::AssetBundle::Open(path, AssetBundleShellHeader::kSize);
    for (const auto& e : bundle->GetToc().entries) {
        const auto* type = Engine::AssetTypes::Find(e.typeTag);
        out << "    " << (type ? type->name : Engine::TypeTagText(e.typeTag)) << ' ' << e.name << " (" << e.size << " bytes"
            << ((e.flags & Engine::kBundleAssetFlagLz4) ? ", lz4 " + std::to_string(e.storedSize) : std::string()) << ")\n";
    }
    bundle->Unload(true);
}

// The match is case-sensitive and needs a name before the suffix: "a.abws" counts, a bare ".abws"
// does not.
bool IsBundleFile(const std::string& name) { return name.size() > 5 && name.compare(name.size() - 5, 5, ".abws") == 0; }

}  // namespace

size_t List(const ListOptions& options, std::ostream& out) {
    std::vector<std::string> files;
    std::string base;  // what a listed name is relative to
    const bool package = fs::is_regular_file(options.source);
    if (package) {
        const std::string absolute = fs::absolute(options.source).lexically_normal().string();
        AndroidAssetHelper::Initialize(absolute);
        try {
            files = AndroidAssetHelper::GetFiles(options.folder, options.pattern, options.recursive ? 1 : 0);
        } catch (const Engine::IOError& e) {
            // The reader's own texts ("AAA" for a path above the root) say little on a command line.
            throw PackError("--folder " + options.folder,
                            std::string("is not a folder below the packaged assets root (") + Engine::ErrorTypeName(e) + ": " + e.what() + ")");
        }
        base = Engine::MakePackagePath(absolute, "assets/");
    } else {
        // Taking the relative path drops the leading slash. Joining "/GameRes" as it stands would
        // replace the source folder instead of going below it.
        const fs::path root = fs::path(options.source) / fs::path(options.folder).relative_path();
        if (!fs::is_directory(root)) throw Engine::DirectoryNotFoundError("Could not find a part of the path '" + root.string() + "'");
        auto consider = [&](const fs::path& p) {
            // The pattern sees the file name alone, while the recorded name is relative to the
            // source, not to the chosen folder, so that base plus name opens it again.
            if (fs::is_regular_file(p) && AndroidAssetHelper::MatchesSearchPattern(options.pattern, p.filename().string()))
                files.push_back(fs::relative(p, options.source).generic_string());
        };
        if (options.recursive)
            for (const auto& e : fs::recursive_directory_iterator(root)) consider(e.path());
        else
            for (const auto& e : fs::directory_iterator(root)) consider(e.path());
        // Directory iteration has no defined order; sorting makes the listing repeatable.
        std::sort(files.begin(), files.end());
        base = fs::path(options.source).string() + "/";
    }
    size_t unreadable = 0;
    for (const auto& file : files) {
        out << file << '\n';
        if (options.assets && IsBundleFile(file)) {
            // Base already brings the separator, so "/GameRes/a.abws" is joined as
            // "GameRes/a.abws".
            std::string relative = file;
            while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
            try {
                ListBundle(base + relative, out);
            } catch (const std::exception& e) {
                // The error stands in the listing under its file's name, and the loop goes on.
                out << "    error: " << e.what() << '\n';
                ++unreadable;
            }
        }
    }
    // The whole listing is printed; a damaged bundle still fails the run, so scripts notice.
    if (unreadable > 0)
        throw PackError(options.source, std::to_string(unreadable) + " of the bundle files listed cannot be read (see the errors above)");
    return files.size();
}

}  // namespace VelmoraPack
