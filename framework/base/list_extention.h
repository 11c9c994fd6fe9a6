#pragma once
// Operations on lists (std::vector and other random-access sequences). The "safe" and
// "if possible" ones accept a null list (see enumerable_extention.h) and never fail.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/errors.h"
#include "engine/math/random.h"
#include "framework/base/array_extention.h"
#include "framework/base/enumerable_extention.h"
#include "framework/base/nullable.h"
#include "framework/base/param_error.h"

namespace GameFramework::Base {

inline namespace ListExtention {

enum class LoopReturnStatus { OK = 0, Continue = 1, Break = 2 };

using IEnumerableExtention::GetFirstOrDefault;
using DictionaryExtention::SafeDestroy;

// Appends unless the value is null; false when nothing was added (null value or list).
template <typename L, typename V>
bool AddIfPossible(L&& list, V&& value) {
    auto* l = detail::Deref(list);
    if (l == nullptr || detail::IsNullValue(value)) return false;
    l->push_back(std::forward<V>(value));
    return true;
}

template <typename L>
ElementOf<L> SafePopLast(L&& list, const ElementOf<L>& defaultRet) {
    auto* l = detail::Deref(list);
    if (l == nullptr || l->empty()) return defaultRet;
    ElementOf<L> last = std::move(l->back());
    l->pop_back();
    return last;
}

template <typename L>
bool SafeRemoveAt(L&& list, int32_t index) {
    auto* l = detail::Deref(list);
    if (l == nullptr || index < 0 || index >= static_cast<int32_t>(l->size())) return false;
    l->erase(l->begin() + index);
    return true;
}

template <typename L>
ElementOf<L> GetLastOrDefault(L&& list, const ElementOf<L>& defaultRet) {
    auto* l = detail::Deref(list);
    return l != nullptr && !l->empty() ? ElementOf<L>(l->back()) : defaultRet;
}

template <typename L>
ElementOf<L> SafeGetAt(L&& list, int32_t index, const ElementOf<L>& defaultRet) {
    auto* l = detail::Deref(list);
    if (l == nullptr || index < 0 || index >= static_cast<int32_t>(l->size())) return defaultRet;
    return (*l)[static_cast<std::size_t>(index)];
}

template <typename L>
ElementOf<L> SafeGetTRefByIndex(L&& list, int32_t index) {
    return SafeGetAt(std::forward<L>(list), index, ElementOf<L>{});
}

namespace list_detail {
inline void CheckForceIndex(int32_t index, std::size_t count) {
    if (index < 0) throw Engine::ArgumentOutOfRangeError("index < 0");
    if (static_cast<std::size_t>(index) > count) throw Engine::ArgumentOutOfRangeError("index must be end(last + 1)");
}
}  // namespace list_detail

// The element at index; at index == count a new default element is appended first.
template <typename T, typename A>
T& GetValueAtForce(std::vector<T, A>& list, int32_t index) {
    list_detail::CheckForceIndex(index, list.size());
    if (static_cast<std::size_t>(index) == list.size()) list.emplace_back();
    return list[static_cast<std::size_t>(index)];
}

template <typename T, typename A, typename V>
void SetValueAtForce(std::vector<T, A>& list, int32_t index, V&& val) {
    list_detail::CheckForceIndex(index, list.size());
    if (static_cast<std::size_t>(index) == list.size())
        list.push_back(std::forward<V>(val));
    else
        list[static_cast<std::size_t>(index)] = std::forward<V>(val);
}

template <typename L>
std::vector<ElementOf<L>> CreateSubList(const L& list, int32_t startIndex, int32_t endIndex) {
    auto* l = detail::Deref(list);
    int32_t count = l ? static_cast<int32_t>(l->size()) : 0;
    detail::ResolveSubRange(count, startIndex, endIndex);
    return std::vector<ElementOf<L>>(l->begin() + startIndex, l->begin() + endIndex + 1);
}

// selectNum elements in list order, each subset equally likely (selection sampling on the
// engine's shared generator). nullopt for selectNum <= 0; the whole list when it is not larger.
template <typename L>
std::optional<std::vector<ElementOf<L>>> RandomSelect(const L& list, int32_t selectNum) {
    if (selectNum <= 0) return std::nullopt;
    auto* l = detail::Deref(list);
    int32_t count = l ? static_cast<int32_t>(l->size()) : 0;
    if (selectNum >= count) return l ? std::vector<ElementOf<L>>(l->begin(), l->end()) : std::vector<ElementOf<L>>{};
    std::vector<ElementOf<L>> picked;
    picked.reserve(static_cast<std::size_t>(selectNum));
    int32_t wanted = selectNum;
    for (int32_t i = 0; i < count; ++i) {
        if (Engine::Random::Range(0, count - i) < wanted) {
            picked.push_back((*l)[static_cast<std::size_t>(i)]);
            if (--wanted == 0) break;
        }
    }
    return picked;
}

// Predicate over items; an empty function accepts everything.
template <typename T>
using ItemPredicate = std::function<bool(const T&)>;

// Calls func(item, index) (or func(item)); a void function counts as "go on".
template <typename T, typename F, typename P>
LoopReturnStatus TraverseEach(T& item, int32_t index, F& funcTIndexIsContinue, const P& predicateItem,
                              std::string_view notMatchLog) {
    if (predicateItem && !predicateItem(item)) {
        if (notMatchLog.empty()) return LoopReturnStatus::Continue;
        throw Engine::Exception(std::string(notMatchLog));
    }
    bool goOn = true;
    if constexpr (std::is_invocable_v<F&, T&, int32_t>) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, T&, int32_t>>)
            funcTIndexIsContinue(item, index);
        else
            goOn = static_cast<bool>(funcTIndexIsContinue(item, index));
    } else {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, T&>>)
            funcTIndexIsContinue(item);
        else
            goOn = static_cast<bool>(funcTIndexIsContinue(item));
    }
    return goOn ? LoopReturnStatus::OK : LoopReturnStatus::Break;
}

namespace list_detail {
template <typename F>
void CheckTraverseFunc(const F& f) {
    if constexpr (std::is_constructible_v<bool, const F&>) {
        if (!static_cast<bool>(f)) throw ArgumentNullParamError("traverseFunc is null", "traverseFunc");
    }
}
}  // namespace list_detail

// From index 0 upward, stopping at the first Break. Nothing for a null list.
template <typename L, typename F>
void Traverse(L&& list, F&& traverseFunc, const ItemPredicate<ElementOf<L>>& predicateItem = {},
              std::string_view notMatchLog = {}) {
    list_detail::CheckTraverseFunc(traverseFunc);
    auto* l = detail::Deref(list);
    if (l == nullptr) return;
    for (int32_t i = 0; i < static_cast<int32_t>(l->size()); ++i)
        if (TraverseEach((*l)[static_cast<std::size_t>(i)], i, traverseFunc, predicateItem, notMatchLog) ==
            LoopReturnStatus::Break)
            return;
}

// From the last index down, stopping at the first Break.
template <typename L, typename F>
void TraverseReverse(L&& list, F&& traverseFunc, const ItemPredicate<ElementOf<L>>& predicateItem = {},
                     std::string_view notMatchLog = {}) {
    list_detail::CheckTraverseFunc(traverseFunc);
    auto* l = detail::Deref(list);
    if (l == nullptr) return;
    for (int32_t i = static_cast<int32_t>(l->size()) - 1; i >= 0; --i)
        if (TraverseEach((*l)[static_cast<std::size_t>(i)], i, traverseFunc, predicateItem, notMatchLog) ==
            LoopReturnStatus::Break)
            return;
}

}  // namespace ListExtention

}  // namespace GameFramework::Base
