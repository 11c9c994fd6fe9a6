#include "engine/bundle/asset.h"

#include <mutex>
#include <shared_mutex>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"

namespace Engine {

std::vector<AssetTypeInfo> BuiltinAssetTypes();

namespace {

struct TypeTable {
    TypeTable() {
        for (auto& info : BuiltinAssetTypes()) types[info.tag] = std::move(info);
    }
    std::shared_mutex mutex;
    std::map<uint32_t, AssetTypeInfo> types;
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
    std::lock_guard lock(table.mutex);
    const uint32_t tag = info.tag;
    table.types[tag] = std::move(info);
}

const AssetTypeInfo* AssetTypes::Find(uint32_t tag) {
    // Every asset load asks, on workers and the main thread alike: readers share the lock.
    auto& table = Types();
    std::shared_lock lock(table.mutex);
    auto it = table.types.find(tag);
    return it == table.types.end() ? nullptr : &it->second;
}

const AssetTypeInfo* AssetTypes::FindByName(const std::string& name) {
    auto& table = Types();
    std::shared_lock lock(table.mutex);
    for (const auto& [tag, info] : table.types)
        if (info.name == name) return &info;
    return nullptr;
}

}  // namespace Engine
