#include "framework/hotfix/installed_update.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/crypto/digest.h"
#include "engine/files/atomic_file.h"
#include "engine/files/file_io.h"
#include "engine/files/no_follow.h"
#include "engine/files/relative_path.h"
#include "engine/platform/platform.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/asset_utilities.h"

namespace Game::Hotfix {
namespace fs = std::filesystem;
using Engine::Debug;

namespace {

fs::path WritableFolder() { return Engine::Platform::PersistentDataPath(); }
fs::path UpdateFolder() { return AssetUtilities::GetSaveDir(); }

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Whether a file can be moved to root/relative: every folder on the way that exists is a plain
// folder, and the place itself is no folder. Checked before the switch, so it cannot fail on that.
void RequireRoomFor(const fs::path& root, const std::string& relative) {
    fs::path path = root;
    for (const auto& segment : fs::path(relative).parent_path()) {
        path /= segment;
        if (!Exists(path)) return;
        if (!Engine::Files::IsPlainFolder(path))
            throw Engine::IOError("something that is not a plain folder is in the way: " + path.string());
    }
    std::error_code ec;
    if (fs::symlink_status(root / relative, ec).type() == fs::file_type::directory)
        throw Engine::IOError("a folder is in the way: " + (root / relative).string());
}

// ---- clearing -----------------------------------------------------------------------------------

// What of the record is still the updater's own. A file that is no bundle and no longer holds
// what was installed (or, dropped as missing, is there again) was written by the game since - a
// save at a path an update once used: it is the game's data now, never removed or replaced.
std::vector<std::string> OwnedNames(const InstallRecord& record) {
    const auto update = UpdateFolder();
    const auto present = [&](const std::string& name) {
        return fs::path(name).extension() != AssetUpdaterConfig::BundleSuffix && Engine::Files::IsSafeRelativePath(name) &&
               Engine::Files::HasPlainFoldersTo(update, name) && IsRegularFile(update / name);
    };
    const auto disown = [](const std::string& name) {
        Debug::LogWarning("HotFix::An installed file was written by the game since; it is left alone as the game's data: " + name);
    };
    std::vector<std::string> names;
    for (const auto& file : record.fileList) {
        if (present(file.name)) {
            std::error_code ec;
            const auto size = fs::file_size(update / file.name, ec);
            if (ec || size != static_cast<std::uintmax_t>(file.size) || Engine::Crypto::Md5HexOfFile(update / file.name) != file.md5) {
                disown(file.name);
                continue;
            }
        }
        names.push_back(file.name);
    }
    for (const auto& name : record.refetch) {
        if (present(name)) {
            disown(name);
            continue;
        }
        names.push_back(name);
    }
    return names;
}

// Without a readable record the bundle files are taken as ours: they are what the bundle loader
// would prefer to the package. Saves and other data are never bundle files.
std::vector<std::string> BundleFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are neither walked into nor taken: the iterator does not follow them.
        if (!it->is_symlink(ec) && it->is_regular_file(ec) && it->path().extension() == AssetUpdaterConfig::BundleSuffix)
            names.push_back(fs::relative(it->path(), folder, ec).generic_string());
    }
    return names;
}

// names: what to remove from the update folder; none: the records cannot tell, take the bundles.
void Clear(std::string_view reason, const std::optional<std::vector<std::string>>& names) {
    const auto update = UpdateFolder();
    Debug::Log(fmt::format("HotFix::Clear the installed update ({0}): {1}", reason, update.string()));
    try {
        if (Exists(update) && !Engine::Files::IsPlainFolder(update)) {
            Debug::LogWarning("HotFix::The update folder is not a plain folder (a symbolic link?); nothing is removed through it: " +
                              update.string());
        } else if (Exists(update)) {
            for (const auto& name : names ? *names : BundleFilesIn(update))
                if (Engine::Files::IsSafeRelativePath(name)) Engine::Files::RemoveFileNoFollow(update, name);
        }
        fs::remove(InstallRecordPath());
        fs::remove(AssetUpdaterConfig::GetLocalResVersionPath());
        Engine::Files::SyncDirectory(WritableFolder());
    } catch (const std::exception& e) {
        Debug::LogError(std::string("HotFix::Cannot clear the installed update: ") + e.what());
    }
}

// ---- the switch ---------------------------------------------------------------------------------

void ApplyJournal(const InstallJournal& journal) {
    const auto update = UpdateFolder(), staging = InstallStagingFolder();
    for (const auto& name : journal.install) {
        const auto staged = staging / name;
        // Already moved by an earlier, interrupted application of this journal.
        if (!Engine::Files::HasPlainFoldersTo(staging, name) || !IsRegularFile(staged)) continue;
        Engine::Files::CreateParentFoldersNoFollow(update, name);
        Engine::Files::ReplaceFileAtomic(staged, update / name);
    }
    for (const auto& name : journal.remove) Engine::Files::RemoveFileNoFollow(update, name);
    WriteInstallRecordFile(InstallRecordPath(), journal.record);
    AssetUpdaterConfig::WriteResVersion(update.string(), journal.record.version);
    fs::remove(InstallJournalPath());
    Engine::Files::SyncDirectory(WritableFolder());
    Engine::Files::RemoveTreeNoFollow(staging);
}

std::vector<std::string> Union(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

// A switch that cannot be completed leaves a mix: clear it, so the packaged version runs and the
// next check installs the update again.
void ClearAfterFailedSwitch(const std::string& error, const std::optional<InstallJournal>& journal) {
    Debug::LogError("HotFix::Cannot finish the install: " + error);
    std::optional<std::vector<std::string>> names;
    if (journal) {
        names = Union(Union(InstalledNames(journal->record), journal->remove), journal->install);
        if (auto old = ReadInstallRecord()) names = Union(*names, OwnedNames(*old));
    }
    Clear("an install could not be finished", names);
    std::error_code ec;
    fs::remove(InstallJournalPath(), ec);
    try {
        Engine::Files::RemoveTreeNoFollow(InstallStagingFolder());
    } catch (const std::exception&) {
    }
}

void FinishInterruptedInstall() {
    if (Exists(InstallJournalPath())) {
        Debug::Log("HotFix::Finishing an interrupted install");
        std::optional<InstallJournal> journal;
        try {
            journal = ReadInstallJournalFile(InstallJournalPath());
            ApplyJournal(*journal);
        } catch (const std::exception& e) {
            ClearAfterFailedSwitch(e.what(), journal);
        }
        return;
    }
    if (Exists(InstallStagingFolder())) {
        Debug::Log("HotFix::Dropping an install that did not reach its switch");
        try {
            Engine::Files::RemoveTreeNoFollow(InstallStagingFolder());
        } catch (const std::exception& e) {
            Debug::LogError(std::string("HotFix::Cannot remove the staging folder: ") + e.what());
        }
    }
}

// Why the installed update cannot be trusted to be the version it claims, or empty.
std::string StaleReason(const std::optional<InstallRecord>& record, bool recordPresent) {
    const auto localPath = AssetUpdaterConfig::GetLocalResVersionPath();
    const bool localPresent = Exists(localPath);
    if (!localPresent && !recordPresent) return {};
    if (!localPresent) return "the version record is missing";
    std::string local;
    try {
        local = AssetUpdaterConfig::ParseResVersionRecord(Engine::Files::ReadAllText(localPath));
    } catch (const std::exception& e) {
        return std::string("the version record is unreadable: ") + e.what();
    }
    if (!AssetUtilities::IsResVersion(local)) return "the version record names no valid version: \"" + local + "\"";
    if (!record) return recordPresent ? "the install record is unreadable" : "there is no install record";
    if (record->version != local) return "the install record is for " + record->version + ", not " + local;
    // A store upgrade to another application version: the patches of the old one are not its own.
    if (record->appVersion != Engine::Platform::Version())
        return "the update is for application version " + record->appVersion + ", not " + Engine::Platform::Version();
    const auto packaged = AssetUpdaterConfig::ReadVersionData(AssetUpdaterConfig::GetPackagedResVersionPath());
    if (AssetUtilities::IsResVersion(packaged) && AssetUtilities::CompareResVersion(local, packaged))
        return "the package carries newer resources: " + packaged + " over " + local;
    return {};
}

// Drops what is gone or damaged from the record's files, so the next check fetches it again.
void CheckInstalledFiles(InstallRecord record, const InstalledFileCheck& check) {
    const auto update = UpdateFolder();
    bool changed = false;
    std::vector<FileMD5Info> kept;
    for (auto& file : record.fileList) {
        const auto path = update / file.name;
        const bool present = Engine::Files::HasPlainFoldersTo(update, file.name) && IsRegularFile(path);
        const bool bundle = path.extension() == AssetUpdaterConfig::BundleSuffix;
        if (present && (!check || !bundle || check(path))) {
            kept.push_back(std::move(file));
            continue;
        }
        if (present) {
            Debug::LogError("HotFix::Damaged update file dropped, the packaged copy serves until it is fetched again: " + file.name);
            Engine::Files::RemoveFileNoFollow(update, file.name);
        } else {
            Debug::LogWarning("HotFix::Installed file missing, it is fetched again: " + file.name);
        }
        record.refetch.push_back(file.name);
        changed = true;
    }
    if (!changed) return;
    record.fileList = std::move(kept);
    WriteInstallRecordFile(InstallRecordPath(), record);
}

}  // namespace

fs::path InstallRecordPath() { return WritableFolder() / "ResInstalled.json"; }
fs::path InstallStagingFolder() { return WritableFolder() / "ResStaging"; }
fs::path InstallJournalPath() { return WritableFolder() / "ResInstallJournal.json"; }

std::optional<InstallRecord> ReadInstallRecord() {
    if (!Exists(InstallRecordPath())) return std::nullopt;
    try {
        return ReadInstallRecordFile(InstallRecordPath());
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("HotFix::Unreadable install record: ") + e.what());
        return std::nullopt;
    }
}

void ClearInstalledUpdate(std::string_view reason) {
    auto record = ReadInstallRecord();
    Clear(reason, record ? std::optional(OwnedNames(*record)) : std::nullopt);
}

void ReconcileInstalledUpdate(const InstalledFileCheck& check) {
    try {
        FinishInterruptedInstall();
        const bool recordPresent = Exists(InstallRecordPath());
        auto record = ReadInstallRecord();
        if (const auto reason = StaleReason(record, recordPresent); !reason.empty()) {
            Clear(reason, record ? std::optional(OwnedNames(*record)) : std::nullopt);
            return;
        }
        if (record) CheckInstalledFiles(std::move(*record), check);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("HotFix::Cannot check the installed update: ") + e.what());
    }
}

void InstallUpdate(const InstallPlan& plan) {
    const auto update = UpdateFolder(), staging = InstallStagingFolder();
    Debug::Log(fmt::format("HotFix::Staging {0} files of {1}", plan.downloaded.size(), plan.version));
    if (Exists(update) && !Engine::Files::IsPlainFolder(update))
        throw Engine::IOError("the update folder is not a plain folder (a symbolic link?): " + update.string());
    const auto old = ReadInstallRecord();
    std::set<std::string> ours;
    if (old)
        for (auto& name : OwnedNames(*old)) ours.insert(std::move(name));
    try {
        Engine::Files::RemoveTreeNoFollow(staging);
        for (const auto& file : plan.downloaded) {
            if (!Engine::Files::IsSafeRelativePath(file.name))
                throw Engine::FormatError("file name outside the update folder: \"" + file.name + "\"");
            RequireRoomFor(update, file.name);
            // The saves share the folder: a file that is there and not ours is the game's data.
            if (fs::path(file.name).extension() != AssetUpdaterConfig::BundleSuffix && !ours.contains(file.name) &&
                Exists(update / file.name))
                throw Engine::IOError("the update would replace a file it did not install (the game's data?): " + file.name);
            const auto from = plan.downloadDir / file.name, to = staging / file.name;
            if (!Engine::Files::HasPlainFoldersTo(plan.downloadDir, file.name) || !IsRegularFile(from))
                throw Engine::FileNotFoundError("downloaded file missing: " + file.name);
            Engine::Files::CreateParentFoldersNoFollow(staging, file.name);
            Engine::Files::ReplaceFileAtomic(from, to);
            Engine::Files::SyncFile(to);
            std::error_code ec;
            if (fs::file_size(to, ec) != static_cast<std::uintmax_t>(file.size) || Engine::Crypto::Md5HexOfFile(to) != file.md5)
                throw Engine::FormatError("staged file does not match its version file: " + file.name);
        }
    } catch (...) {
        std::error_code ec;
        fs::remove_all(staging, ec);
        throw;
    }

    // The new record: the downloaded files, and the installed ones the new version keeps.
    std::set<std::string> downloaded;
    for (const auto& file : plan.downloaded) downloaded.insert(file.name);
    InstallJournal journal;
    journal.record.version = plan.version;
    journal.record.appVersion = plan.appVersion;
    std::set<std::string> listed;
    for (const auto& file : plan.versionFiles) {
        listed.insert(file.name);
        if (downloaded.contains(file.name)) {
            journal.record.fileList.push_back(file);
            continue;
        }
        if (!old) continue;
        auto kept = std::find_if(old->fileList.begin(), old->fileList.end(), [&](const auto& f) { return f.name == file.name; });
        // What the game wrote over is not claimed again (a failed switch clears what the record names).
        if (kept != old->fileList.end() && ours.contains(file.name)) journal.record.fileList.push_back(*kept);
    }
    for (const auto& name : downloaded) journal.install.push_back(name);
    if (old)
        for (const auto& name : ours)
            if (!listed.contains(name) && !downloaded.contains(name)) journal.remove.push_back(name);

    WriteInstallJournalFile(InstallJournalPath(), journal);
    try {
        ApplyJournal(journal);
    } catch (const std::exception& e) {
        ClearAfterFailedSwitch(e.what(), journal);
        throw Engine::IOError(std::string(e.what()) + "; the installed update was cleared");
    }
    Debug::Log(fmt::format("HotFix::Installed {0}: {1} files", plan.version, journal.install.size()));
}

}  // namespace Game::Hotfix
