#pragma once
// The configuration cache: each configuration is loaded from its text asset in the bundle
// "GameConfigure" the first time it is asked for and kept until Init.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <simdjson.h>

#include "engine/core/errors.h"
#include "framework/config/cfg_interfaces.h"
#include "framework/core/singleton.h"

namespace GameFramework::ConfigureSystem {

class ConfigureManager : public SingletonClass<ConfigureManager> {
public:
    // The bytes of a named text asset, or nullopt when the bundle has no such asset. Reserving
    // SIMDJSON_PADDING spare bytes of capacity in the returned text spares the parser a copy.
    using TextAssetSource =
        std::function<std::optional<std::string>(const std::string& assetName, const std::string& bundleName)>;
    // Where configuration text comes from (the asset manager in the game; files in tests). Stays
    // set across Init.
    static void SetTextAssetSource(TextAssetSource source);

    static constexpr const char* kBundleName = "GameConfigure";

    // Drops every cached configuration.
    void Init();

    // Loads and caches on first request. Failures are thrown and cache nothing.
    std::shared_ptr<ICfgDictionary> getConfigure(const std::string& key);

    // InvalidCastError "Error Configure Dictionary KeyType" when the keys are of the other kind.
    template <typename TKey>
    std::shared_ptr<ICfgDictionaryOf<TKey>> getConfigure(const std::string& key) {
        auto dictionary = getConfigure(key);
        if (!CfgTypeHelper::Instance().IsTypeCompatible<TKey>(dictionary->mKeyType()))
            throw Engine::InvalidCastError("Error Configure Dictionary KeyType");
        return std::static_pointer_cast<ICfgDictionaryOf<TKey>>(dictionary);
    }

    // The script protocol: __fillConfigureTableMemeber(self, key, the configuration).
    void luaGetConfigure(const std::string& key, ICfgFill& fill);

    const std::map<std::string, std::shared_ptr<ICfgDictionary>, std::less<>>& allCfgDictionary() const {
        return m_allCfgDictionary;
    }

private:
    std::shared_ptr<ICfgDictionary> LoadJsonCfgDictionary(const std::string& AssetName,
                                                          const std::string& AssetBundleName);

    std::map<std::string, std::shared_ptr<ICfgDictionary>, std::less<>> m_allCfgDictionary;
    simdjson::dom::parser m_parser;  // reused across loads; each document keeps its own tree
};

}  // namespace GameFramework::ConfigureSystem
