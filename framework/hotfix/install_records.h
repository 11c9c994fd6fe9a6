#pragma once
// The updater's own records in the writable data folder (docs/hotfix/update-folder.md): the
// install record "ResInstalled.json", what it installed, and the install journal
// "ResInstallJournal.json", a switch to a new version until it is done. Reading throws
// Engine::FormatError for a damaged record, FileNotFoundError / IOError for a missing one;
// writing replaces the file atomically.
#include <filesystem>
#include <string>
#include <vector>

#include "framework/hotfix/version_records.h"

namespace Game::Hotfix {

struct InstallRecord {
    std::string version;
    std::string appVersion;             // the application version it was installed for
    std::vector<FileMD5Info> fileList;  // installed and in place
    std::vector<std::string> refetch;   // dropped as damaged or found missing: the next check fetches them
};

// Every file of the update folder the record claims: in place or to fetch again.
std::vector<std::string> InstalledNames(const InstallRecord& record);

struct InstallJournal {
    std::vector<std::string> install;  // staged files to move into the update folder
    std::vector<std::string> remove;   // files of the old version that the new one does not have
    InstallRecord record;              // the install record once the switch is done
};

InstallRecord ReadInstallRecordFile(const std::filesystem::path& path);
void WriteInstallRecordFile(const std::filesystem::path& path, const InstallRecord& record);
InstallJournal ReadInstallJournalFile(const std::filesystem::path& path);
void WriteInstallJournalFile(const std::filesystem::path& path, const InstallJournal& journal);

}  // namespace Game::Hotfix
