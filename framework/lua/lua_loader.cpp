#include "framework/lua/lua_loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace GameFramework::LuaRuntimeSystem {

std::shared_ptr<void> FolderScriptSource::KeepBundle(const std::string&) { return std::make_shared<int>(0); }

std::optional<std::string> FolderScriptSource::ReadText(const std::string& assetName, const std::string&) {
    // Asset names are single file names (the loader drops folders), never paths.
    if (assetName.empty() || assetName.find('/') != std::string::npos || assetName.find('\\') != std::string::npos ||
        assetName == "." || assetName == "..")
        return std::nullopt;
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

std::optional<std::string> LuaLoader::ReadFile(std::string& fileName) {
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '.', '/');
    if (auto slash = name.rfind('/'); slash != std::string::npos && slash > 0) name = name.substr(slash + 1);
    const std::string suffix = ".lua";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        name += ".lua.bytes";
    fileName = name;
    auto bytes = m_source->ReadText(fileName, kLuaBundle);
    if (!bytes) return std::nullopt;
    if (bytes->size() >= 3 && static_cast<unsigned char>((*bytes)[0]) == 0xEF &&
        static_cast<unsigned char>((*bytes)[1]) == 0xBB && static_cast<unsigned char>((*bytes)[2]) == 0xBF)
        bytes->erase(0, 3);
    return bytes;
}

}  // namespace GameFramework::LuaRuntimeSystem
