/*
 * Keeps the whole preference table in memory and writes changed keys back to an SQLite file.
 * Operations on values go through Locked(), which takes the store's mutex and calls Ensure(), so
 * the table is loaded before the operation sees it. Reads are answered from the map; Set() and
 * Delete() mark entries dirty, DeleteAll() raises a flag, and Save() carries both to the file in
 * one transaction and clears them once it commits. If no database can be opened, the same calls
 * work on the map alone.
 */
#include "engine/prefs/preferences.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <variant>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Stored = std::variant<int, float, std::string>;

// Kinds as stored in the table's "kind" column.
enum Kind : int { kInt = 1, kFloat = 2, kString = 3 };

// The methods take no lock themselves: callers hold mutex around them, except for PathFor(), which
// touches no state. m_db is null whenever the store is closed or works in memory only.
class Store {
public:
    std::mutex mutex;

    // Opens the store for the platform's current writable data folder (again, when it changed).
    void Ensure() {
        // m_open means that opening was tried for m_folder, not that it worked. After a failure
        // the store therefore stays in memory, without a new attempt on each call, until the
        // folder changes or Close() runs.
        const std::string& folder = Platform::PersistentDataPath();
        if (m_open && m_folder == folder) return;
        if (m_open) CloseNow();
        m_open = true;
        m_folder = folder;
        RegisterHooks();
        if (folder.empty()) {
            Debug::LogError("Preferences: no writable data folder is configured; preferences are kept in memory only");
            return;
        }
        const std::string path = PathFor(folder);
        if (Open(path)) return;
        // A file that is not a readable store is kept aside, not lost, and a fresh store begins.
        if (m_damaged) {
            // SQLite finds a journal by the database's name, so the side files move along:
            // preferences.db-wal becomes preferences.db.damaged-wal. Left behind, they would sit
            // beside the fresh database as if they were its own.
            std::error_code ec;
            for (const char* suffix : {"", "-wal", "-shm"})
                if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, path + ".damaged" + suffix, ec);
            Debug::LogError("Preferences: " + path + " is damaged; kept as " + path + ".damaged, starting with empty preferences");
            if (Open(path)) return;
        }
        Debug::LogError("Preferences: cannot open " + path + " (" + m_lastError + "); preferences are kept in memory only");
    }

    // Deleted entries that await a save are still in the map, so present has to be checked too.
    // The pointer leads into the map, which is why Get() copies the value while the lock is held.
    const Stored* Find(const std::string& key) const {
        auto it = m_values.find(key);
        return it == m_values.end() || !it->second.present ? nullptr : &it->second.value;
    }

    void Set(const std::string& key, Stored value) {
        // k is the map's own copy of the key, and MarkDirty() keeps its address; the caller's key
        // may be gone by the time of the save. Setting a deleted key revives its entry in place.
        auto& [k, entry] = *m_values.try_emplace(key).first;
        entry.value = std::move(value);
        entry.present = true;
        MarkDirty(k, entry);
    }

    void Delete(const std::string& key) {
        auto it = m_values.find(key);
        if (it == m_values.end() || !it->second.present) return;
        it->second.present = false;  // kept until saved, so the save deletes the row
        MarkDirty(it->first, it->second);
    }

    void DeleteAll() {
        // m_dirty points into m_values, so both are emptied together. Later Set() calls fill them
        // again, and the flag makes the save empty the table before it writes those.
        m_values.clear();
        m_dirty.clear();
        m_clearAll = true;
    }

    bool Pending() const { return m_clearAll || !m_dirty.empty(); }

    void Save() {
        if (!m_db || !Pending()) return;
        // IMMEDIATE takes the write lock at once, so a competing writer shows up here, after the
        // busy timeout, before a row has changed.
        if (!Exec("BEGIN IMMEDIATE")) return Failed("save to");
        bool ok = !m_clearAll || Exec("DELETE FROM prefs");
        for (auto it = m_dirty.begin(); ok && it != m_dirty.end(); ++it) {
            const std::string& key = *it->first;
            const Stored* value = it->second->present ? &it->second->value : nullptr;
            sqlite3_stmt* stmt = value ? m_upsert : m_delete;
            sqlite3_reset(stmt);
            // SQLITE_STATIC makes SQLite use the bytes without copying them. They live in the map
            // entry, which does not change before the step, and the bindings are cleared right
            // after it.
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (value) {
                // The order of types in Stored has to match Kind: a float has index 1 and is
                // stored as 1 + 1 = 2, kFloat.
                sqlite3_bind_int(stmt, 2, static_cast<int>(value->index()) + 1);
                if (auto* i = std::get_if<int>(value)) sqlite3_bind_int(stmt, 3, *i);
                else if (auto* f = std::get_if<float>(value)) sqlite3_bind_double(stmt, 3, *f);
                else {
                    const auto& s = std::get<std::string>(*value);
                    sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
                }
            }
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_clear_bindings(stmt);
        }
        if (!ok || !Exec("COMMIT")) {
            // Read before ROLLBACK, which would replace the connection's error. The dirty list and
            // m_clearAll stay as they are, so the next save repeats the whole work.
            m_lastError = sqlite3_errmsg(m_db);
            Exec("ROLLBACK");
            return Failed("save to");
        }
        // Only a committed save may drop the marks. MarkDirty() lists an entry once, so erasing it
        // leaves no second pointer to it later in the list.
        for (auto& [key, entry] : m_dirty) {
            entry->dirty = false;
            if (!entry->present) m_values.erase(std::string(*key));  // a copy: the key lives in the erased node
        }
        m_dirty.clear();
        m_clearAll = false;
    }

    void CloseNow() {
        Save();
        if (m_db) {
            sqlite3_finalize(m_upsert);
            sqlite3_finalize(m_delete);
            sqlite3_close(m_db);
        }
        m_db = nullptr;
        m_upsert = m_delete = nullptr;
        m_values.clear();
        m_dirty.clear();
        m_clearAll = false;
        m_open = false;
    }

    static std::string PathFor(const std::string& folder) { return folder + "/preferences/preferences.db"; }

private:
    bool Open(const std::string& path) {
        m_damaged = false;
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        // SQLite can hand back a connection even when opening fails, so Abandon() closes it. The
        // file's content is first read by the statements below, which is where a damaged file
        // shows.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return Abandon();
        sqlite3_busy_timeout(m_db, 2000);
        // WAL: a commit is one append, readers never see half of it, and a process killed at any
        // point leaves the last committed state. FULL: a save is on disk when Save() returns.
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") ||
            !Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID"))
            return Abandon();
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT key, kind, value FROM prefs", -1, &all, nullptr) != SQLITE_OK) return Abandon();
        int rc;
        while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
            // The text is fetched before its length, because sqlite3_column_text() may convert the
            // value and so change the byte count.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
            std::string key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
            switch (sqlite3_column_int(all, 1)) {
                case kInt: m_values[std::move(key)] = Entry{sqlite3_column_int(all, 2)}; break;
                case kFloat: m_values[std::move(key)] = Entry{static_cast<float>(sqlite3_column_double(all, 2))}; break;
                case kString: {
                    const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
                    m_values[std::move(key)] = Entry{std::string(s ? s : "", static_cast<size_t>(sqlite3_column_bytes(all, 2)))};
                    break;
                }
                default: break;  // a kind this build does not know: left in the file untouched
            }
        }
        sqlite3_finalize(all);
        if (rc != SQLITE_DONE) return Abandon();
        if (sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &m_upsert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(m_db, "DELETE FROM prefs WHERE key = ?1", -1, &m_delete, nullptr) != SQLITE_OK)
            return Abandon();
        return true;
    }

    bool Abandon() {
        m_lastError = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // The mask reduces an extended result code to its primary one, for example 267
        // (SQLITE_CORRUPT_VTAB) to 11 (SQLITE_CORRUPT). Other errors, such as a locked file, do
        // not count as damage, so Ensure() leaves the file where it is.
        const int code = m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_NOMEM;
        m_damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        sqlite3_finalize(m_upsert);
        sqlite3_finalize(m_delete);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_upsert = m_delete = nullptr;
        m_values.clear();
        return false;
    }

    bool Exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        m_lastError = sqlite3_errmsg(m_db);
        return false;
    }

    void Failed(const char* what) {
        Debug::LogError(std::string("Preferences: cannot ") + what + " " + PathFor(m_folder) + " (" + m_lastError +
                        "); the changes stay pending");
    }

    void RegisterHooks() {
        // The static runs the lambda once per process, however often the store reopens. Both hooks
        // take the mutex through Preferences, so they must not run while it is already held.
        static const bool done = [] {
            // Changes not saved by the game are saved when the application quits.
            Runtime::AddService(FramePhase::EndOfFrame, [] {
                if (Runtime::QuitRequested()) Preferences::Save();
            });
            Runtime::AddResetHook([] { Preferences::Close(); });
            return true;
        }();
        (void)done;
    }

    bool m_open = false;
    bool m_damaged = false;
    std::string m_folder;
    std::string m_lastError;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    struct Entry {
        Stored value;
        bool present = true;  // false: deleted, the row goes at the next save
        bool dirty = false;
    };
    void MarkDirty(const std::string& key, Entry& entry) {
        if (entry.dirty) return;
        entry.dirty = true;
        m_dirty.emplace_back(&key, &entry);
    }
    // Entries stay where they are in an unordered_map; the dirty list points at them.
    std::unordered_map<std::string, Entry> m_values;
    std::vector<std::pair<const std::string*, Entry*>> m_dirty;  // set or deleted since the last save
    bool m_clearAll = false;
};

// Never destroyed: a save at exit would race the destruction of other statics.
Store& TheStore() {
    static Store* store = new Store();
    return *store;
}

template <typename F>
auto Locked(F&& f) {
    auto& store = TheStore();
    // std::mutex is not recursive, so f must not call Preferences again.
    std::lock_guard lock(store.mutex);
    store.Ensure();
    return f(store);
}

template <typename T>
T Get(const std::string& key, const T& defaultValue) {
    return Locked([&](Store& s) {
        const Stored* v = s.Find(key);
        // No conversion takes place: after SetInt("volume", 3), GetFloat("volume", 0.5f) returns
        // 0.5.
        const T* typed = v ? std::get_if<T>(v) : nullptr;
        return typed ? *typed : defaultValue;
    });
}

}  // namespace

int Preferences::GetInt(const std::string& key, int defaultValue) { return Get(key, defaultValue); }
float Preferences::GetFloat(const std::string& key, float defaultValue) { return Get(key, defaultValue); }
std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) { return Get(key, defaultValue); }
void Preferences::SetInt(const std::string& key, int value) { Locked([&](Store& s) { s.Set(key, value); }); }
void Preferences::SetFloat(const std::string& key, float value) { Locked([&](Store& s) { s.Set(key, value); }); }
void Preferences::SetString(const std::string& key, const std::string& value) { Locked([&](Store& s) { s.Set(key, value); }); }
bool Preferences::HasKey(const std::string& key) { return Locked([&](Store& s) { return s.Find(key) != nullptr; }); }
void Preferences::DeleteKey(const std::string& key) { Locked([&](Store& s) { s.Delete(key); }); }
void Preferences::DeleteAll() { Locked([](Store& s) { s.DeleteAll(); }); }
void Preferences::Save() { Locked([](Store& s) { s.Save(); }); }

void Preferences::Close() {
    // Goes around Locked(), whose Ensure() would open a closed store just to close it again.
    auto& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.CloseNow();
}

std::string Preferences::StorePath() { return Store::PathFor(Platform::PersistentDataPath()); }

}  // namespace Engine
