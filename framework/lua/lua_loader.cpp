/*
 * Turns a Lua module name into the bytes of a script. The name is cut down to a bare asset name,
 * looked up first among the overridden texts and then in the script source, and rewritten for the
 * caller to the recorded source path. The table of paths is read from the bundle once, on the
 * first lookup. Overrides write into that same table, so a replaced script is also served under
 * its new path.
 */
#include "framework/lua/lua_loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "framework/lua/script_source_paths.h"

namespace GameFramework::LuaRuntimeSystem {

// A folder needs no loading, but null would mean failure to AddBundle, so a dummy holder is
// returned.
std::shared_ptr<void> FolderScriptSource::KeepBundle(const std::string&) { return std::make_shared<int>(0); }

std::optional<std::string> FolderScriptSource::ReadText(const std::string& assetName, const std::string&) {
    // Asset names are single file names (the loader drops folders), never paths.
    if (assetName.empty() || assetName.find('/') != std::string::npos || assetName.find('\\') != std::string::npos ||
        assetName == "." || assetName == "..")
        return std::nullopt;
    // Binary mode keeps the bytes as stored, without line-end translation on Windows.
    std::ifstream in(m_folder + "/" + assetName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

LuaLoader::LuaLoader(std::shared_ptr<LuaScriptSource> source) : m_source(std::move(source)) { SetReadFromBundles(true); }

void LuaLoader::AddBundle(const std::string& name) {
    if (auto visitor = m_source->KeepBundle(name)) luaABVisitors.push_back(std::move(visitor));
}

std::string LuaLoader::AssetNameOf(const std::string& moduleName) {
    std::string name = moduleName;
    std::replace(name.begin(), name.end(), '.', '/');
    if (auto slash = name.rfind('/'); slash != std::string::npos && slash > 0) name = name.substr(slash + 1);
    const std::string suffix = ".lua";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        name += ".lua.bytes";
    return name;
}

std::string LuaLoader::SourcePathOf(const std::string& assetName) {
    // The table is created before the read, so a missing or damaged list leaves it empty and is
    // not read again.
    if (!m_sourcePaths) {
        m_sourcePaths.emplace();
        if (auto text = m_source->ReadText(kLuaSourcePathsAsset, kLuaBundle)) {
            // With exceptions turned off, damaged text gives a discarded value, which fails the
            // is_object checks below.
            const auto json = nlohmann::json::parse(*text, nullptr, false);
            if (json.is_object())
                for (const auto& [asset, path] : json.items())  // an empty path names nothing: the asset's name stays
                    if (path.is_string() && !path.get_ref<const std::string&>().empty())
                        (*m_sourcePaths)[asset] = path.get<std::string>();
            if (!json.is_object()) Engine::Debug::LogWarning(std::string("LuaLoader: ") + kLuaSourcePathsAsset + " is damaged; scripts are named by asset");
        }
    }
    const auto it = m_sourcePaths->find(assetName);
    return it == m_sourcePaths->end() ? assetName : it->second;
}

void LuaLoader::OverrideScript(const std::string& assetName, const std::string& sourcePath, std::string text) {
    // The next line dereferences the table, which exists only after a first lookup; the returned
    // path is not needed.
    SourcePathOf(assetName);  // reads the recorded paths first
    (*m_sourcePaths)[assetName] = sourcePath;
    m_overrides[assetName] = std::move(text);
}

std::optional<std::string> LuaLoader::ReadFile(std::string& fileName) {
    const std::string asset = AssetNameOf(fileName);
    std::optional<std::string> bytes;
    if (auto it = m_overrides.find(asset); it != m_overrides.end())
        bytes = it->second;
    else
        bytes = m_source->ReadText(asset, kLuaBundle);
    if (!bytes) {
        fileName = asset;
        return std::nullopt;
    }
    fileName = SourcePathOf(asset);
    if (bytes->size() >= 3 && static_cast<unsigned char>((*bytes)[0]) == 0xEF &&
        static_cast<unsigned char>((*bytes)[1]) == 0xBB && static_cast<unsigned char>((*bytes)[2]) == 0xBF)
        bytes->erase(0, 3);
    return bytes;
}

}  // namespace GameFramework::LuaRuntimeSystem
