#pragma once
// The base of script loaders: search-path patterns ("dir/?.lua"), a read-from-bundles flag for
// loaders that take scripts from asset bundles instead, and the current loader instance.
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/lua_env.h"

namespace Engine {

class LuaFileUtils {
public:
    LuaFileUtils();  // becomes the current instance
    virtual ~LuaFileUtils();
    LuaFileUtils(const LuaFileUtils&) = delete;
    LuaFileUtils& operator=(const LuaFileUtils&) = delete;

    // The most recently constructed loader still alive, or null.
    static LuaFileUtils* Instance();

    // A pattern whose "?" stands for the module path ("a.b" becomes "a/b").
    void AddSearchPath(std::string pattern);
    const std::vector<std::string>& SearchPaths() const { return searchPaths_; }

    bool ReadFromBundles() const { return readFromBundles_; }
    void SetReadFromBundles(bool value) { readFromBundles_ = value; }

    // The chunk for a module name, or nothing. This base reads files through the search paths
    // (unless reading from bundles) and rewrites fileName to the file it read.
    virtual std::optional<std::string> ReadFile(std::string& fileName);

    // A loader for LuaEnv::AddLoader calling ReadFile; the object must outlive the environment.
    LuaEnv::Loader AsLoader();

private:
    std::vector<std::string> searchPaths_;
    bool readFromBundles_ = false;
    LuaFileUtils* previous_ = nullptr;
};

}  // namespace Engine
