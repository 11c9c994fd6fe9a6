#pragma once
// The engine's key-value preference store: integers, floats and strings by key, for settings
// that outlive a run (volumes, switches, "this user has registered"). Values are read and set in
// memory; Save() writes every change since the last save to disk in one SQLite transaction (WAL
// journal), so a process that dies at any moment leaves the store as of the last completed save.
// The store lives in "<writable data folder>/preferences/", beside and never inside the update
// folder, so no update step touches it. Main thread (calls are serialized, any thread is safe).
#include <string>

namespace Engine {

class Preferences {
public:
    // A key holding another kind (or none) gives the default.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = {});
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the changes since the last save, durably (also done when the application quits).
    // A failure is logged and the changes stay pending for the next save.
    static void Save();
    // Saves and closes the store; the next call opens it again from the platform's writable data
    // folder (tests, shutdown, a changed platform profile).
    static void Close();
    // "<writable data folder>/preferences/preferences.db".
    static std::string StorePath();
};

}  // namespace Engine
