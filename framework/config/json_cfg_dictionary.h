#pragma once
// A configuration read from JSON: records keyed by integer or string, each materialized once.
#include <memory>
#include <string>
#include <vector>

#include <simdjson.h>

#include "framework/config/cfg_document.h"
#include "framework/config/cfg_interfaces.h"
#include "framework/config/cfg_members.h"
#include "framework/config/cfg_meta.h"

namespace GameFramework::ConfigureSystem {

template <typename TKey>
class JsonCfgDictionary final : public ICfgDictionaryOf<TKey>, public detail::CfgDocumentOwner {
public:
    using KeyArg = typename ICfgDictionaryOf<TKey>::KeyArg;

    static std::shared_ptr<JsonCfgDictionary> Create(std::string name,
                                                     std::unique_ptr<simdjson::dom::document> document,
                                                     std::optional<simdjson::dom::element> data,
                                                     std::shared_ptr<const DictionaryCfgMeta> meta);

    CfgType mKeyType() const override { return std::is_same_v<TKey, std::string> ? CfgType_String : CfgType_Int; }
    int32_t Count() const override;
    ICfgTable* GetTalbeMember(KeyArg key) override;
    void luaGetConfigure(const CfgKey& key, ICfgFill& fill) override;
    void luaDumpConfigure(ICfgFill& fill) override;
    // Only while nothing else holds the dictionary: its elements read the tree.
    std::unique_ptr<simdjson::dom::document> ReleaseDocument() override { return std::move(m_document); }

    const std::string mDictionaryName;
    const std::shared_ptr<const DictionaryCfgMeta> mMeta;

    JsonCfgDictionary(std::string name, std::unique_ptr<simdjson::dom::document> document,
                      std::optional<simdjson::dom::element> data, std::shared_ptr<const DictionaryCfgMeta> meta);

private:
    // A new table over a record made in context; null for a JSON null.
    ICfgTable* TableOver(detail::CfgContext* context, std::string_view propertyName, simdjson::dom::element record);
    void BuildIndex();

    struct Record {
        std::string_view name;
        simdjson::dom::element value;
        ICfgTable* cached = nullptr;
        bool looked = false;
    };

    std::unique_ptr<simdjson::dom::document> m_document;
    std::optional<simdjson::dom::element> mJsonDictionaryData;  // the "_data" object
    detail::CfgContext m_context{64 * 1024};                    // the cached records
    // "_data" by property name, built on the first lookup; also the record cache (mCacheMember).
    std::vector<Record> m_records;
    detail::NameIndex m_recordIndex;
    bool m_indexed = false;
};

}  // namespace GameFramework::ConfigureSystem
