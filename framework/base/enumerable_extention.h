#pragma once
// Null-tolerant operations on sequences, collections, stacks and container references.
// Each accepts the container itself, a pointer to it (possibly null), a smart pointer or a
// std::optional; absent containers behave as empty.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <utility>

#include "framework/base/array_extention.h"
#include "framework/base/nullable.h"

namespace GameFramework::Base {

template <typename S>
using ElementOf = std::ranges::range_value_t<detail::Target<S>>;

inline namespace IEnumerableExtention {

template <typename S>
bool HasContentT(S&& sequence) {
    auto* s = detail::Deref(sequence);
    return s != nullptr && std::ranges::begin(*s) != std::ranges::end(*s);
}

template <typename S, typename V>
bool ContainsValueT(S&& sequence, const V& value) {
    auto* s = detail::Deref(sequence);
    if (s == nullptr) return false;
    for (auto&& e : *s)
        if (e == value) return true;
    return false;
}

template <typename S, typename F>
void ForeachIfPossible(S&& sequence, F&& action) {
    auto* s = detail::Deref(sequence);
    if (s == nullptr) return;
    for (auto&& e : *s) action(e);
}

template <typename S, typename T>
bool GetFirstOrDefault(S&& sequence, T& valGet, const T& falseRetDefault) {
    auto* s = detail::Deref(sequence);
    if (s != nullptr) {
        auto it = std::ranges::begin(*s);
        if (it != std::ranges::end(*s)) {
            valGet = *it;
            return true;
        }
    }
    valGet = falseRetDefault;
    return false;
}

template <typename S>
ElementOf<S> GetFirstOrDefault(S&& sequence, const ElementOf<S>& falseRetDefault) {
    auto* s = detail::Deref(sequence);
    if (s == nullptr) return falseRetDefault;
    auto it = std::ranges::begin(*s);
    return it != std::ranges::end(*s) ? ElementOf<S>(*it) : falseRetDefault;
}

// valGet is the first element; true only when there is no second one.
template <typename S, typename T>
bool GetOnlyOrDefault(S&& sequence, T& valGet, const T& falseRetDefault) {
    auto* s = detail::Deref(sequence);
    if (s != nullptr) {
        auto it = std::ranges::begin(*s);
        auto end = std::ranges::end(*s);
        if (it != end) {
            valGet = *it;
            return ++it == end;
        }
    }
    valGet = falseRetDefault;
    return false;
}

// isDebugNotOnly is accepted for callers' sake and has no effect.
template <typename S>
ElementOf<S> GetOnlyOrDefault(S&& sequence, const ElementOf<S>& falseRetDefault, bool isDebugNotOnly) {
    (void)isDebugNotOnly;
    return GetFirstOrDefault(std::forward<S>(sequence), falseRetDefault);
}

}  // namespace IEnumerableExtention

inline namespace ICollectionExtention {

template <typename C>
bool HasContent(C&& collection) {
    auto* c = detail::Deref(collection);
    return c != nullptr && !std::ranges::empty(*c);
}

using ArrayExtention::IsIndexValid;

template <typename C, typename V>
bool ExistContent(C&& collection, const V& m) {
    return HasContent(collection) && ContainsValueT(collection, m);
}

}  // namespace ICollectionExtention

inline namespace StackExtention {

// The popped element, or the element type's default (null for pointers) when empty.
template <typename St>
auto SafePop(St&& stack) {
    auto* s = detail::Deref(stack);
    using T = std::remove_cvref_t<decltype(s->top())>;
    if (s == nullptr || s->empty()) return T{};
    T top = std::move(s->top());
    s->pop();
    return top;
}

template <typename St>
auto SafePeak(St&& stack) {
    auto* s = detail::Deref(stack);
    using T = std::remove_cvref_t<decltype(s->top())>;
    if (s == nullptr || s->empty()) return T{};
    return T(s->top());
}

}  // namespace StackExtention

inline namespace DictionaryExtention {

// For a reference to a list or dictionary (pointer, unique_ptr, shared_ptr, optional): if
// it exists, clear it and make the reference null.
template <typename P>
    requires detail::PointerLike<P>
void SafeDestroy(P& reference) {
    if (!reference) return;
    reference->clear();
    reference = P{};
}

}  // namespace DictionaryExtention

}  // namespace GameFramework::Base
