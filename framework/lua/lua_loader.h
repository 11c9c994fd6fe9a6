#pragma once
// Finds the game's scripts: module names map to text assets of the one bundle "lua_velmora".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/lua_file_utils.h"

namespace GameFramework::LuaRuntimeSystem {

// Where script assets come from: the asset system in the game, a folder in tools and tests.
class LuaScriptSource {
public:
    virtual ~LuaScriptSource() = default;
    // Keeps the bundle loaded while the returned holder lives (null when it cannot be loaded).
    virtual std::shared_ptr<void> KeepBundle(const std::string& bundleName) = 0;
    // The bytes of a text asset, or nothing when the bundle has no such asset.
    virtual std::optional<std::string> ReadText(const std::string& assetName, const std::string& bundleName) = 0;
};

// Reads "<asset>" files from a folder (a packed bundle's source folder).
class FolderScriptSource final : public LuaScriptSource {
public:
    explicit FolderScriptSource(std::string folder) : m_folder(std::move(folder)) {}
    std::shared_ptr<void> KeepBundle(const std::string& bundleName) override;
    std::optional<std::string> ReadText(const std::string& assetName, const std::string& bundleName) override;

private:
    std::string m_folder;
};

// The game's loader: always reads from the Lua bundle, never from its search paths.
class LuaLoader : public Engine::LuaFileUtils {
public:
    static constexpr const char* kLuaBundle = "lua_velmora";

    explicit LuaLoader(std::shared_ptr<LuaScriptSource> source);
    static LuaLoader* Current() { return dynamic_cast<LuaLoader*>(Instance()); }

    void AddBundle(const std::string& name);
    void ClearBundle() { luaABVisitors.clear(); }
    // Rewrites fileName to the script's path in the game's source tree when the bundle records
    // it ("ui.login.LoginView" becomes "lua/ui/login/LoginView.lua"), else to the asset name it
    // looked up ("LoginView.lua.bytes"), and returns the script without a UTF-8 byte-order mark.
    std::optional<std::string> ReadFile(std::string& fileName) override;

    // The asset name a module name is looked up by ("ui.login.LoginView": "LoginView.lua.bytes").
    static std::string AssetNameOf(const std::string& moduleName);
    // The source path recorded for an asset, or the asset name itself.
    std::string SourcePathOf(const std::string& assetName);
    // A newer text of a script than its bundle holds (a watched source tree); later reads get it.
    void OverrideScript(const std::string& assetName, const std::string& sourcePath, std::string text);

    std::vector<std::shared_ptr<void>> luaABVisitors;

private:
    std::shared_ptr<LuaScriptSource> m_source;
    std::optional<std::map<std::string, std::string>> m_sourcePaths;  // read on first use
    std::map<std::string, std::string> m_overrides;
};

}  // namespace GameFramework::LuaRuntimeSystem
