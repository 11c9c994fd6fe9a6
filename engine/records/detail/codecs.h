/*
 * Turns C++ member types into JSON read and write functions at compile time. RecordCodec is
 * specialised by kind of type, and each specialisation offers kKind, LuaType(), Write() and
 * Read(). RecordBuilder::Field picks the one for a member and wraps it in a RecordFieldCodec;
 * ReadRecord() and WriteRecord() run those wrappers field by field. The codecs for records and
 * vectors call back into these functions or the element's codec, so nested values are handled by
 * recursion. One RecordPath travels by reference through the whole walk, pushed and popped on the
 * way, so an error can name its place.
 */
#pragma once
// The JSON form of each kind of record field. Internal to engine/records: callers use record.h
// and record_json.h.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/type_registry.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Engine {

using RecordJson = nlohmann::ordered_json;

// Where in a record the reader or writer is, for error messages that name the member:
// "MapData.objectDatas[3].gridGroupSaveData.position.x".
class RecordPath {
public:
    // Counts members and list indexes alike: objectDatas[3].position takes three of the 200 parts.
    // Push() throws on one too many, which bounds how deep the readers and writers recurse.
    static constexpr std::size_t kMaxDepth = 200;

    explicit RecordPath(std::string_view root) : m_root(root) {}
    void Push(std::string_view member);
    void Push(std::size_t index);
    // Belongs to exactly one earlier Push(). An exception skips it, so a path is not to be reused
    // once a read or write has failed.
    void Pop() noexcept { m_parts.pop_back(); }
    std::string Text() const;
    // FormatError "<path>: expected <expected>, got <what the JSON holds>".
    [[noreturn]] void Expected(std::string_view expected, const RecordJson& got) const;
    [[noreturn]] void Fail(std::string_view reason) const;

private:
    // A view, like the member names in m_parts: the texts must outlive the path, as names held in
    // a TypeInfo and string literals do.
    std::string_view m_root;
    std::vector<std::variant<std::string_view, std::size_t>> m_parts;
};

// The functions for one field, with the record's type erased. RecordBuilder casts the pointer back
// without a check, so record must point to an object of the type that the field was described for.
struct RecordFieldCodec {
    std::function<void(const void* record, RecordJson& out, RecordPath& path)> write;
    std::function<void(void* record, const RecordJson& in, RecordPath& path)> read;
};

namespace detail {

// Members present in `in` are read into the record, others keep their values; unknown members
// are skipped.
void ReadRecord(const TypeInfo& type, void* record, const RecordJson& in, RecordPath& path);
void WriteRecord(const TypeInfo& type, const void* record, RecordJson& out, RecordPath& path);
// A float as JSON writes its shortest decimal form (0.1f as 0.1), which reads back as the same float.
double JsonNumberOf(float value, const RecordPath& path);
double JsonNumberOf(double value, const RecordPath& path);
float ReadFloat(const RecordJson& in, const RecordPath& path);
int64_t ReadInteger(const RecordJson& in, int64_t min, uint64_t max, const RecordPath& path);

// Matches types whose StaticType() returns a TypeInfo, as VELMORA_RECORD_TYPE declares it.
// Components are kept out, since they describe their fields through another macro.
template <typename M>
concept RecordType = requires {
    { M::StaticType() } -> std::same_as<const TypeInfo&>;
} && !std::is_base_of_v<Component, M>;

// Left undefined, so that a member of an unsupported type fails to compile in
// RecordBuilder::Field. The second parameter gives the specialisations for whole families of types
// a place for enable_if.
template <typename M, typename = void>
struct RecordCodec;

template <>
struct RecordCodec<bool> {
    static constexpr ValueKind kKind = ValueKind::Bool;
    static std::string LuaType() { return "boolean"; }
    static void Write(bool v, RecordJson& out, RecordPath&) { out = v; }
    static void Read(const RecordJson& in, bool& v, RecordPath& path) {
        if (!in.is_boolean()) path.Expected("true or false", in);
        v = in.get<bool>();
    }
};

// Integers, and enums through their underlying type. Number takes ::type only after the choice,
// since underlying_type has none to offer for a plain integer. An enum is checked against the
// range of its underlying type, not against its named constants.
template <typename M>
struct RecordCodec<M, std::enable_if_t<(std::is_integral_v<M> && !std::is_same_v<M, bool>) || std::is_enum_v<M>>> {
    using Number = typename std::conditional_t<std::is_enum_v<M>, std::underlying_type<M>, std::type_identity<M>>::type;
    static constexpr ValueKind kKind = ValueKind::Int;
    static std::string LuaType() { return "integer"; }
    static void Write(M v, RecordJson& out, RecordPath&) {
        if constexpr (std::is_unsigned_v<Number>) out = static_cast<uint64_t>(v);
        else out = static_cast<int64_t>(v);
    }
    static void Read(const RecordJson& in, M& v, RecordPath& path) {
        // The limits are those of Number: a uint8_t takes 0 to 255, and 256 is an error instead of
        // wrapping to 0.
        v = static_cast<M>(ReadInteger(in, static_cast<int64_t>(std::numeric_limits<Number>::min()),
                                       static_cast<uint64_t>(std::numeric_limits<Number>::max()), path));
    }
};

template <typename M>
struct RecordCodec<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static constexpr ValueKind kKind = ValueKind::Float;
    static std::string LuaType() { return "number"; }
    static void Write(M v, RecordJson& out, RecordPath& path) { out = JsonNumberOf(v, path); }
    static void Read(const RecordJson& in, M& v, RecordPath& path) {
        // JSON numbers are read as double, so only the narrower float needs the range check in
        // ReadFloat().
        if constexpr (std::is_same_v<M, float>) {
            v = ReadFloat(in, path);
        } else {
            if (!in.is_number()) path.Expected("a number", in);
            v = in.get<double>();
        }
    }
};

template <>
struct RecordCodec<std::string> {
    static constexpr ValueKind kKind = ValueKind::String;
    static std::string LuaType() { return "string"; }
    // The bytes go in unchecked; text that is not UTF-8 fails later, when Records::ToJson() dumps
    // the tree.
    static void Write(const std::string& v, RecordJson& out, RecordPath&) { out = v; }
    // null is the empty text.
    static void Read(const RecordJson& in, std::string& v, RecordPath& path) {
        if (in.is_null()) v.clear();
        else if (in.is_string()) v = in.get_ref<const std::string&>();
        else path.Expected("a string", in);
    }
};

// Vectors, rotations and colours: objects with one member per component, in this order.
template <typename V, typename C, std::size_t N>
struct ComponentsCodec {
    struct Member {
        const char* name;
        C V::*field;
    };
    using Members = std::array<Member, N>;
    static void Write(const V& v, const Members& members, RecordJson& out, RecordPath& path) {
        out = RecordJson::object();
        for (const Member& m : members) {
            // Integer components cannot fail, so only the float branch, where NaN or infinity is
            // refused, needs the component's name on the path.
            if constexpr (std::is_integral_v<C>) {
                out[m.name] = static_cast<int64_t>(v.*m.field);
            } else {
                path.Push(std::string_view(m.name));
                out[m.name] = JsonNumberOf(v.*m.field, path);
                path.Pop();
            }
        }
    }
    // Goes by the members in the JSON: absent components keep their value and unknown ones are
    // skipped, so {"x": 1} read into (5, 6, 7) gives (1, 6, 7). Unlike for strings, lists and
    // records, null is an error.
    static void Read(const RecordJson& in, V& v, const Members& members, RecordPath& path) {
        if (!in.is_object()) path.Expected("an object", in);
        for (auto it = in.begin(); it != in.end(); ++it)
            for (const Member& m : members) {
                if (it.key() != m.name) continue;
                path.Push(std::string_view(m.name));
                if constexpr (std::is_integral_v<C>)
                    v.*m.field = static_cast<C>(ReadInteger(it.value(), std::numeric_limits<C>::min(),
                                                            std::numeric_limits<C>::max(), path));
                else
                    v.*m.field = ReadFloat(it.value(), path);
                path.Pop();
            }
    }
};

// Writes the specialisation for one component type. N must equal the number of listed pairs: with
// fewer, the array would end in members with null names. The pairs come last because their commas
// would split an ordinary macro argument.
#define VELMORA_RECORD_COMPONENTS(V, C, N, KIND, LUA, ...)                                            \
    template <>                                                                                       \
    struct RecordCodec<V> {                                                                           \
        using Codec = ComponentsCodec<V, C, N>;                                                       \
        static constexpr ValueKind kKind = KIND;                                                      \
        static constexpr typename Codec::Members kMembers{{__VA_ARGS__}};                             \
        static std::string LuaType() { return LUA; }                                                  \
        static void Write(const V& v, RecordJson& out, RecordPath& p) { Codec::Write(v, kMembers, out, p); } \
        static void Read(const RecordJson& in, V& v, RecordPath& p) { Codec::Read(in, v, kMembers, p); }     \
    };
VELMORA_RECORD_COMPONENTS(Vector2, float, 2, ValueKind::Vector2, "CS.Engine.Vector2", {"x", &Vector2::x}, {"y", &Vector2::y})
VELMORA_RECORD_COMPONENTS(Vector3, float, 3, ValueKind::Vector3, "CS.Engine.Vector3", {"x", &Vector3::x}, {"y", &Vector3::y},
                          {"z", &Vector3::z})
VELMORA_RECORD_COMPONENTS(Vector4, float, 4, ValueKind::Vector4, "CS.Engine.Vector4", {"x", &Vector4::x}, {"y", &Vector4::y},
                          {"z", &Vector4::z}, {"w", &Vector4::w})
VELMORA_RECORD_COMPONENTS(Quaternion, float, 4, ValueKind::Quaternion, "CS.Engine.Quaternion", {"x", &Quaternion::x},
                          {"y", &Quaternion::y}, {"z", &Quaternion::z}, {"w", &Quaternion::w})
VELMORA_RECORD_COMPONENTS(Color, float, 4, ValueKind::Color, "CS.Engine.Color", {"r", &Color::r}, {"g", &Color::g},
                          {"b", &Color::b}, {"a", &Color::a})
// Integer vectors keep integer members.
VELMORA_RECORD_COMPONENTS(Vector2Int, int32_t, 2, ValueKind::Vector2, "CS.Engine.Vector2Int", {"x", &Vector2Int::x},
                          {"y", &Vector2Int::y})
VELMORA_RECORD_COMPONENTS(Vector3Int, int32_t, 3, ValueKind::Vector3, "CS.Engine.Vector3Int", {"x", &Vector3Int::x},
                          {"y", &Vector3Int::y}, {"z", &Vector3Int::z})
#undef VELMORA_RECORD_COMPONENTS

template <RecordType M>
struct RecordCodec<M> {
    static constexpr ValueKind kKind = ValueKind::Object;
    // Field() asks for this name while it describes the outer record, so the StaticType() call
    // registers the nested type first if that has not happened yet.
    static std::string LuaType() { return "CS." + M::StaticType().fullName; }
    static void Write(const M& v, RecordJson& out, RecordPath& path) { WriteRecord(M::StaticType(), &v, out, path); }
    // null is a record with its defaults.
    static void Read(const RecordJson& in, M& v, RecordPath& path) {
        // Assigning a new M resets the members, unlike an empty object, which leaves them as they
        // were.
        if (in.is_null()) v = M{};
        else ReadRecord(M::StaticType(), &v, in, path);
    }
};

template <typename E>
struct RecordCodec<std::vector<E>> {
    static constexpr ValueKind kKind = ValueKind::List;
    static std::string LuaType() { return RecordCodec<E>::LuaType() + "[]"; }
    static void Write(const std::vector<E>& v, RecordJson& out, RecordPath& path) {
        out = RecordJson::array();
        auto& items = out.get_ref<RecordJson::array_t&>();
        items.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            path.Push(i);
            if constexpr (std::is_same_v<E, bool>) RecordCodec<E>::Write(static_cast<bool>(v[i]), items[i], path);
            else RecordCodec<E>::Write(v[i], items[i], path);
            path.Pop();
        }
    }
    // null is the empty list.
    static void Read(const RecordJson& in, std::vector<E>& v, RecordPath& path) {
        if (in.is_null()) {
            v.clear();
            return;
        }
        if (!in.is_array()) path.Expected("an array", in);
        // Elements are collected aside: if one fails, v still holds its old list.
        std::vector<E> items;
        items.reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            path.Push(i);
            // Each element starts from its defaults, not from the old element at that index, so a
            // member absent in the JSON does not carry over an earlier value.
            E item{};
            if constexpr (std::is_same_v<E, bool>) {
                bool b = false;
                RecordCodec<bool>::Read(in[i], b, path);
                item = b;
            } else {
                RecordCodec<E>::Read(in[i], item, path);
            }
            items.push_back(std::move(item));
            path.Pop();
        }
        v = std::move(items);
    }
};

}  // namespace detail
}  // namespace Engine
