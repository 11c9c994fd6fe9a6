/*
 * Finds changed source files by comparing two scans of the tree, and brings them into the running
 * game by one of two routes. Text under lua/ and config/ is handed straight to the script and
 * configuration managers by Apply; other changes, and removals, pack the whole tree again.
 * BetweenFrames drives both, and the stamps of the last scan are the state carried from call to
 * call.
 */
#include "app/source_watch.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "framework/app/game_root.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/config/configure_manager.h"
#include "framework/lua/lua_manager.h"
#include "tools/pack/packer.h"

namespace Velmora {
namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An empty file gives an empty string; only one that cannot be opened gives nothing.
std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// The first scan is the baseline, so nothing counts as changed at the start. Scan uses m_build,
// which must stay declared before m_stamps.
SourceWatch::SourceWatch(SourceBuild& build) : m_build(build), m_stamps(Scan()) {}

std::map<std::string, SourceWatch::Stamp> SourceWatch::Scan() const {
    std::map<std::string, Stamp> stamps;
    std::error_code ec;
    for (const char* part : {"lua", "config", "bundles", "resources", "bin"}) {
        const fs::path folder = m_build.Source() / part;
        if (!fs::is_directory(folder, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!name.empty() && name[0] == '.') {  // hidden, as the packer skips them
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file(ec)) continue;
            Stamp stamp{it->last_write_time(ec), it->file_size(ec)};
            // The tests for lua/ and config/ in BetweenFrames and Apply rely on forward slashes
            // and on paths that start at the source folder.
            if (!ec) stamps[fs::relative(it->path(), m_build.Source(), ec).generic_string()] = stamp;
        }
    }
    return stamps;
}

void SourceWatch::BetweenFrames() {
    // The old stamps stay until then, so edits made during start-up are found on the first call
    // after it.
    if (!GameFramework::GameRoot::GameStarted()) return;
    auto now = Scan();
    if (now == m_stamps) return;
    std::vector<std::string> changed;
    for (const auto& [path, stamp] : now) {
        auto it = m_stamps.find(path);
        if (it == m_stamps.end() || !(it->second == stamp)) changed.push_back(path);
    }
    bool removed = false;
    for (const auto& [path, stamp] : m_stamps)
        if (!now.count(path)) removed = true;
    // Stored before the work: a tree that fails to pack is reported once and tried again only
    // after another change, not on each frame.
    m_stamps = std::move(now);
    // Apply works from a file's text, so a removal takes the packing route, even for a script:
    // renaming lua/a.lua reloads the new name and packs as well.
    bool repack = removed;
    for (const auto& path : changed) {
        if (StartsWith(path, "lua/") || StartsWith(path, "config/")) Apply(path);
        else repack = true;
    }
    if (!repack) return;
    try {
        m_build.Repack();
        // What nobody holds goes now, so its next load reads the new files; what is held (an
        // open view's template) loads anew once it is released.
        using namespace GameFramework::AssetSystem;
        AssetManager::GetInstance().ReleaseUnreferenced();
        AssetBundleManager::GetInstance().UnloadUnreferenced();
        std::string held;
        for (const auto& [name, entity] : AssetBundleManager::GetInstance().Entities())
            if (entity->m_ReferencedCount > 0) held += (held.empty() ? "" : ", ") + name;
        Engine::Debug::Log("velmora: packed the source tree again; bundles load the new files when next opened" +
                           (held.empty() ? std::string() : " (held now: " + held + ")"));
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("velmora: the source tree does not pack, the game goes on with the last good pack: ") + e.what());
    }
}

void SourceWatch::Apply(const std::string& path) {
    const fs::path file = m_build.Source() / path;
    auto text = ReadText(file);
    if (!text) return;  // being written; the next change brings it
    const fs::path rel(path);
    if (StartsWith(path, "lua/")) {
        if (rel.extension() != ".lua") return;
        using GameFramework::LuaRuntimeSystem::LuaManager;
        if (!LuaManager::HasInstance()) return;
        // The folder is dropped from the name: lua/ui/LoginContext.lua is reloaded as
        // LoginContext.lua.bytes.
        LuaManager::Instance()->ReloadScript(rel.stem().string() + ".lua.bytes", path, std::move(*text));
        return;
    }
    if (rel.extension() != ".json") return;
    try {
        // Parsed only as a check; the manager gets the text itself.
        [[maybe_unused]] const auto parsed = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        Engine::Debug::LogError("velmora: " + path + " is not valid JSON, the old table stays: " + e.what());
        return;
    }
    GameFramework::ConfigureSystem::ConfigureManager::Instance().Reload(rel.stem().string(), std::move(*text));
    Engine::Debug::Log("reloaded " + path);
}

}  // namespace Velmora
