#pragma once
// The runner's --watch: looks at the source tree between frames and brings what changed into the
// running game. Scripts are reloaded as modules (LuaManager::ReloadScript), configuration tables
// are dropped from the cache and read anew, other sources (templates, sprites, scenes, bin/) are
// packed again, so that their bundles load the new files once they are opened again.
#include <filesystem>
#include <map>
#include <string>

#include "app/source_tree.h"

namespace Velmora {

class SourceWatch {
public:
    explicit SourceWatch(SourceBuild& build);
    // Once per frame, between frames; changes wait until the game has started.
    void BetweenFrames();

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> Scan() const;  // by path from the source folder
    void Apply(const std::string& path);

    SourceBuild& m_build;
    std::map<std::string, Stamp> m_stamps;
};

}  // namespace Velmora
