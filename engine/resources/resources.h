#pragma once
// Packaged resources: assets built into the application by path, from the game source's
// "resources/" folder, which velmora-pack packs into "bin/resources.abws" of the packaged assets.
// A path is the file's path below "resources/" without its extension ("Audio/theme" for
// "resources/Audio/theme.ogg"), with "/" between folders; letter case is ignored. They are read
// in place (in the application package too) and never touched by an update. A loaded asset is
// named like its file ("theme").
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace Engine {

class Resources {
public:
    // The file below the packaged assets folder.
    static constexpr const char* kBundleFile = "bin/resources.abws";

    // The asset at `path`; null when there is none of that type (typeTag 0: any type).
    static std::shared_ptr<Asset> Load(const std::string& path, uint32_t typeTag = 0);
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::dynamic_pointer_cast<T>(Load(path, T::kTypeTag));
    }
    // Every asset of the type in `folder` and its sub-folders, in path order (byte order of the
    // paths); "" is every one.
    static std::vector<std::shared_ptr<Asset>> LoadAll(const std::string& folder, uint32_t typeTag = 0);
    template <typename T>
    static std::vector<std::shared_ptr<T>> LoadAll(const std::string& folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& asset : LoadAll(folder, T::kTypeTag))
            if (auto typed = std::dynamic_pointer_cast<T>(asset)) out.push_back(std::move(typed));
        return out;
    }
    // Closes the packaged resources; the next load opens them from the platform profile again.
    static void Close();
};

}  // namespace Engine
