#pragma once
// The engine's JSON utility for plain records (record.h): members by name in declaration order,
// compact. Reading takes members in any order, skips unknown ones, keeps the defaults of missing
// ones and refuses a member of the wrong type with a FormatError that names it; a failed read
// changes nothing.
#include <any>
#include <string>
#include <string_view>

#include "engine/records/record.h"

namespace Engine::Records {

// FormatError naming the member for a number JSON cannot hold (NaN, infinity); FormatError for
// text that is not UTF-8.
std::string ToJson(const TypeInfo& type, const void* record, bool prettyPrint = false);
std::string ToJson(const TypeInfo& type, const std::any& record, bool prettyPrint = false);
// Reads into `record` (members present replace, others stay). On failure the record may be
// partly filled: the typed forms below read into a copy.
void ReadInto(const TypeInfo& type, void* record, std::string_view json);
// A new record of a registered record type, for loads by type name.
std::any FromJson(const TypeInfo& type, std::string_view json);

// The tree forms, for documents that hold records among other things.
RecordJson ToTree(const TypeInfo& type, const void* record);
void FromTree(const TypeInfo& type, void* record, const RecordJson& tree);

template <detail::RecordType T>
std::string ToJson(const T& record, bool prettyPrint = false) {
    return ToJson(T::StaticType(), &record, prettyPrint);
}

template <detail::RecordType T>
T FromJson(std::string_view json) {
    T record{};
    ReadInto(T::StaticType(), &record, json);
    return record;
}

// The members present in the text replace those of `record`; all or nothing.
template <detail::RecordType T>
void FromJsonOverwrite(std::string_view json, T& record) {
    T copy = record;
    ReadInto(T::StaticType(), &copy, json);
    record = std::move(copy);
}

}  // namespace Engine::Records
