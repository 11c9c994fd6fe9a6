#pragma once
// The one Lua environment of the process: created during start-up, fed scripts from the Lua
// bundle, ticked every frame and torn down on dispose.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/lua_env.h"
#include "framework/core/singleton.h"
#include "framework/lua/lua_loader.h"
#include "framework/lua/script_reload.h"

namespace GameFramework::LuaRuntimeSystem {

class LuaManager : public SceneSingleton<LuaManager> {
    VELMORA_TYPE(LuaManager, SceneSingleton<LuaManager>)
public:
    static constexpr const char* LuaMainScriptName = "Game";
    static constexpr const char* hotfixMainScriptName = "HotfixMain";
    static inline std::function<void(const std::string&)> LuaReimport;

    // Where scripts come from; set before DoInit (the application root gives the asset system).
    static void SetScriptSource(std::shared_ptr<LuaScriptSource> source);

    void Init() override;
    void Dispose() override;
    void Update() override;

    void DoInit();
    void InitLualoader();
    void InitLuaEnv();
    static std::string ToPackagePath(std::string path);
    void LoadScript(const std::string& scriptName);
    void SafeDoString(const std::string& scriptContent);
    void StartGame();
    void StopGameMain();
    void StartHotfix();
    void StopHotfix();
    void Restart();
    void ReimportScript(const std::string& scriptName);
    void InitConstantDefine();
    void StopLuaEnv() {}
    void DeleteDelegate() {}

    // The first script that LoadScript could not load (require("Game") included) since the
    // environment was created, and the Lua error message; the start-up checks it.
    struct ScriptLoadFailure {
        std::string script;
        std::string error;
    };
    const std::optional<ScriptLoadFailure>& FirstScriptLoadFailure() const { return m_firstScriptLoadFailure; }
    // The module a Lua error message says was not found; empty for any other error.
    static std::string MissingModuleName(const std::string& message);

    // Live reload (a watched source tree): runs the new text of a script asset again as every
    // module it was loaded as and patches it in (see ScriptReload); a module not loaded yet gets
    // the new text when it is required. Errors are logged with their location; the old code goes
    // on running then.
    enum class ReloadResult { NotLoaded, Reloaded, Failed };
    ReloadResult ReloadScript(const std::string& assetName, const std::string& sourcePath, std::string text);
    // True while a reloaded chunk runs: constructors of named objects (UI contexts, models) hand
    // back the live object of that name, and ConnectLua patches the live peer table.
    static bool IsReloading() { return s_reloading; }
    // Patches a peer table given during a reload into the live one.
    void PatchDuringReload(const Engine::LuaTable& live, const Engine::LuaTable& fresh);
    // Whether the last reload patched this table (an open view's hooks changed).
    bool PatchedByLastReload(const Engine::LuaTable& table) const;
    // Called after every successful reload, with the module's source path.
    static int AddReloadListener(std::function<void(const std::string& sourcePath)> listener);
    static void RemoveReloadListener(int token);
    // The source path ("lua/ui/HudContext.lua") of a module that is loaded, by module name.
    std::string SourcePathOfModule(const std::string& moduleName) const;

    Engine::LuaEnv* GetLuaEnv() const { return luaEnv.get(); }
    Engine::LuaTable GetTable(const std::string& tableName) const;
    Engine::LuaTable CreateNewTable() const;

    bool HasGameStart = false;
    bool HasHotfix = false;
    // Every script served, by source path (or asset name): the module name it was required as.
    std::map<std::string, std::string> LuaFileRelativePathDic;

private:
    // Runs a chunk, logging a failure as SafeDoString does; returns the error message or "".
    std::string DoStringLogged(const std::string& scriptContent);

    std::unique_ptr<Engine::LuaEnv> luaEnv;
    std::optional<ScriptLoadFailure> m_firstScriptLoadFailure;
    std::unique_ptr<LuaLoader> mLuaLoader;
    std::unique_ptr<ScriptReload> m_reload;
    static inline bool s_reloading = false;
    static inline std::vector<std::pair<int, std::function<void(const std::string&)>>> s_reloadListeners;
    static inline int s_nextReloadListener = 0;
    static inline std::shared_ptr<LuaScriptSource> s_source;
};

}  // namespace GameFramework::LuaRuntimeSystem
