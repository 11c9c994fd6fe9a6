#include "app/source_tree.h"

#include <cstdlib>
#include <system_error>

#include "engine/core/errors.h"
#include "tools/pack/packer.h"

namespace Velmora {
namespace fs = std::filesystem;

bool IsSourceTree(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || fs::exists(folder / "GameRes", ec)) return false;
    for (const char* part : {"lua", "config", "bundles"})
        if (fs::is_directory(folder / part, ec)) return true;
    return false;
}

SourceBuild::SourceBuild(fs::path source) : m_source(std::move(source)) {
    // A private folder of its own (mkdtemp: made new, readable only by us), never a shared name.
    std::string pattern = (fs::temp_directory_path() / "velmora-run-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw Engine::IOError("cannot make a folder for the packed game in " + fs::temp_directory_path().string());
    m_root = pattern;
    m_packed = m_root / "packed";
    try {
        Repack();
    } catch (...) {
        std::error_code ec;
        fs::remove_all(m_root, ec);
        throw;
    }
}

SourceBuild::~SourceBuild() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

void SourceBuild::Repack() {
    // Packed beside the live folder first, so that bad input leaves the running game's files.
    const fs::path next = m_root / "next";
    std::error_code ec;
    fs::remove_all(next, ec);
    VelmoraPack::PackOptions options;
    options.gameDir = m_source.string();
    options.outDir = next.string();
    VelmoraPack::Pack(options);
    if (!fs::exists(m_packed)) {
        fs::rename(next, m_packed);
        return;
    }
    // Bundles are swapped file by file: a bundle the game has open keeps its old file.
    for (const auto& entry : fs::recursive_directory_iterator(next)) {
        if (!entry.is_regular_file()) continue;
        const fs::path target = m_packed / fs::relative(entry.path(), next);
        fs::create_directories(target.parent_path());
        fs::rename(entry.path(), target);
    }
    fs::remove_all(next, ec);
}

}  // namespace Velmora
