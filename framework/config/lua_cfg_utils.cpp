/*
 * Answers a script's reads and dumps by sending each to the object it names: the manager, or one
 * of three kinds of configuration element told apart by dynamic_cast. A key is adapted on the way,
 * staying as it is for a dictionary, becoming text for the manager or a member table, and an int32
 * for an array. Results go out through the ICfgFill, not as return values.
 */
#include "framework/config/lua_cfg_utils.h"

#include <cmath>
#include <cstdio>

#include "engine/core/errors.h"
#include "framework/config/cfg_convert.h"

namespace GameFramework::ConfigureSystem {
namespace {

[[noreturn]] void Impossible() { throw Engine::InvalidOperationError("Some Impossible Error"); }

int32_t ArrayKey(const CfgKey& key) {
    if (const auto* i = std::get_if<int64_t>(&key)) return detail::CheckedInt32(*i, "an array key");
    if (const auto* d = std::get_if<double>(&key)) return detail::RoundToInt32(*d, "an array key");
    return detail::ParseInt32(std::get<std::string_view>(key), "an array key");
}

}  // namespace

ConfigureManager& LuaCfgUtils::configureRoot() { return ConfigureManager::Instance(); }

std::string LuaCfgUtils::KeyText(const CfgKey& key) {
    if (const auto* text = std::get_if<std::string_view>(&key)) return std::string(*text);
    if (const auto* i = std::get_if<int64_t>(&key)) return std::to_string(*i);
    const double d = std::get<double>(key);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14g", d);
    std::string text = buffer;
    // "%.14g" drops the fraction of a whole double, so 7.0 prints as "7" and gets its ".0" back
    // here, staying distinct from the integer 7. 1e20 prints as "1e+20", which has an e and is
    // left alone.
    if (std::isfinite(d) && text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

void LuaCfgUtils::luaGetConfigure(const CfgTarget& _data, const CfgKey& key, ICfgFill& fill) {
    if (auto* const* manager = std::get_if<ConfigureManager*>(&_data)) {
        if (!*manager) Impossible();
        (*manager)->luaGetConfigure(KeyText(key), fill);
        return;
    }
    const auto* element = std::get_if<std::shared_ptr<ICfgElement>>(&_data);
    if (!element || !*element) Impossible();
    ElementGetConfigure(**element, key, fill);
}

void LuaCfgUtils::luaDumpConfigure(const CfgTarget& _data, ICfgFill& fill) {
    // Tests the type only, so a null manager gets this error as well.
    if (std::holds_alternative<ConfigureManager*>(_data))
        throw Engine::NotSupportedError("ConfigureManager not support Dump!");
    const auto* element = std::get_if<std::shared_ptr<ICfgElement>>(&_data);
    if (!element || !*element) Impossible();
    ElementDumpConfigure(**element, fill);
    // Reached only when the dump did not throw, so a partial one is not marked here.
    fill.MarkDumped();
}

void LuaCfgUtils::ElementGetConfigure(ICfgElement& element, const CfgKey& key, ICfgFill& fill) {
    // The order decides for an element with several of these interfaces: dictionary first, then
    // member table, then array.
    if (auto* dictionary = dynamic_cast<ICfgDictionary*>(&element)) dictionary->luaGetConfigure(key, fill);
    else if (auto* members = dynamic_cast<ICfgMemberTable*>(&element)) members->luaGetConfigure(KeyText(key), fill);
    else if (auto* array = dynamic_cast<ICfgArray*>(&element)) array->luaGetConfigure(ArrayKey(key), fill);
    else Impossible();
}

void LuaCfgUtils::ElementDumpConfigure(ICfgElement& element, ICfgFill& fill) {
    if (auto* dictionary = dynamic_cast<ICfgDictionary*>(&element)) dictionary->luaDumpConfigure(fill);
    else if (auto* members = dynamic_cast<ICfgMemberTable*>(&element)) members->luaDumpConfigure(fill);
    else if (auto* array = dynamic_cast<ICfgArray*>(&element)) array->luaDumpConfigure(fill);
    else Impossible();
}

}  // namespace GameFramework::ConfigureSystem
