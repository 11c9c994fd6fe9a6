/*
 * Exposes the static Preferences methods to Lua scripts by listing them in one class binding.
 */
#include "engine/prefs/preferences_lua.h"

#include "engine/lua/lua.h"
#include "engine/prefs/preferences.h"

namespace Engine::Lua {

void BindPreferences() {
    static const bool done = [] {
        using P = Preferences;
        // Default arguments are not part of a function pointer's type, so Defaults repeats those
        // declared in preferences.h and has to follow them when they change. Close() and
        // StorePath() are left out of this binding.
        Class<P>("Engine.Preferences")
            .Static("GetInt", &P::GetInt, Defaults(0), Names{"key", "defaultValue"})
            .Static("GetFloat", &P::GetFloat, Defaults(0.0f), Names{"key", "defaultValue"})
            .Static("GetString", &P::GetString, Defaults(std::string()), Names{"key", "defaultValue"})
            .Static("SetInt", &P::SetInt, Names{"key", "value"})
            .Static("SetFloat", &P::SetFloat, Names{"key", "value"})
            .Static("SetString", &P::SetString, Names{"key", "value"})
            .Static("HasKey", &P::HasKey, Names{"key"})
            .Static("DeleteKey", &P::DeleteKey, Names{"key"})
            .Static("DeleteAll", &P::DeleteAll)
            .Static("Save", &P::Save);
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
