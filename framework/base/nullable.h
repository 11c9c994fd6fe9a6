#pragma once
// What "null" means for the base library's containers and values: a container may be passed
// as itself, as a (possibly null) pointer, as a smart pointer or as a std::optional; the
// null-tolerant operations treat the absent forms as empty.
#include <memory>
#include <optional>
#include <type_traits>

namespace GameFramework::Base::detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <typename T>
concept PointerLike = std::is_pointer_v<T> || IsOptional<T>::value || requires(const T& p) {
    p.get();
    *p;
    static_cast<bool>(p);
};

// Pointer to the container behind any accepted form, nullptr when it is absent.
template <typename L>
auto Deref(L&& l) {
    using Raw = std::remove_cvref_t<L>;
    if constexpr (std::is_pointer_v<Raw>) {
        return l;
    } else if constexpr (IsOptional<Raw>::value) {
        return l.has_value() ? &*l : nullptr;
    } else if constexpr (PointerLike<Raw>) {
        return l ? &*l : nullptr;
    } else {
        return &l;
    }
}

template <typename L>
using Target = std::remove_pointer_t<decltype(Deref(std::declval<L&>()))>;

// Whether a value counts as null: null pointers, empty optionals and smart pointers, and
// engine handles whose object is gone. Plain values are never null.
template <typename T>
bool IsNullValue(const T& v) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return v == nullptr;
    } else if constexpr (std::is_class_v<T> && std::is_constructible_v<bool, const T&>) {
        return !static_cast<bool>(v);
    } else {
        return false;
    }
}

// A "new default-constructed value": a fresh object for shared pointers, T{} otherwise.
template <typename T>
T MakeNew() {
    if constexpr (IsSharedPtr<T>::value) {
        return std::make_shared<typename T::element_type>();
    } else {
        return T{};
    }
}

}  // namespace GameFramework::Base::detail
