/*
 * Loads configurations from JSON text and caches them by name. A request looks in the cache first;
 * on a miss the text comes from Reload's stored copy or else from the asset source, is parsed into
 * a document tree, and becomes a dictionary keyed by string or integer according to its "_meta".
 * The dictionary owns the tree it reads. Init empties the cache and keeps a few unshared trees for
 * the loads that follow.
 */
#include "framework/config/configure_manager.h"

#include <nlohmann/json.hpp>

#include "framework/config/json_cfg_dictionary.h"
#include "framework/config/json_table_cfg_meta_helper.h"

namespace GameFramework::ConfigureSystem {
namespace {

// A function-local static is built on first use, so a source can be set before any manager exists
// and whatever the order of static initialization.
ConfigureManager::TextAssetSource& Source() {
    static ConfigureManager::TextAssetSource source;
    return source;
}

// simdjson reports what went wrong but not where; a second reader finds the byte offset for the
// message (failure path only).
std::string WhereParseFails(std::string_view text) {
    try {
        auto parsed = nlohmann::json::parse(text);
        (void)parsed;
    } catch (const nlohmann::json::parse_error& e) {
        return "at byte " + std::to_string(e.byte);
    } catch (const nlohmann::json::exception& e) {  // a number out of range, for one
        return e.what();
    }
    // Reached when this reader accepts the text, for example "[1]", which is valid JSON but not
    // the object the loader wants.
    return "at byte 0";
}

}  // namespace

void ConfigureManager::SetTextAssetSource(TextAssetSource source) { Source() = std::move(source); }

void ConfigureManager::Init() {
    constexpr std::size_t kMaxSpare = 4;
    // Spares the last round left unused are freed first, so the limit applies to this round's
    // trees alone.
    m_spareDocuments.clear();
    for (auto& [name, dictionary] : m_allCfgDictionary) {
        auto* owner = dynamic_cast<detail::CfgDocumentOwner*>(dictionary.get());
        // A count of 1 means only the cache holds the dictionary. If a script still holds it, or a
        // dumped record that keeps it alive, its elements read the tree and it must stay. A
        // dictionary is unusable once its document is released, which is why the cache is cleared
        // straight after the loop.
        if (owner && dictionary.use_count() == 1 && m_spareDocuments.size() < kMaxSpare)
            if (auto document = owner->ReleaseDocument()) m_spareDocuments.push_back(std::move(document));
    }
    m_allCfgDictionary.clear();
}

std::shared_ptr<ICfgDictionary> ConfigureManager::getConfigure(const std::string& key) {
    auto it = m_allCfgDictionary.find(key);
    if (it != m_allCfgDictionary.end()) return it->second;
    auto dictionary = LoadJsonCfgDictionary(key, kBundleName);
    m_allCfgDictionary.emplace(key, dictionary);
    return dictionary;
}

void ConfigureManager::luaGetConfigure(const std::string& key, ICfgFill& fill) {
    // The key is a view of the caller's string, valid for this call only.
    fill.FillTableMember(std::string_view(key), getConfigure(key));
}

void ConfigureManager::Reload(const std::string& key, std::string text) {
    // The stored text outranks the asset source on later loads, also after Init, until another
    // Reload replaces it. Code that holds the old dictionary keeps it unchanged.
    m_reloadedTexts[key] = std::move(text);
    if (auto cached = m_allCfgDictionary.find(key); cached != m_allCfgDictionary.end()) m_allCfgDictionary.erase(cached);
}

std::shared_ptr<ICfgDictionary> ConfigureManager::LoadJsonCfgDictionary(const std::string& AssetName,
                                                                        const std::string& AssetBundleName) {
    std::unique_ptr<simdjson::dom::document> document;
    if (!m_spareDocuments.empty()) {
        document = std::move(m_spareDocuments.back());
        m_spareDocuments.pop_back();
    } else {
        document = std::make_unique<simdjson::dom::document>();
    }
    simdjson::dom::element root;
    std::string parseMessage;
    // Failures are recorded in parseMessage and thrown after the source has returned, not through
    // its callback. WhereParseFails has to run inside, because the bytes are valid only during the
    // callback; the parsed tree keeps its own copy of the strings.
    auto parse = [&](std::string_view text) {
        // The parser copies into its own padded buffer, reused from one load to the next.
        auto error = m_parser.parse_into_document(*document, reinterpret_cast<const uint8_t*>(text.data()),
                                                  text.size(), true).get(root);
        if (error) parseMessage = simdjson::error_message(error);
        else if (root.type() != simdjson::dom::element_type::OBJECT) parseMessage = "the text is not a JSON object";
        if (!parseMessage.empty()) parseMessage += ", Track " + WhereParseFails(text);
    };
    if (auto reloaded = m_reloadedTexts.find(AssetName); reloaded != m_reloadedTexts.end())
        parse(reloaded->second);
    else if (!Source() || !Source()(AssetName, AssetBundleName, parse))
        throw Engine::NullReferenceError("LoadJsonCfgDictionary " + AssetName);
    // For a text "[1]" named Item the message reads "Error Configure : Item in GameConfigure , Msg
    // : the text is not a JSON object, Track at byte 0".
    if (!parseMessage.empty())
        throw Engine::FormatError("Error Configure : " + AssetName + " in " + AssetBundleName + " , Msg : " +
                                  parseMessage);

    auto object = detail::AsObject(root);
    simdjson::dom::element meta;
    if (object.at_key("_meta").get(meta) != simdjson::SUCCESS)
        throw Engine::FormatError("Configuration " + AssetName + " has no \"_meta\"");
    auto dictionaryMeta = JsonTableCfgMetaHelper::GetDictionaryMetaFromJson(meta);

    // Stays empty when "_data" is absent or null, which gives a dictionary without records; any
    // other non-object is an error.
    std::optional<simdjson::dom::element> data;
    simdjson::dom::element dataValue;
    if (object.at_key("_data").get(dataValue) == simdjson::SUCCESS &&
        dataValue.type() != simdjson::dom::element_type::NULL_VALUE) {
        if (dataValue.type() != simdjson::dom::element_type::OBJECT)
            throw Engine::FormatError("The \"_data\" of configuration " + AssetName + " is not a JSON object");
        data = dataValue;
    }
    // Every key type other than string is served by the int32_t dictionary. Moving the unique_ptr
    // leaves the document at its address, so `data` still points into a live tree.
    if (dictionaryMeta->mKeyType == CfgType_String)
        return JsonCfgDictionary<std::string>::Create(AssetName, std::move(document), data, std::move(dictionaryMeta));
    return JsonCfgDictionary<int32_t>::Create(AssetName, std::move(document), data, std::move(dictionaryMeta));
}

}  // namespace GameFramework::ConfigureSystem
