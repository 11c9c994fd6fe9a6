#include "engine/bundle/asset.h"

#include <atomic>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"

namespace Engine {

std::vector<AssetTypeInfo> BuiltinAssetTypes();

namespace {

// Every asset load asks for its type, on every worker at once: lookups take no lock. A
// registration publishes a new table; tables are never freed, so what Find returned stays valid
// (types are registered a handful of times per run).
using TypeMap = std::map<uint32_t, AssetTypeInfo>;

struct TypeTable {
    TypeTable() {
        auto* builtins = new TypeMap();
        for (auto& info : BuiltinAssetTypes()) (*builtins)[info.tag] = std::move(info);
        current.store(builtins);
    }
    std::mutex writing;
    std::atomic<const TypeMap*> current{nullptr};
};

// Never destroyed: assets alive at exit still ask for their type names.
TypeTable& Types() {
    static TypeTable* table = new TypeTable();
    return *table;
}

}  // namespace

std::string Asset::GetTypeName() const {
    const AssetTypeInfo* info = AssetTypes::Find(m_typeTag);
    return info ? info->name : TypeTagText(m_typeTag);
}

void Asset::Release() {
    if (m_unloaded) return;
    m_unloaded = true;
    OnRelease();
}

AudioClip::AudioClip(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name), kTypeTag), m_bytes(std::move(bytes)) {
    const auto& b = m_bytes;
    auto u16 = [&](size_t i) { return static_cast<uint32_t>(b[i] | b[i + 1] << 8); };
    auto u32 = [&](size_t i) { return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<uint32_t>(b[i + 3]) << 24; };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return;
    size_t pos = 12;
    uint32_t blockAlign = 0;
    while (pos + 8 <= b.size()) {
        const std::string id(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4);
        const uint64_t size = u32(pos + 4);
        const size_t body = pos + 8;
        if (size > b.size() - body) break;
        if (id == "fmt " && size >= 16) {
            m_channels = static_cast<int>(u16(body + 2));
            m_frequency = static_cast<int>(u32(body + 4));
            blockAlign = u16(body + 12);
        } else if (id == "data" && blockAlign > 0) {
            m_samples = static_cast<int64_t>(size / blockAlign);
        }
        pos = body + static_cast<size_t>(size) + (size & 1);
    }
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const auto& [name, info] : m_bundles) names.push_back(name);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
    auto it = m_bundles.find(bundle);
    return it == m_bundles.end() ? std::vector<std::string>{} : it->second.all;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
    auto it = m_bundles.find(bundle);
    return it == m_bundles.end() ? std::vector<std::string>{} : it->second.direct;
}

std::string AssetBundleManifest::Serialize(const std::map<std::string, BundleInfo>& bundles,
                                           const std::map<std::string, std::string>& scenes) {
    nlohmann::ordered_json j;
    j["bundles"] = nlohmann::ordered_json::object();
    for (const auto& [name, info] : bundles) j["bundles"][name] = {{"dependencies", info.direct}, {"all", info.all}};
    j["scenes"] = nlohmann::ordered_json::object();
    for (const auto& [scene, bundle] : scenes) j["scenes"][scene] = bundle;
    return j.dump(1, '\t');
}

void AssetTypes::Register(AssetTypeInfo info) {
    auto& table = Types();
    std::lock_guard lock(table.writing);
    auto* next = new TypeMap(*table.current.load());
    const uint32_t tag = info.tag;
    (*next)[tag] = std::move(info);
    table.current.store(next, std::memory_order_release);
}

const AssetTypeInfo* AssetTypes::Find(uint32_t tag) {
    const TypeMap& types = *Types().current.load(std::memory_order_acquire);
    auto it = types.find(tag);
    return it == types.end() ? nullptr : &it->second;
}

const AssetTypeInfo* AssetTypes::FindByName(const std::string& name) {
    for (const auto& [tag, info] : *Types().current.load(std::memory_order_acquire))
        if (info.name == name) return &info;
    return nullptr;
}

}  // namespace Engine
