/*
 * Converts records to JSON text and back, with a JSON tree as the step between. ToJson() builds
 * the tree with ToTree() and dumps it; ReadInto() parses the text and hands the tree to
 * FromTree(), and FromJson() does the same on a newly created record. ReadRecord() and
 * WriteRecord() do the walking, driven by the fields in TypeInfo, so the type passed in must
 * describe the object behind the pointer. The JSON library's parse and dump exceptions are turned
 * into FormatError.
 */
#include "engine/records/record_json.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace Engine {

void RecordPath::Push(std::string_view member) {
    if (m_parts.size() >= kMaxDepth) Fail(fmt::format("records nest deeper than {} levels", kMaxDepth));
    m_parts.emplace_back(member);
}

void RecordPath::Push(std::size_t index) {
    if (m_parts.size() >= kMaxDepth) Fail(fmt::format("records nest deeper than {} levels", kMaxDepth));
    m_parts.emplace_back(index);
}

std::string RecordPath::Text() const {
    std::string out(m_root);
    for (const auto& part : m_parts) {
        if (const auto* member = std::get_if<std::string_view>(&part)) {
            out += '.';
            out += *member;
        } else {
            out += fmt::format("[{}]", std::get<std::size_t>(part));
        }
    }
    return out;
}

void RecordPath::Expected(std::string_view expected, const RecordJson& got) const {
    // The replace handler keeps dump() from throwing over invalid UTF-8 while the error is being
    // built. A text of 41 characters is cut to 37 plus three dots, 40 in all.
    std::string shown = got.dump(-1, ' ', false, RecordJson::error_handler_t::replace);
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    Fail(fmt::format("expected {}, got {}", expected, shown));
}

void RecordPath::Fail(std::string_view reason) const { throw FormatError(fmt::format("{}: {}", Text(), reason)); }

namespace detail {

// Not atomic: if a member fails, those read before it keep their new values.
void ReadRecord(const TypeInfo& type, void* record, const RecordJson& in, RecordPath& path) {
    if (!in.is_object()) path.Expected("an object", in);
    for (auto it = in.begin(); it != in.end(); ++it) {
        const FieldInfo* field = type.FindField(it.key());
        if (!field || !field->record) continue;
        path.Push(field->name);
        field->record->read(record, it.value(), path);
        path.Pop();
    }
}

void WriteRecord(const TypeInfo& type, const void* record, RecordJson& out, RecordPath& path) {
    out = RecordJson::object();
    auto& members = out.get_ref<RecordJson::object_t&>();
    for (const FieldInfo* field : type.AllFields()) {
        if (!field->record) continue;
        path.Push(field->name);
        // Appends without searching for the name, so it relies on the field names being distinct.
        // The reference from back() stays valid, because the field's writer adds only below it.
        members.emplace_back(field->name, RecordJson());
        field->record->write(record, members.back().second, path);
        path.Pop();
    }
}

double JsonNumberOf(double value, const RecordPath& path) {
    // JSON has no NaN or infinity, and dump() would write null for them.
    if (!std::isfinite(value)) path.Fail(fmt::format("{} cannot be written as JSON", value));
    return value;
}

double JsonNumberOf(float value, const RecordPath& path) {
    if (!std::isfinite(value)) path.Fail(fmt::format("{} cannot be written as JSON", value));
    // Widening 0.1f directly gives 0.10000000149011612; going through the text "0.1" gives the
    // double 0.1, which dump() prints as 0.1. The buffer suffices: a sign, nine digits, a point
    // and an exponent such as e-38 make 15 characters.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double shortest = 0;
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

float ReadFloat(const RecordJson& in, const RecordPath& path) {
    if (!in.is_number()) path.Expected("a number", in);
    const double value = in.get<double>();
    // Casting a double beyond the float range is undefined in C++, so 1e39 is refused here.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        path.Fail(fmt::format("{} is out of the range of a float", value));
    return static_cast<float>(value);
}

int64_t ReadInteger(const RecordJson& in, int64_t min, uint64_t max, const RecordPath& path) {
    // The parser stores integers without a minus sign as unsigned. min is not compared, as the
    // codecs pass zero or less. The largest uint64_t is returned as -1, and the codec's cast turns
    // it back.
    if (in.is_number_unsigned()) {
        const uint64_t value = in.get<uint64_t>();
        if (value > max) path.Fail(fmt::format("{} is out of range [{}, {}]", value, min, max));
        return static_cast<int64_t>(value);
    }
    if (!in.is_number_integer()) path.Expected("an integer", in);
    const int64_t value = in.get<int64_t>();
    // The sign is tested before the cast, since -1 as uint64_t would be a huge number and fail the
    // test against max.
    if (value < min || (value >= 0 && static_cast<uint64_t>(value) > max))
        path.Fail(fmt::format("{} is out of range [{}, {}]", value, min, max));
    return value;
}

}  // namespace detail

namespace Records {
namespace {

const TypeInfo& RequireRecord(const TypeInfo& type) {
    if (!type.IsRecord()) throw ArgumentError(type.fullName + " is not a record type");
    return type;
}

RecordJson Parse(const TypeInfo& type, std::string_view json) {
    try {
        return RecordJson::parse(json);
    } catch (const RecordJson::exception& e) {
        throw FormatError(type.name + ": not JSON: " + e.what());
    }
}

}  // namespace

RecordJson ToTree(const TypeInfo& type, const void* record) {
    RequireRecord(type);
    RecordPath path(type.name);
    RecordJson tree;
    detail::WriteRecord(type, record, tree, path);
    return tree;
}

void FromTree(const TypeInfo& type, void* record, const RecordJson& tree) {
    RequireRecord(type);
    RecordPath path(type.name);
    detail::ReadRecord(type, record, tree, path);
}

std::string ToJson(const TypeInfo& type, const void* record, bool prettyPrint) {
    const RecordJson tree = ToTree(type, record);
    try {
        return tree.dump(prettyPrint ? 4 : -1);
    } catch (const RecordJson::exception& e) {
        throw FormatError(type.name + ": a record can only hold UTF-8 text: " + e.what());
    }
}

std::string ToJson(const TypeInfo& type, const std::any& record, bool prettyPrint) {
    const void* address = RequireRecord(type).record->constAddress(record);
    // The address is null when the any is empty or holds a type other than exactly this record.
    if (!address) throw ArgumentError("the value is not a " + type.fullName);
    return ToJson(type, address, prettyPrint);
}

void ReadInto(const TypeInfo& type, void* record, std::string_view json) {
    RequireRecord(type);
    // Parsing ends before the record is touched, so text that is not JSON leaves it unchanged.
    FromTree(type, record, Parse(type, json));
}

std::any FromJson(const TypeInfo& type, std::string_view json) {
    // A new record carries its defaults, which remain for members absent in the JSON.
    std::any record = RequireRecord(type).record->create();
    ReadInto(type, type.record->address(record), json);
    return record;
}

}  // namespace Records
}  // namespace Engine
