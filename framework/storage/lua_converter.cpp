/*
 * Turns a tree of SaveTable values into JSON text and back. Writing runs through Encoder, which
 * walks the tree recursively into an ordered JSON document, and Dump, which makes the text.
 * Reading parses the whole text first; Decode and FillSequence then call each other to build the
 * tables. Dump and Read translate the JSON library's exceptions into Engine::FormatError, so
 * callers need not know that library.
 */
#include "framework/storage/lua_converter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"

namespace GameFramework::StoreableSystem {
namespace {

using Json = nlohmann::ordered_json;

class Encoder {
public:
    Json Encode(const SaveValue& value) {
        return std::visit(
            [this](const auto& v) -> Json {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) return nullptr;
                else if constexpr (std::is_same_v<V, double>) {
                    if (!std::isfinite(v)) throw Engine::FormatError("A save file cannot hold the number " + std::to_string(v));
                    return v;
                } else if constexpr (std::is_same_v<V, std::shared_ptr<SaveTable>>) {
                    if (!v) return nullptr;
                    return EncodeTable(*v);
                } else return v;
            },
            value.data);
    }

    Json EncodeTable(const SaveTable& table) {
        // m_open holds the tables being encoded around this one, since each is removed again on
        // leaving. A table reached through two separate members is therefore written twice, and
        // only one that lies inside itself is refused.
        if (!m_open.insert(&table).second) throw Engine::FormatError("A saved table cannot contain itself");
        Json object = Json::object();
        const int64_t length = table.Length();
        if (length > 0) {
            Json array = Json::array();
            // Get gives nil for an unset key, so a hole becomes null and later values keep their
            // positions: {1, nil, 3} is written as [1,null,3].
            for (int64_t i = 1; i <= length; ++i) array.push_back(Encode(table.Get(SaveKey(i))));
            object[LuaConverter::_arrayTitle] = std::move(array);
        }
        Json hashmap = Json::object();
        // Appending to the underlying container skips the lookup by name that operator[] would do,
        // so an equal name does not overwrite an earlier member.
        auto& members = hashmap.get_ref<Json::object_t&>();
        for (const auto& [key, value] : table.Entries()) {
            if (const auto* text = std::get_if<std::string>(&key)) {
                // An integer key and a string key with the same spelling both stay in the file.
                members.emplace_back(*text, Encode(value));
            } else {
                const int64_t index = std::get<int64_t>(key);
                // These are in the array already. With length 2, keys 1 and 2 are skipped here,
                // while 0, -1 and 10 are written as members.
                if (index >= 1 && index <= length) continue;
                members.emplace_back(std::to_string(index), Encode(value));
            }
        }
        object[LuaConverter::_hashMapTitle] = std::move(hashmap);
        m_open.erase(&table);
        return object;
    }

private:
    std::unordered_set<const SaveTable*> m_open;
};

std::string Dump(const Json& json) {
    try {
        // Strings are checked for UTF-8 only here, when dump throws type_error on an invalid byte
        // in a name or a value.
        return json.dump();
    } catch (const Json::type_error& e) {
        throw Engine::FormatError(std::string("A save file can only hold UTF-8 text: ") + e.what());
    }
}

// "_hashmap" member names that spell a 64-bit integer (optional sign) are integer keys.
std::optional<int64_t> IntegerName(const std::string& name) {
    std::string_view digits = name;
    const bool plus = !digits.empty() && digits.front() == '+';
    // from_chars accepts a leading minus but no plus, so the plus is removed by hand: "+5" gives
    // 5, and "+-5" is refused below.
    if (plus) digits.remove_prefix(1);
    if (digits.empty() || (plus && digits.front() == '-')) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole name must be used up and fit: "12a" and "9223372036854775808" both remain string
    // keys.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

SaveValue Decode(const Json& json);

// Nulls are holes: the keys stay unset, the length counts them.
void FillSequence(SaveTable& table, const Json& array) {
    // The index advances on null too, so [1,null,3] sets keys 1 and 3, and the length of 3 is
    // recorded separately.
    int64_t i = 1;
    for (const Json& element : array) table.Set(SaveKey(i++), Decode(element));
    table.SetLength(static_cast<int64_t>(array.size()));
}

SaveValue Decode(const Json& json) {
    switch (json.type()) {
    case Json::value_t::object: {
        auto table = SaveTable::New();
        for (const auto& [name, value] : json.items()) {
            // The two reserved names count only with the expected JSON type; otherwise the member
            // is stored as an ordinary string key.
            if (name == LuaConverter::_arrayTitle && value.is_array()) {
                FillSequence(*table, value);
            } else if (name == LuaConverter::_hashMapTitle && value.is_object()) {
                for (const auto& [memberName, memberValue] : value.items()) {
                    if (auto index = IntegerName(memberName)) table->Set(SaveKey(*index), Decode(memberValue));
                    else table->Set(SaveKey(memberName), Decode(memberValue));
                }
            } else {
                // Names outside "_hashmap" are not tested for integers, so a plain {"5": true}
                // keeps the string key "5".
                table->Set(SaveKey(name), Decode(value));
            }
        }
        return table;
    }
    case Json::value_t::array: {  // outside "_array": read as a sequence
        auto table = SaveTable::New();
        FillSequence(*table, json);
        return table;
    }
    case Json::value_t::boolean: return json.get<bool>();
    case Json::value_t::number_integer: return json.get<int64_t>();
    case Json::value_t::number_unsigned: {
        // The parser reports integers without a minus sign as unsigned, so a plain 5 arrives here
        // too. Values above the int64_t maximum become a double, which may round them.
        const uint64_t u = json.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
        return static_cast<double>(u);
    }
    case Json::value_t::number_float: return json.get<double>();
    case Json::value_t::string: return json.get<std::string>();
    // JSON null ends up here and becomes nil, which Set treats as an absent key.
    default: return SaveValue();
    }
}

}  // namespace

// A new Encoder for each call starts with an empty m_open, even after an earlier call threw
// halfway through.
std::string LuaConverter::Write(const SaveTable& table) { return Dump(Encoder().EncodeTable(table)); }

std::string LuaConverter::WriteValue(const SaveValue& value) { return Dump(Encoder().Encode(value)); }

SaveValue LuaConverter::Read(std::string_view text) {
    Json json;
    try {
        // The depth is checked during parsing, so input that nests too deep is refused before
        // Decode recurses into it. A nested saved table takes two levels, its object and its
        // "_array" or "_hashmap", so 200 levels allow about 100 tables.
        json = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth)
                throw Engine::FormatError("nests deeper than " + std::to_string(kMaxDepth) + " levels");
            return true;
        });
    } catch (const Json::exception& e) {
        throw Engine::FormatError(std::string("not valid JSON: ") + e.what());
    }
    return Decode(json);
}

}  // namespace GameFramework::StoreableSystem
