#include "engine/bundle/asset.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
        auto builtins = std::make_unique<TypeMap>();
        for (auto& info : BuiltinAssetTypes()) (*builtins)[info.tag] = std::move(info);
        Publish(std::move(builtins));
    }
    // Under `writing` (or in the constructor).
    void Publish(std::unique_ptr<TypeMap> next) {
        current.store(next.get(), std::memory_order_release);
        tables.push_back(std::move(next));
    }
    std::mutex writing;
    std::atomic<const TypeMap*> current{nullptr};
    std::vector<std::unique_ptr<const TypeMap>> tables;  // every table published, the current one last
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
    auto next = std::make_unique<TypeMap>(*table.current.load());
    const uint32_t tag = info.tag;
    (*next)[tag] = std::move(info);
    table.Publish(std::move(next));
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
