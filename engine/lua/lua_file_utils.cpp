/*
 * Turns a module name into script bytes by trying file patterns in order, and keeps a process-wide
 * pointer to the current loader object that constructors and destructors move like a stack.
 */
#include "engine/lua/lua_file_utils.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Engine {
namespace {
LuaFileUtils*& Current() {
    static LuaFileUtils* current = nullptr;
    return current;
}
}  // namespace

LuaFileUtils::LuaFileUtils() : previous_(Current()) { Current() = this; }

LuaFileUtils::~LuaFileUtils() {
    if (Current() == this) Current() = previous_;
}

LuaFileUtils* LuaFileUtils::Instance() { return Current(); }

void LuaFileUtils::AddSearchPath(std::string pattern) {
    if (std::find(searchPaths_.begin(), searchPaths_.end(), pattern) == searchPaths_.end())
        searchPaths_.push_back(std::move(pattern));
}

std::optional<std::string> LuaFileUtils::ReadFile(std::string& fileName) {
    if (readFromBundles_) return std::nullopt;
    std::string modulePath = fileName;
    std::replace(modulePath.begin(), modulePath.end(), '.', '/');
    for (const std::string& pattern : searchPaths_) {
        std::string path = pattern;
        // The search resumes after the inserted text, so a '?' inside the module path is not
        // expanded again and the loop ends.
        for (size_t at = path.find('?'); at != std::string::npos; at = path.find('?', at + modulePath.size()))
            path.replace(at, 1, modulePath);
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Written only on success, so a failed lookup leaves the name as it was for the next
        // loader.
        fileName = path;
        return bytes.str();
    }
    return std::nullopt;
}

LuaEnv::Loader LuaFileUtils::AsLoader() {
    return [this](std::string& name) { return ReadFile(name); };
}

}  // namespace Engine
