/*
 * Converts the install record and the install journal between structs and JSON files. Both readers
 * go through ReadJson, which turns JSON errors into FormatError, and through checks on file names
 * and the version before a caller sees any data. Both writers share WriteJson. The journal embeds
 * a whole install record, so the same two record converters serve both files.
 */
#include "framework/hotfix/install_records.h"

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/files/atomic_file.h"
#include "engine/files/file_io.h"
#include "engine/files/relative_path.h"
#include "framework/hotfix/asset_utilities.h"

namespace Game::Hotfix {
using Json = nlohmann::ordered_json;

namespace {

// Names from a damaged record must not reach outside the update folder either.
const std::string& RequireSafe(const std::string& name) {
    if (!Engine::Files::IsSafeRelativePath(name)) throw Engine::FormatError("file name outside the update folder: \"" + name + "\"");
    return name;
}

// One bad name rejects the whole list, so the caller never works with part of it.
std::vector<std::string> SafeNames(const Json& j) {
    auto names = j.get<std::vector<std::string>>();
    for (const auto& name : names) RequireSafe(name);
    return names;
}

Json ToJson(const InstallRecord& record) {
    return Json{{"version", record.version}, {"appVersion", record.appVersion}, {"fileList", record.fileList}, {"refetch", record.refetch}};
}

// Every field but "refetch" is required: at() throws for a missing key, and ReadJson turns that
// into a FormatError. A record without "refetch" reads as having nothing to fetch again.
InstallRecord RecordFromJson(const Json& j) {
    if (!j.is_object()) throw Engine::FormatError("the install record is not a JSON object");
    InstallRecord record;
    record.version = j.at("version").get<std::string>();
    if (!AssetUtilities::IsResVersion(record.version)) throw Engine::FormatError("invalid resource version \"" + record.version + "\"");
    record.appVersion = j.at("appVersion").get<std::string>();
    record.fileList = j.at("fileList").get<std::vector<FileMD5Info>>();
    for (const auto& file : record.fileList) RequireSafe(file.name);
    if (auto it = j.find("refetch"); it != j.end()) record.refetch = SafeNames(*it);
    return record;
}

template <typename T, typename FromJson>
T ReadJson(const std::filesystem::path& path, FromJson fromJson) {
    // Reading stays outside the try, so file errors reach the caller unchanged. Inside it, only
    // JSON exceptions are rewrapped, with the file name added; a FormatError from fromJson passes
    // through as it is.
    const auto text = Engine::Files::ReadAllText(path);
    try {
        return fromJson(Json::parse(text));
    } catch (const Json::exception& e) {
        throw Engine::FormatError(path.filename().string() + ": " + e.what());
    }
}

// dump runs before the write call, so if it throws, the existing file has not been touched.
// Nesting is indented by one tab per level.
void WriteJson(const std::filesystem::path& path, const Json& json) { Engine::Files::WriteAllTextAtomic(path, json.dump(1, '\t')); }

}  // namespace

// Installed names come first, then those to fetch again. Duplicates are kept, so a caller that
// needs a set must reduce the list itself.
std::vector<std::string> InstalledNames(const InstallRecord& record) {
    std::vector<std::string> names;
    for (const auto& file : record.fileList) names.push_back(file.name);
    names.insert(names.end(), record.refetch.begin(), record.refetch.end());
    return names;
}

InstallRecord ReadInstallRecordFile(const std::filesystem::path& path) { return ReadJson<InstallRecord>(path, RecordFromJson); }

void WriteInstallRecordFile(const std::filesystem::path& path, const InstallRecord& record) { WriteJson(path, ToJson(record)); }

InstallJournal ReadInstallJournalFile(const std::filesystem::path& path) {
    return ReadJson<InstallJournal>(path, [](const Json& j) {
        if (!j.is_object()) throw Engine::FormatError("the install journal is not a JSON object");
        // All three parts are checked before the journal is returned, so a bad name is refused
        // before any file is moved or removed on its account.
        return InstallJournal{SafeNames(j.at("install")), SafeNames(j.at("remove")), RecordFromJson(j.at("record"))};
    });
}

// Names are checked on reading, not here.
void WriteInstallJournalFile(const std::filesystem::path& path, const InstallJournal& journal) {
    WriteJson(path, Json{{"install", journal.install}, {"remove", journal.remove}, {"record", ToJson(journal.record)}});
}

}  // namespace Game::Hotfix
