#pragma once
// What the hot update keeps in the writable data folder, and the one way it changes it:
//
//   <writable>/velmora/<name>          installed files, where the bundle loader looks first. The
//                                      folder is shared (the saves live in it): only the files the
//                                      install record names are the updater's.
//   <writable>/ResVersion.json         the installed resource version
//   <writable>/ResInstalled.json       the install record: that version, the files installed for
//                                      it, and those to fetch again
//   <writable>/ResStaging/<name>       a complete, verified update before its switch
//   <writable>/ResInstallJournal.json  the switch, written last and replayed until it is done
//
// An install stages every file, verifies it, then writes the journal; applying the journal moves
// the staged files in, removes the files the new version no longer has and writes both records.
// A start that finds a journal applies it again; one that finds staging without a journal drops
// it. So the bundle loader sees exactly the old version or exactly the new one. Nothing here
// follows a symbolic link.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/hotfix/install_records.h"
#include "framework/hotfix/version_records.h"

namespace Game::Hotfix {

struct InstallPlan {
    std::string version;                    // the resource version being installed
    std::string appVersion;                 // the application version it is for
    std::vector<FileMD5Info> versionFiles;  // its whole file list
    std::vector<FileMD5Info> downloaded;    // the files fetched for it, verified, in downloadDir
    std::filesystem::path downloadDir;
};

// True when an installed file is sound; given the path of a bundle file (".abws").
using InstalledFileCheck = std::function<bool(const std::filesystem::path&)>;

std::filesystem::path InstallRecordPath();
std::filesystem::path InstallStagingFolder();
std::filesystem::path InstallJournalPath();

// None when absent or unreadable.
std::optional<InstallRecord> ReadInstallRecord();

// Runs at every start, before any bundle is opened: finishes or rolls back an interrupted
// install; clears the installed update when the package carries newer resources, when it was
// installed for another application version, or when the records cannot vouch for it; drops installed bundles that fail the check (the packaged copy serves
// until the next check fetches them again). Never throws; what it does is logged.
void ReconcileInstalledUpdate(const InstalledFileCheck& check = {});

// Stages, verifies and switches in one step. Throws when the update cannot be installed: nothing
// is switched then, unless applying the switch itself failed, in which case the installed update
// is cleared (the packaged resources run) and the message says so.
void InstallUpdate(const InstallPlan& plan);

// Removes the files the updater installed and its records; nothing else of the update folder.
void ClearInstalledUpdate(std::string_view reason);

}  // namespace Game::Hotfix
