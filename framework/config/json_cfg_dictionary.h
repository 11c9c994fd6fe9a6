#pragma once
// A configuration read from JSON: records keyed by integer or string, each materialized once.
#include <memory>
#include <string>
#include <unordered_map>

#include <simdjson.h>

#include "framework/config/cfg_document.h"
#include "framework/config/cfg_interfaces.h"
#include "framework/config/cfg_members.h"
#include "framework/config/cfg_meta.h"

namespace GameFramework::ConfigureSystem {

namespace detail {
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
}  // namespace detail

template <typename TKey>
class JsonCfgDictionary final : public ICfgDictionaryOf<TKey> {
public:
    using KeyArg = typename ICfgDictionaryOf<TKey>::KeyArg;

    // The document's owner handle is set to the returned dictionary.
    static std::shared_ptr<JsonCfgDictionary> Create(std::string name, std::unique_ptr<detail::CfgDocument> document,
                                                     std::optional<simdjson::dom::element> data,
                                                     std::shared_ptr<const DictionaryCfgMeta> meta);

    CfgType mKeyType() const override { return std::is_same_v<TKey, std::string> ? CfgType_String : CfgType_Int; }
    int32_t Count() const override;
    ICfgTable* GetTalbeMember(KeyArg key) override;
    void luaGetConfigure(const CfgKey& key, ICfgFill& fill) override;
    void luaDumpConfigure(ICfgFill& fill) override;

    // A new table over the record, not cached; null when the key is absent.
    std::unique_ptr<ICfgTable> GetMemberFromPersistent(KeyArg key);

    const std::string mDictionaryName;
    const std::shared_ptr<const DictionaryCfgMeta> mMeta;

    JsonCfgDictionary(std::string name, std::unique_ptr<detail::CfgDocument> document,
                      std::optional<simdjson::dom::element> data, std::shared_ptr<const DictionaryCfgMeta> meta);

private:
    std::unique_ptr<ICfgTable> TableOver(std::string_view propertyName, simdjson::dom::element record);

    std::unique_ptr<detail::CfgDocument> m_document;
    std::optional<simdjson::dom::element> mJsonDictionaryData;  // the "_data" object
    // "_data" by property name, built on the first lookup (one pass instead of a scan per record).
    std::unordered_map<std::string_view, simdjson::dom::element> m_index;
    bool m_indexed = false;
    using Cache = std::conditional_t<std::is_same_v<TKey, std::string>,
                                     std::unordered_map<std::string, std::unique_ptr<ICfgTable>, detail::TextHash,
                                                        std::equal_to<>>,
                                     std::unordered_map<int32_t, std::unique_ptr<ICfgTable>>>;
    Cache mCacheMember;
};

}  // namespace GameFramework::ConfigureSystem
