/*
 * Turns a packer build into one more version of a published tree. FindBuild locates the bundles
 * and the version they record. BuildPatch checks the input against the version list, compares each
 * bundle with the application's last version, and copies only new or changed ones into a new
 * version folder. The file record names, for each file, the version whose folder holds it, so a
 * version can draw on the folders of earlier ones. The file record is written first and the
 * version list last, since the list is what announces the version.
 */
#include "tools/patch/patch_builder.h"

#include <algorithm>
#include <map>

#include "engine/core/errors.h"
#include "engine/crypto/signature.h"
#include "engine/files/atomic_file.h"
#include "engine/files/file_io.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/asset_utilities.h"
#include "framework/hotfix/version_records.h"

namespace Velmora::Patch {
namespace fs = std::filesystem;
using namespace Game::Hotfix;

namespace {

// The signature covers exactly the bytes of text, so the record must be written unaltered. It goes
// to disk first: with a key, a new record does not appear before its signature.
void WriteRecord(const fs::path& path, const std::string& text, const std::string& privateKeyPem) {
    fs::create_directories(path.parent_path());
    if (!privateKeyPem.empty()) {
        auto signature = Engine::Crypto::SignEd25519(
            privateKeyPem, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        Engine::Files::WriteAllBytesAtomic(path.string() + ".sig", signature);
    }
    Engine::Files::WriteAllTextAtomic(path, text);
}

// Returns a reference into the vectors of versions, which stays valid only until versionList or
// that platform's appVersions grows. BuildPatch adds only to resVersions after this call.
PlatformAppVersion& FindOrAddApp(AssetVersions& versions, int platform, const std::string& appVersion,
                                 const std::string& appUrl) {
    PlatformVersions* entry = nullptr;
    for (auto& p : versions.versionList)
        if (p.platform == platform) entry = &p;  // the last match, as the client picks
    if (!entry) {
        versions.versionList.push_back({platform, {}});
        entry = &versions.versionList.back();
    }
    for (auto& app : entry->appVersions)
        if (app.version == appVersion) {
            // An empty URL means none was given, so the one already in the list stays.
            if (!appUrl.empty()) app.appUrl = appUrl;
            return app;
        }
    entry->appVersions.push_back({appUrl, appVersion, {}});
    return entry->appVersions.back();
}

// The version a ResVersion.json records, or "" when there is none or it does not parse.
std::string RecordedVersion(const fs::path& record) {
    if (!fs::is_regular_file(record)) return {};
    try {
        return AssetUpdaterConfig::ParseResVersionRecord(Engine::Files::ReadAllText(record));
    } catch (const std::exception&) {
        // A damaged record counts as none, so BuildPatch asks for --res-version unless one was
        // given.
        return {};
    }
}

}  // namespace

// Drops the first character of PatchPath. The result has to be relative: joining an absolute path
// with / would discard the server root in front of it.
fs::path ClientTreePath() { return fs::path(std::string(AssetUpdaterConfig::PatchPath).substr(1)); }

BuildLayout FindBuild(const fs::path& resources) {
    const std::string give = "give the packer's output folder (velmora-pack build -o) or its GameRes/ folder";
    if (fs::is_regular_file(resources)) throw Engine::ArgumentError(resources.string() + " is a file: " + give);
    if (!fs::is_directory(resources))
        throw Engine::DirectoryNotFoundError("Source directory not found: " + fs::absolute(resources).string());
    // A folder inside the bundles would publish its files under names the client does not use.
    const fs::path full = fs::absolute(resources).lexically_normal();
    // Looks at each folder above the given one: out/GameRes/sub is refused because its parent is
    // the bundle folder, and its files would lose the sub/ part of their names. The path was made
    // absolute and normal first, so "." and ".." cannot hide a parent. The loop ends at the root,
    // whose parent is itself.
    for (fs::path up = full.parent_path(); up.has_relative_path(); up = up.parent_path())
        if (up.filename() == std::string(AssetUpdaterConfig::ManifestFileName))
            throw Engine::ArgumentError(resources.string() + " lies inside the bundle folder " + up.string() + ": " + give);
    // Tested before the refusals below, so an output folder that has bin/ or a package next to
    // GameRes/ is accepted.
    if (fs::is_directory(resources / std::string(AssetUpdaterConfig::ManifestFileName)))
        return {resources / std::string(AssetUpdaterConfig::ManifestFileName),
                RecordedVersion(resources / std::string(AssetUpdaterConfig::ResVersionFileName))};
    const auto refuse = [&](const std::string& what) {
        throw Engine::ArgumentError(resources.string() + " holds " + what + " but no GameRes/: give the packer's output folder (velmora-pack build -o) or its GameRes/ folder");
    };
    if (fs::is_directory(resources / "bin")) refuse("bin/");
    for (const auto& entry : fs::directory_iterator(resources)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".apk" || ext == ".obb" || ext == ".zip")) refuse("a package (" + entry.path().filename().string() + ")");
    }
    std::string version = RecordedVersion(resources / std::string(AssetUpdaterConfig::ResVersionFileName));
    // The folder's own record wins. The parent is asked when that one is absent or does not parse,
    // which fits GameRes/ given directly with the record beside it.
    if (version.empty()) version = RecordedVersion(resources.parent_path() / std::string(AssetUpdaterConfig::ResVersionFileName));
    return {resources, version};
}

// Options, version list and file names are checked before the tree is touched. The size limit is
// met only while copying, when the list on disk does not yet name the new version.
PatchSummary BuildPatch(const PatchOptions& options, const std::function<void(int, int, const std::string&, long long, bool)>& progress) {
    const BuildLayout build = FindBuild(options.resources);
    // The build's own version: publishing the shipped build must not look newer than it is.
    const std::string resVersion = options.resVersion.empty() ? build.resVersion : options.resVersion;
    if (resVersion.empty())
        throw Engine::ArgumentError("the build records no resource version (ResVersion.json): give --res-version");
    if (!AssetUtilities::IsResVersion(resVersion))
        throw Engine::ArgumentError("resource version \"" + resVersion + "\" is not of the form yyMMdd.HHmm");
    // The application version becomes a single folder in the tree, so a slash, which would make it
    // two, is refused as well.
    if (options.appVersion.empty() || !AssetUtilities::IsSafeRelativeName(options.appVersion) ||
        options.appVersion.find('/') != std::string::npos)
        throw Engine::ArgumentError("application version \"" + options.appVersion + "\" cannot name a folder");
    if (AssetUtilities::GetPlatformFolder(options.platform).empty())
        throw Engine::ArgumentError("platform code " + std::to_string(options.platform) + " has no platform folder (11 or 8)");

    // A key that cannot sign stops the run before anything is written.
    if (!options.privateKeyPem.empty()) Engine::Crypto::SignEd25519(options.privateKeyPem, {});

    const fs::path listPath = options.tree / std::string(AssetUpdaterConfig::VersionListFileName);
    AssetVersions versions;
    if (fs::exists(listPath)) versions = ParseAssetVersions(Engine::Files::ReadAllText(listPath));
    // Changes the list in memory only. app points into versions, so the version appended to it at
    // the end is part of what gets written.
    auto& app = FindOrAddApp(versions, options.platform, options.appVersion, options.appUrl);

    // Searches the whole history, not just the last version, so repeating an old version is
    // reported as published rather than as not newer.
    if (std::find(app.resVersions.begin(), app.resVersions.end(), resVersion) != app.resVersions.end())
        throw Engine::ArgumentError("resource version " + resVersion + " is already published");
    std::map<std::string, FileMD5Info> previous;
    if (!app.resVersions.empty()) {
        const auto& last = app.resVersions.back();
        // Holds when last is older than resVersion; equal versions were already refused above.
        // Versions are thus appended in rising order, and back() is the newest.
        if (!AssetUtilities::CompareResVersion(last, resVersion))
            throw Engine::ArgumentError("resource version " + resVersion + " is not newer than the published " + last);
        const auto previousFile = options.tree / AssetUtilities::GetVersionFilePath(options.platform, options.appVersion, last) /
                                  std::string(AssetUpdaterConfig::VersionFileName);
        // Keyed by name for the comparison below. For an application's first version the map stays
        // empty, so each file counts as changed and is copied.
        for (auto& file : ParseVersionFiles(Engine::Files::ReadAllText(previousFile)).fileList) previous[file.name] = file;
    }

    std::vector<std::pair<fs::path, std::string>> sources;
    for (const auto& path : AssetUtilities::GetFiles(build.bundles)) {
        // This name, relative to the bundle folder and with forward slashes, serves as the key
        // into previous, the name in the record and the path below the version folder.
        auto name = AssetUtilities::ReplacePath(fs::relative(path, build.bundles).generic_string());
        if (name == AssetUpdaterConfig::ResVersionFileName || name.ends_with(".manifest") || name.ends_with(".meta")) continue;
        // The name is later joined to the version folder, so it must not lead out of it. Checking
        // here stops the run before that folder is cleared.
        if (!AssetUtilities::IsSafeRelativeName(name)) throw Engine::ArgumentError("file name cannot be published: " + name);
        sources.emplace_back(path, std::move(name));
    }

    const fs::path versionFolder =
        options.tree / AssetUtilities::GetVersionFilePath(options.platform, options.appVersion, resVersion);
    // The list does not name this version (checked above): what its folder holds was left by a run
    // that failed before announcing it.
    fs::remove_all(versionFolder);
    VersionFiles files;
    // What the file is for, inside its signed bytes.
    files.platform = options.platform;
    files.appVersion = options.appVersion;
    files.resVersion = resVersion;
    PatchSummary summary;
    summary.resVersion = resVersion;
    long long total = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& [path, name] = sources[i];
        const auto size = fs::file_size(path);
        // The record holds sizes as int32_t, so a larger file would get a wrong size there.
        if (size > INT32_MAX) throw Engine::ArgumentError("file too large for the version file: " + name);
        FileMD5Info info{name, static_cast<int32_t>(size), AssetUtilities::CalculateMD5(path), resVersion};
        auto old = previous.find(name);
        const bool changed = old == previous.end() || old->second.md5 != info.md5 || old->second.size != info.size;
        if (!changed) {
            // The record keeps pointing to the folder that has the file. If a.bundle was published
            // in 250101.1200 and is the same in 250102.0900, its entry still says 250101.1200 and
            // nothing is copied. Older version folders must therefore stay in the tree.
            info.version = old->second.version;
        } else {
            const auto target = versionFolder / name;
            fs::create_directories(target.parent_path());
            Engine::Files::WriteAllBytesAtomic(target, Engine::Files::ReadAllBytes(path));
            ++summary.changed;
            summary.changedBytes += static_cast<long long>(size);
        }
        total += static_cast<long long>(size);
        files.fileList.push_back(std::move(info));
        if (progress) progress(static_cast<int>(i + 1), static_cast<int>(sources.size()), name, static_cast<long long>(size), changed);
    }
    summary.files = static_cast<int>(files.fileList.size());
    // The sum is kept in 64 bits and capped for the record: two files of 1,500,000,000 bytes are
    // recorded as 2,147,483,647.
    files.fileSize = static_cast<int32_t>(std::min<long long>(total, INT32_MAX));

    WriteRecord(versionFolder / std::string(AssetUpdaterConfig::VersionFileName), ToJson(files), options.privateKeyPem);
    // Appended at the end because the next run takes back() as the version to compare with.
    app.resVersions.push_back(resVersion);
    // This write publishes the version. If anything before it throws, the list on disk stays as it
    // was, and a later run with the same version clears the leftover folder.
    WriteRecord(listPath, ToJson(versions), options.privateKeyPem);
    return summary;
}

}  // namespace Velmora::Patch
