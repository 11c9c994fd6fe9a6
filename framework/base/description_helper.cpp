/*
 * Keeps one process-wide table of texts keyed by enumeration type and numeric value; Set and Get
 * both hold its mutex while they touch the map.
 */
#include "framework/base/description_helper.h"

#include <map>
#include <mutex>
#include <utility>

namespace GameFramework::Base {

namespace {
struct Registry {
    std::mutex mutex;  // registration may happen in static initialisers of any thread
    std::map<std::pair<std::type_index, int64_t>, std::string> texts;
};
// Built on first call, so a registration run from another source file's static initialiser still
// finds a constructed table.
Registry& Texts() {
    static Registry registry;
    return registry;
}
}  // namespace

void DescriptionHelper::Set(std::type_index type, int64_t value, std::string description) {
    auto& r = Texts();
    std::lock_guard lock(r.mutex);
    r.texts.insert_or_assign({type, value}, std::move(description));
}

std::optional<std::string> DescriptionHelper::Get(std::type_index type, int64_t value) {
    auto& r = Texts();
    std::lock_guard lock(r.mutex);
    auto it = r.texts.find({type, value});
    if (it == r.texts.end()) return std::nullopt;
    return it->second;
}

}  // namespace GameFramework::Base
