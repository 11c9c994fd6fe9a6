#pragma once
// Running a game from its source tree (the layout velmora-pack reads): the tree is packed with
// the packer's own code into a private folder, which the runner then runs as a packed folder, so
// a game behaves from source exactly as it does packed.
#include <filesystem>
#include <string>

namespace Velmora {

// A folder that holds a game's sources (lua/, config/, bundles/, bin/) rather than the packer's
// output (GameRes/).
bool IsSourceTree(const std::filesystem::path& folder);

class SourceBuild {
public:
    // Packs the tree into a fresh private folder; throws VelmoraPack::PackError for bad input.
    explicit SourceBuild(std::filesystem::path source);
    ~SourceBuild();
    SourceBuild(const SourceBuild&) = delete;
    SourceBuild& operator=(const SourceBuild&) = delete;

    // Packs again (a watched tree changed); throws as the constructor does and then leaves the
    // earlier output in place.
    void Repack();

    const std::filesystem::path& Source() const { return m_source; }
    // The packed folder (the folder profile's assets folder).
    const std::filesystem::path& Packed() const { return m_packed; }

private:
    std::filesystem::path m_source;
    std::filesystem::path m_root;    // the private folder, removed at the end
    std::filesystem::path m_packed;  // m_root/packed
};

}  // namespace Velmora
