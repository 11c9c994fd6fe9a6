#pragma once
// The player's save files: JSON text under <save-data folder><saveUserId>/<key>. Lua tables are
// written in the "_array"/"_hashmap" form (LuaConverter); plain records (map data) with their
// JSON conversion (nlohmann's to_json / from_json for the type). Every write replaces the file
// atomically; background saves of one file never interleave and the latest one wins.
#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "framework/core/singleton.h"
#include "framework/storage/lua_converter.h"
#include "framework/storage/save_table.h"

namespace GameFramework::StoreableSystem {

class StoreableManager : public SingletonClass<StoreableManager> {
public:
    using Key = std::optional<std::string>;  // nullopt: defaultKey

    static constexpr const char* defaultKey = "GameSave.txt";
    // The per-user subfolder; later saves and loads use the new value.
    static inline std::string saveUserId = "default";
    // The save-data folder, ending in a separator; PathUtil::SaveDataPath() until set.
    static std::string SaveDataPath();
    static void SetSaveDataPath(std::string path);

    // The file for a key: saveDataPath + saveUserId, joined with the key. The folder is created.
    // ArgumentError for a key or user id that would leave the save-data folder.
    std::filesystem::path GetSavePath(const Key& key);

    // Writes the table now and logs "Save file: <path>". Errors reach the caller; a value the
    // format cannot hold fails before the file is touched.
    void SaveJson(const Key& key, const SaveTable& value);
    // Serializes now, writes in the background; "Save file: <path>" is logged on the main thread
    // when the data is on disk. Failures are reported as unhandled errors in the log, never to
    // the caller.
    void SaveJsonAsync(const Key& key, const SaveTable& value);
    // The table in the file; null when there is no file or it holds a plain value. A file that
    // is not valid JSON is a FormatError naming it, and is left as it is.
    std::shared_ptr<SaveTable> LoadJson(const Key& key);

    // Records: any type with nlohmann to_json / from_json.
    template <typename T>
    void SaveJson(const Key& key, const T& value) {
        SaveText(key, SerializeRecord(value));
    }
    template <typename T>
    void SaveJsonAsync(const Key& key, const T& value) {
        std::string text;
        try {
            text = SerializeRecord(value);
        } catch (const std::exception& e) {
            ReportUnhandled(e);
            return;
        }
        SaveTextAsync(key, std::move(text));
    }
    template <typename T>
    std::optional<T> LoadJson(const Key& key) {
        auto text = LoadText(key);
        if (!text) return std::nullopt;
        try {
            return nlohmann::json::parse(*text).get<T>();
        } catch (const nlohmann::json::exception& e) {
            throw Engine::FormatError("Save file " + GetSavePath(key).string() + " cannot be read: " + e.what());
        }
    }

    // Record types loaded by name (LoadJson(key, typeName), also from scripts).
    template <typename T>
    static void RegisterRecordType(const std::string& typeName) {
        RecordTypes()[typeName] = {
            [](const std::string& text) -> std::any { return nlohmann::json::parse(text).get<T>(); },
            [](const std::any& record) { return nlohmann::json(std::any_cast<const T&>(record)).dump(); },
        };
    }
    // Empty when there is no file; ArgumentError for an unknown type name (when the file exists).
    std::any LoadJson(const Key& key, const std::string& typeName);
    // The same load, the record then written back as its type writes it: what a script gets
    // from LoadJson(key, typeName), as a table of the record's members. Nullopt when no file.
    std::optional<std::string> LoadRecordJson(const Key& key, const std::string& typeName);

    // How a background save's failure surfaces: an error log line with the failure's type name.
    static void ReportUnhandled(const std::exception& e);

private:
    template <typename T>
    static std::string SerializeRecord(const T& value) {
        nlohmann::json json = value;
        try {
            return json.dump();
        } catch (const nlohmann::json::exception& e) {
            throw Engine::FormatError(std::string("A save file can only hold UTF-8 text: ") + e.what());
        }
    }
    void SaveText(const Key& key, const std::string& text);
    void SaveTextAsync(const Key& key, std::string text);
    std::optional<std::string> LoadText(const Key& key);
    struct RecordType {
        std::function<std::any(const std::string&)> read;
        std::function<std::string(const std::any&)> write;
    };
    static std::map<std::string, RecordType>& RecordTypes();
};

}  // namespace GameFramework::StoreableSystem
