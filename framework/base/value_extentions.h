#pragma once
// One-line conversions on colours, optional booleans, values and types.
#include <optional>
#include <type_traits>

#include "engine/math/color.h"
#include "framework/base/nullable.h"

namespace GameFramework::Base {

namespace ColorExtention {
constexpr Engine::Color Grey(float value) { return {value, value, value, 1.0f}; }
constexpr Engine::Color WithAlpha(Engine::Color color, float alpha) { return color.WithAlpha(alpha); }
}  // namespace ColorExtention

namespace NullableBoolExtention {
constexpr bool HasValueTrue(std::optional<bool> org) { return org.has_value() && *org; }
constexpr bool HasValueFalse(std::optional<bool> org) { return org.has_value() && !*org; }
}  // namespace NullableBoolExtention

// Value versus reference: pointers, smart pointers and engine handles refer to an object;
// anything else is held by value. A null reference is neither a value nor a live object.
namespace ObjectExtention {
template <typename T>
bool IsValueType(const T& obj) {
    (void)obj;
    return !detail::PointerLike<T> && !std::is_null_pointer_v<T>;
}
template <typename T>
bool IsReferenceType(const T& obj) {
    return !IsValueType(obj);
}
}  // namespace ObjectExtention

namespace TypeExtention {
// Values of From can be used as Interface.
template <typename From, typename Interface>
constexpr bool IsImplementInterface() {
    return std::is_same_v<From, Interface> || std::is_base_of_v<Interface, From>;
}
}  // namespace TypeExtention

}  // namespace GameFramework::Base
