#pragma once
// Turns a game's source tree into what ships: bundle files under GameRes/, the manifest bundle
// "GameRes", "ResVersion.json", an optional expansion container and the application package.
// See docs/packer.md for the source layout.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace VelmoraPack {

// Bad input: the file it is about and why.
class PackError : public std::runtime_error {
public:
    PackError(const std::string& file, const std::string& reason) : std::runtime_error(file + ": " + reason), m_file(file) {}
    const std::string& File() const { return m_file; }

private:
    std::string m_file;
};

struct PackOptions {
    std::string gameDir;
    std::string outDir;
    std::string resVersion;     // empty: pack.json's "resVersion", else "220413.1141"
    std::string packageName;    // empty: no package; else <outDir>/<packageName>
    std::string containerName;  // empty: no expansion container
    uint16_t pageLength = 4096;
    // Called as each bundle is built (index from 1, count, bundle name, asset count, bytes).
    std::function<void(size_t, size_t, const std::string&, size_t, size_t)> progress;
};

struct PackedAsset {
    std::string name;
    uint32_t typeTag = 0;
    std::vector<uint8_t> bytes;
    bool compress = true;
    std::string source;  // the file it came from
};

struct PackedBundle {
    std::string name;
    std::string source;  // its folder
    std::vector<PackedAsset> assets;
    std::vector<std::string> dependencies;  // direct, sorted
};

struct PackResult {
    std::vector<std::string> bundles;  // written, in order, manifest last
    std::map<std::string, std::string> scenes;
    std::string resVersion;
};

// The scripts under lua/: asset name ("HudContext.lua.bytes") and path from the game folder
// ("lua/ui/HudContext.lua"), in a fixed order; throws PackError for a file that is not a script.
std::vector<std::pair<std::string, std::string>> LuaScriptFiles(const std::string& gameDir);
// Reads the tree into bundles (no output); throws PackError.
std::vector<PackedBundle> ReadSourceTree(const std::string& gameDir, std::map<std::string, std::string>& scenes);
// Writes everything; throws PackError for bad input, Engine::IOError for output failures.
PackResult Pack(const PackOptions& options);

}  // namespace VelmoraPack
