/*
 * Turns save keys into files under the per-user folder and moves JSON text in and out of them.
 * Saves serialize on the calling thread, then hand the text to the shared SaveWriteQueue, to be
 * written at once or later. Loads flush the queue for their file before reading, so a save just
 * requested is seen. Saves and loads alike go through GetSavePath, which checks the key and user
 * id and works the path out anew from the static settings on each call.
 */
#include "framework/storage/storeable_manager.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/files/file_io.h"
#include "framework/assets/path_util.h"
#include "framework/storage/save_write_queue.h"

namespace GameFramework::StoreableSystem {
namespace {

namespace fs = std::filesystem;

std::optional<std::string>& SaveDataPathSetting() {
    static std::optional<std::string> path;
    return path;
}

// Keys and user ids come from scripts, user ids possibly from the publisher's sign-in: neither may
// reach outside the save-data folder.
void RequireInside(const std::string& part, const char* what) {
    // An absolute key would replace the folder when joined with operator/, hence the root tests.
    // Only a whole element equal to ".." counts: "../a" and "a/../b" are refused, the latter
    // although it would stay inside, while "..a" passes.
    const fs::path path(part);
    bool escapes = path.has_root_name() || path.has_root_directory();
    for (const auto& element : path) escapes = escapes || element == "..";
    if (escapes) throw Engine::ArgumentError(std::string(what) + " \"" + part + "\" leaves the save-data folder");
}

}  // namespace

std::string StoreableManager::SaveDataPath() {
    const auto& setting = SaveDataPathSetting();
    return setting ? *setting : AssetSystem::PathUtil::SaveDataPath();
}

void StoreableManager::SetSaveDataPath(std::string path) { SaveDataPathSetting() = std::move(path); }

fs::path StoreableManager::GetSavePath(const Key& key) {
    RequireInside(saveUserId, "The save user id");
    const std::string name = key ? *key : defaultKey;
    if (name.empty()) throw Engine::ArgumentError("The save key is empty");
    RequireInside(name, "The save key");
    // Plain string concatenation: without a separator at the end of the save-data path, "saves"
    // and "default" would become "savesdefault".
    const fs::path folder = SaveDataPath() + saveUserId;
    const fs::path file = folder / name;
    std::error_code error;
    // A key may name subfolders: "maps/a.txt" creates maps under the user's folder. Loads come
    // through here too, so asking for a missing file still creates its folder. A folder that
    // already exists is no error.
    fs::create_directories(file.parent_path(), error);
    if (error) throw Engine::IOError("Cannot create the save folder '" + file.parent_path().string() + "': " + error.message());
    return file;
}

void StoreableManager::SaveJson(const Key& key, const SaveTable& value) { SaveText(key, LuaConverter::Write(value)); }

void StoreableManager::SaveJsonAsync(const Key& key, const SaveTable& value) {
    std::string text;
    try {
        // Serialized before queueing, so changes the caller makes to the table afterwards do not
        // reach the file.
        text = LuaConverter::Write(value);
    } catch (const std::exception& e) {
        ReportUnhandled(e);
        return;
    }
    SaveTextAsync(key, std::move(text));
}

std::shared_ptr<SaveTable> StoreableManager::LoadJson(const Key& key) {
    auto text = LoadText(key);
    if (!text) return nullptr;
    try {
        SaveValue value = LuaConverter::Read(*text);
        return value.Is<std::shared_ptr<SaveTable>>() ? value.Table() : nullptr;
    } catch (const Engine::FormatError& e) {
        throw Engine::FormatError("Save file " + GetSavePath(key).string() + ": " + e.what());
    }
}

std::any StoreableManager::LoadJson(const Key& key, const std::string& typeName) {
    auto text = LoadText(key);
    if (!text) return {};
    auto type = RecordTypes().find(typeName);
    if (type == RecordTypes().end()) throw Engine::ArgumentError("Unknown save record type: " + typeName);
    try {
        return type->second.read(*text);
    } catch (const nlohmann::json::exception& e) {
        throw Engine::FormatError("Save file " + GetSavePath(key).string() + " cannot be read: " + e.what());
    }
}

std::optional<std::string> StoreableManager::LoadRecordJson(const Key& key, const std::string& typeName) {
    std::any record = LoadJson(key, typeName);
    if (!record.has_value()) return std::nullopt;
    // at() finds the name, because LoadJson returns a record only after looking the type up.
    return RecordTypes().at(typeName).write(record);
}

void StoreableManager::SaveText(const Key& key, const std::string& text) {
    const fs::path path = GetSavePath(key);
    detail::SaveWriteQueue::Instance().WriteNow(path, text);
    Engine::Debug::Log("Save file: " + path.string());
}

void StoreableManager::SaveTextAsync(const Key& key, std::string text) {
    fs::path path;
    try {
        path = GetSavePath(key);
    } catch (const std::exception& e) {
        ReportUnhandled(e);
        return;
    }
    // The callback keeps its own copy of the path, since it may run after this method has
    // returned. A null failure means the write succeeded.
    detail::SaveWriteQueue::Instance().WriteLater(path, std::move(text), [path](std::exception_ptr failure) {
        if (!failure) {
            Engine::Debug::Log("Save file: " + path.string());
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            ReportUnhandled(e);
        }
    });
}

std::optional<std::string> StoreableManager::LoadText(const Key& key) {
    const fs::path path = GetSavePath(key);
    detail::SaveWriteQueue::Instance().Flush(path);  // a background save of this file lands first
    if (!fs::is_regular_file(path)) return std::nullopt;
    return Engine::Files::ReadAllText(path);
}

void StoreableManager::ReportUnhandled(const std::exception& e) {
    Engine::Debug::LogError(fmt::format("{} in SaveJsonAsync: {}", Engine::ErrorTypeName(e), e.what()));
}

std::map<std::string, StoreableManager::RecordType>& StoreableManager::RecordTypes() {
    // Built on first use, so code running during static initialization can already add types.
    static std::map<std::string, RecordType> types;
    return types;
}

}  // namespace GameFramework::StoreableSystem
