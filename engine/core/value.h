/*
 * Holds one of twelve alternatives in a variant whose index doubles as the kind, so no separate
 * tag can fall out of step. Constructors settle which alternative an argument lands in; readers
 * either demand the exact type or convert between numeric kinds.
 */
#pragma once
// A serialized field value: what templates, clones, JSON records and the Lua binding exchange.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Engine {

// The order must match Storage's alternatives, because Kind() casts the variant index: a double
// sits at index 3, which is Float.
enum class ValueKind { Null, Bool, Int, Float, String, Vector2, Vector3, Vector4, Quaternion, Color, Object, List };

struct Value;
using ValueList = std::vector<Value>;

struct Value {
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Vector2, Vector3, Vector4,
                                 Quaternion, Color, Ref<Object>, ValueList>;
    Storage data;

    Value() = default;
    // Excluding Value itself leaves copying and moving to the implicit constructors.
    template <typename T, typename = std::enable_if_t<std::is_constructible_v<Storage, T&&> &&
                                                      !std::is_same_v<std::decay_t<T>, Value>>>
    Value(T&& v) : data(std::forward<T>(v)) {}
    Value(int v) : data(int64_t{v}) {}
    // Widening to int64_t keeps large values positive: 4294967295 does not wrap to -1.
    Value(uint32_t v) : data(int64_t{v}) {}
    Value(float v) : data(double{v}) {}
    Value(const char* v) : data(std::string(v)) {}

    ValueKind Kind() const noexcept { return static_cast<ValueKind>(data.index()); }
    bool IsNull() const noexcept { return data.index() == 0; }
    template <typename T> bool Is() const noexcept { return std::holds_alternative<T>(data); }
    // Converts nothing: As<double>() on a stored int throws std::bad_variant_access, where
    // AsNumber() would succeed.
    template <typename T> const T& As() const { return std::get<T>(data); }

    // Numeric reads accept either number kind.
    double AsNumber() const;
    int64_t AsInteger() const;
};

const char* ValueKindName(ValueKind kind) noexcept;

}  // namespace Engine
