#pragma once
// The player's save files: JSON text under <save-data folder><saveUserId>/<key>. Lua tables are
// written in the "_array"/"_hashmap" form (LuaConverter); plain records (map data) by the engine's
// record JSON utility (engine/records). Every write replaces the file atomically; background
// saves of one file never interleave and the latest one wins.
#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/errors.h"
#include "engine/records/record_json.h"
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
    // Any value of the Lua side: a table as above, a plain value (number, string, boolean, nil) as
    // its JSON text.
    void SaveJson(const Key& key, const SaveValue& value);
    void SaveJsonAsync(const Key& key, const SaveValue& value);
    // The table in the file; null when there is no file or it holds a plain value. A file that
    // is not valid JSON is a FormatError naming it, and is left as it is.
    std::shared_ptr<SaveTable> LoadJson(const Key& key);

    // Records (engine/records). A file that is not JSON, or holds a member of the wrong type, is a
    // FormatError naming the file and the member; the file is left as it is.
    template <Engine::detail::RecordType T>
    void SaveJson(const Key& key, const T& value) {
        SaveText(key, SerializeRecord(T::StaticType(), &value));
    }
    template <Engine::detail::RecordType T>
    void SaveJsonAsync(const Key& key, const T& value) {
        std::string text;
        try {
            text = SerializeRecord(T::StaticType(), &value);
        } catch (const std::exception& e) {
            ReportUnhandled(e);
            return;
        }
        SaveTextAsync(key, std::move(text));
    }
    template <Engine::detail::RecordType T>
    std::optional<T> LoadJson(const Key& key) {
        auto text = LoadText(key);
        if (!text) return std::nullopt;
        T record{};
        ReadRecord(key, T::StaticType(), &record, *text);
        return record;
    }
    // A record of the registry type named `typeName` (short or full name). Empty when there is no
    // file; ArgumentError for a name that is no record type (when the file exists).
    std::any LoadJson(const Key& key, const std::string& typeName);
    // The same load, the record then written back as its type writes it: what a script gets
    // from LoadJson(key, typeName), as a table of the record's members. Nullopt when no file.
    std::optional<std::string> LoadRecordJson(const Key& key, const std::string& typeName);

    // A document the caller wrote as JSON itself (a record with entries it keeps verbatim), on the
    // same atomic path; and a file's text as it is (nullopt when there is no file).
    void SaveJsonText(const Key& key, const std::string& json) { SaveText(key, json); }
    void SaveJsonTextAsync(const Key& key, std::string json) { SaveTextAsync(key, std::move(json)); }
    std::optional<std::string> LoadJsonText(const Key& key) { return LoadText(key); }

    // How a background save's failure surfaces: an error log line with the failure's type name.
    static void ReportUnhandled(const std::exception& e);

private:
    static std::string SerializeRecord(const Engine::TypeInfo& type, const void* record);
    void ReadRecord(const Key& key, const Engine::TypeInfo& type, void* record, const std::string& text);
    void SaveText(const Key& key, const std::string& text);
    void SaveTextAsync(const Key& key, std::string text);
    std::optional<std::string> LoadText(const Key& key);
};

}  // namespace GameFramework::StoreableSystem
