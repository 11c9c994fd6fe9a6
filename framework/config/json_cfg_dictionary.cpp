#include "framework/config/json_cfg_dictionary.h"

#include <charconv>

#include "engine/core/errors.h"
#include "framework/config/cfg_convert.h"

namespace GameFramework::ConfigureSystem {

using simdjson::dom::element;
using simdjson::dom::element_type;

template <typename TKey>
JsonCfgDictionary<TKey>::JsonCfgDictionary(std::string name, std::unique_ptr<detail::CfgDocument> document,
                                           std::optional<element> data, std::shared_ptr<const DictionaryCfgMeta> meta)
    : mDictionaryName(std::move(name)), mMeta(std::move(meta)), m_document(std::move(document)),
      mJsonDictionaryData(data) {}

template <typename TKey>
std::shared_ptr<JsonCfgDictionary<TKey>> JsonCfgDictionary<TKey>::Create(std::string name,
                                                                         std::unique_ptr<detail::CfgDocument> document,
                                                                         std::optional<element> data,
                                                                         std::shared_ptr<const DictionaryCfgMeta> meta) {
    detail::CfgDocument* raw = document.get();
    auto dictionary = std::make_shared<JsonCfgDictionary>(std::move(name), std::move(document), data, std::move(meta));
    raw->owner = dictionary;
    return dictionary;
}

template <typename TKey>
int32_t JsonCfgDictionary<TKey>::Count() const {
    if (!mJsonDictionaryData) return 0;
    return static_cast<int32_t>(detail::AsObject(*mJsonDictionaryData).size());
}

template <typename TKey>
std::unique_ptr<ICfgTable> JsonCfgDictionary<TKey>::TableOver(std::string_view propertyName, element record) {
    if (record.type() == element_type::NULL_VALUE) return nullptr;
    if (record.type() != element_type::OBJECT)
        throw Engine::InvalidCastError("Record \"" + std::string(propertyName) + "\" of configuration " +
                                       mDictionaryName + " is not an object");
    return std::make_unique<JsonCfgTable>(m_document.get(), record, mMeta->mMemberTalbeMeta.get());
}

template <typename TKey>
std::unique_ptr<ICfgTable> JsonCfgDictionary<TKey>::GetMemberFromPersistent(KeyArg key) {
    if (!mJsonDictionaryData) return nullptr;
    if (!m_indexed) {
        m_indexed = true;
        auto object = detail::AsObject(*mJsonDictionaryData);
        m_index.reserve(object.size());
        for (auto field : object) m_index.emplace(field.key, field.value);  // the first of duplicate names wins
    }
    std::string_view name;
    char digits[16];
    if constexpr (std::is_same_v<TKey, std::string>) {
        name = key;
    } else {
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, key);
        name = std::string_view(digits, static_cast<std::size_t>(end - digits));
    }
    auto it = m_index.find(name);
    if (it == m_index.end()) return nullptr;
    return TableOver(name, it->second);
}

template <typename TKey>
ICfgTable* JsonCfgDictionary<TKey>::GetTalbeMember(KeyArg key) {
    auto it = mCacheMember.find(key);
    if (it != mCacheMember.end()) return it->second.get();
    auto table = GetMemberFromPersistent(key);
    ICfgTable* raw = table.get();
    mCacheMember.emplace(TKey(key), std::move(table));
    return raw;
}

template <typename TKey>
void JsonCfgDictionary<TKey>::luaGetConfigure(const CfgKey& key, ICfgFill& fill) {
    if constexpr (std::is_same_v<TKey, std::string>) {
        const auto* text = std::get_if<std::string_view>(&key);
        if (!text)
            throw Engine::InvalidCastError("The key of the string-keyed configuration " + mDictionaryName +
                                           " must be a string");
        fill.FillTableMember(*text, m_document->Share<ICfgElement>(GetTalbeMember(*text)));
    } else {
        int32_t converted = 0;
        if (const auto* i = std::get_if<int64_t>(&key)) converted = detail::CheckedInt32(*i, "a configuration key");
        else if (const auto* d = std::get_if<double>(&key)) converted = detail::RoundToInt32(*d, "a configuration key");
        else converted = detail::ParseInt32(std::get<std::string_view>(key), "a configuration key");
        fill.FillTableMember(int64_t{converted}, m_document->Share<ICfgElement>(GetTalbeMember(converted)));
    }
}

template <typename TKey>
void JsonCfgDictionary<TKey>::luaDumpConfigure(ICfgFill& fill) {
    if (!mJsonDictionaryData) return;
    std::shared_ptr<void> keep = m_document->owner.lock();
    for (auto field : detail::AsObject(*mJsonDictionaryData)) {
        std::unique_ptr<ICfgTable> fresh = TableOver(field.key, field.value);
        std::shared_ptr<ICfgElement> shared;
        if (fresh) shared = std::shared_ptr<ICfgElement>(fresh.release(), [keep](ICfgElement* p) { delete p; });
        fill.FillTableMember(field.key, std::move(shared));
    }
}

template class JsonCfgDictionary<int32_t>;
template class JsonCfgDictionary<std::string>;

}  // namespace GameFramework::ConfigureSystem
