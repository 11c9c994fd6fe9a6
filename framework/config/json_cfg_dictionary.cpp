/*
 * Serves the records of one configuration out of its JSON tree. A lookup builds a name index on
 * first use, then creates the record's table in the dictionary's own arena and keeps it for later
 * lookups. A dump goes past that cache and gives each record an arena of its own, so a script can
 * let go of records one by one. Integer keys are matched through their decimal text, since JSON
 * property names are strings.
 */
#include "framework/config/json_cfg_dictionary.h"

#include <charconv>

#include "engine/core/errors.h"
#include "framework/config/cfg_convert.h"

namespace GameFramework::ConfigureSystem {

using simdjson::dom::element;
using simdjson::dom::element_type;

namespace {
// A record handed out by a dump: its own arena, alive while the script holds it.
struct FreshRecord {
    detail::CfgContext context{1024};
    // The record's table reads the dictionary's JSON tree, so the dictionary has to live as long
    // as the record. The type is erased because one struct serves both key kinds.
    std::shared_ptr<void> dictionary;
};
}  // namespace

template <typename TKey>
JsonCfgDictionary<TKey>::JsonCfgDictionary(std::string name, std::unique_ptr<simdjson::dom::document> document,
                                           std::optional<element> data, std::shared_ptr<const DictionaryCfgMeta> meta)
    : mDictionaryName(std::move(name)), mMeta(std::move(meta)), m_document(std::move(document)),
      mJsonDictionaryData(data) {}

template <typename TKey>
std::shared_ptr<JsonCfgDictionary<TKey>> JsonCfgDictionary<TKey>::Create(
    std::string name, std::unique_ptr<simdjson::dom::document> document, std::optional<element> data,
    std::shared_ptr<const DictionaryCfgMeta> meta) {
    auto dictionary = std::make_shared<JsonCfgDictionary>(std::move(name), std::move(document), data, std::move(meta));
    // Can be set only once a shared_ptr exists, hence Create instead of the bare constructor. The
    // link is weak, so the dictionary doesn't keep itself alive.
    dictionary->m_context.owner = dictionary;
    return dictionary;
}

template <typename TKey>
int32_t JsonCfgDictionary<TKey>::Count() const {
    if (!mJsonDictionaryData) return 0;
    // Counts properties as written, so null records are included.
    return static_cast<int32_t>(detail::AsObject(*mJsonDictionaryData).size());
}

template <typename TKey>
ICfgTable* JsonCfgDictionary<TKey>::TableOver(detail::CfgContext* context, std::string_view propertyName,
                                              element record) {
    if (record.type() == element_type::NULL_VALUE) return nullptr;
    if (record.type() != element_type::OBJECT)
        throw Engine::InvalidCastError("Record \"" + std::string(propertyName) + "\" of configuration " +
                                       mDictionaryName + " is not an object");
    return context->arena.New<JsonCfgTable>(context, record, mMeta->mMemberTalbeMeta.get());
}

template <typename TKey>
void JsonCfgDictionary<TKey>::BuildIndex() {
    // Set even when there is no data, so an empty configuration isn't examined again at each
    // lookup.
    m_indexed = true;
    if (!mJsonDictionaryData) return;
    auto object = detail::AsObject(*mJsonDictionaryData);
    m_records.reserve(object.size());
    m_recordIndex.Reserve(object.size());
    // The index stores positions, not names; this callback lets it compare a candidate with the
    // name at that position.
    auto nameAt = [this](uint32_t i) { return m_records[i].name; };
    for (auto field : object) {
        if (m_recordIndex.Find(field.key, nameAt) >= 0) continue;  // the first of duplicate names wins
        // The size before push_back is the position the record is about to take: the third
        // distinct name gets 2. The two lines must keep this order.
        m_recordIndex.Insert(static_cast<uint32_t>(m_records.size()), field.key);
        m_records.push_back({field.key, field.value});
    }
}

template <typename TKey>
ICfgTable* JsonCfgDictionary<TKey>::GetTalbeMember(KeyArg key) {
    if (!m_indexed) BuildIndex();
    std::string_view name;
    char digits[16];
    if constexpr (std::is_same_v<TKey, std::string>) {
        name = key;
    } else {
        // Key 1001 looks for "1001", so a property written "007" is not found by 7. The longest
        // int32_t, "-2147483648", has 11 characters and fits, which is why ec isn't checked.
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, key);
        name = std::string_view(digits, static_cast<std::size_t>(end - digits));
    }
    const int index = m_recordIndex.Find(name, [this](uint32_t i) { return m_records[i].name; });
    if (index < 0) return nullptr;
    Record& record = m_records[static_cast<std::size_t>(index)];
    // `looked` is separate from `cached` because a null record is a valid result that is cached as
    // a null pointer. If TableOver throws, the flag stays false and the next lookup throws again.
    if (!record.looked) {
        record.cached = TableOver(&m_context, name, record.value);
        record.looked = true;
    }
    return record.cached;
}

template <typename TKey>
void JsonCfgDictionary<TKey>::luaGetConfigure(const CfgKey& key, ICfgFill& fill) {
    // A string-keyed configuration takes text only, so the number 5 is an error and not "5". An
    // integer-keyed one takes integers, doubles and numeric text and fills under the converted
    // integer. The fill function is called for a missing record too, unlike an array key past the
    // end.
    if constexpr (std::is_same_v<TKey, std::string>) {
        const auto* text = std::get_if<std::string_view>(&key);
        if (!text)
            throw Engine::InvalidCastError("The key of the string-keyed configuration " + mDictionaryName +
                                           " must be a string");
        fill.FillTableMember(*text, m_context.Share<ICfgElement>(GetTalbeMember(*text)));
    } else {
        int32_t converted = 0;
        if (const auto* i = std::get_if<int64_t>(&key)) converted = detail::CheckedInt32(*i, "a configuration key");
        else if (const auto* d = std::get_if<double>(&key)) converted = detail::RoundToInt32(*d, "a configuration key");
        else converted = detail::ParseInt32(std::get<std::string_view>(key), "a configuration key");
        fill.FillTableMember(int64_t{converted}, m_context.Share<ICfgElement>(GetTalbeMember(converted)));
    }
}

template <typename TKey>
void JsonCfgDictionary<TKey>::luaDumpConfigure(ICfgFill& fill) {
    if (!mJsonDictionaryData) return;
    for (auto field : detail::AsObject(*mJsonDictionaryData)) {
        auto fresh = std::make_shared<FreshRecord>();
        // Takes a strong reference from the weak owner; without it the tree could go while a
        // script still holds the record.
        fresh->dictionary = m_context.owner.lock();
        // A weak link to the record itself, so elements reached through it share this record's
        // lifetime without forming a cycle.
        fresh->context.owner = fresh;
        ICfgTable* table = TableOver(&fresh->context, field.key, field.value);
        // The aliasing constructor points at the table but owns the FreshRecord, so the arena goes
        // with the last handle. Keys go out as property text, for integer-keyed configurations
        // too. For a null record `fresh` is dropped at the end of the pass.
        fill.FillTableMember(field.key, table ? std::shared_ptr<ICfgElement>(fresh, table) : nullptr);
    }
}

template class JsonCfgDictionary<int32_t>;
template class JsonCfgDictionary<std::string>;

}  // namespace GameFramework::ConfigureSystem
