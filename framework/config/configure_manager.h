#pragma once
// The configuration cache: each configuration is loaded from its text asset in the bundle
// "GameConfigure" the first time it is asked for and kept until Init.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "engine/core/errors.h"
#include "framework/config/cfg_interfaces.h"
#include "framework/core/singleton.h"

namespace GameFramework::ConfigureSystem {

class ConfigureManager : public SingletonClass<ConfigureManager> {
public:
    // Hands the bytes of a named text asset to `use` while they are valid (no copy needed) and
    // returns true, or returns false when the bundle has no such asset.
    using TextConsumer = std::function<void(std::string_view bytes)>;
    using TextAssetSource =
        std::function<bool(const std::string& assetName, const std::string& bundleName, const TextConsumer& use)>;
    // Where configuration text comes from (the asset manager in the game; files in tests). Stays
    // set across Init.
    static void SetTextAssetSource(TextAssetSource source);

    static constexpr const char* kBundleName = "GameConfigure";

    // Drops every cached configuration.
    void Init();

    // A newer text of a configuration than its bundle holds (a watched source tree): the cached
    // table is dropped and the next request reads this text.
    void Reload(const std::string& key, std::string text);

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
    std::map<std::string, std::string, std::less<>> m_reloadedTexts;
    simdjson::dom::parser m_parser;  // reused across loads; each document keeps its own tree
    // Trees of configurations dropped by Init that nobody else held, reused by the next loads
    // (their memory is already mapped). At most what was loaded before Init.
    std::vector<std::unique_ptr<simdjson::dom::document>> m_spareDocuments;
};

}  // namespace GameFramework::ConfigureSystem
