#pragma once
// Index and count arithmetic shared by the list and array operations. -1 means "no limit" in
// counts and "no index" in indexes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ranges>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "framework/base/nullable.h"

namespace GameFramework::Base {

inline constexpr int32_t c_CountNoLimit = -1;
inline constexpr int32_t c_InvalidIndex = -1;

inline namespace ArrayExtention {

bool IsCanAdd(int32_t curCount, int32_t maxLengthSet);
// Fails with ArgumentError "param not in range" (parameter "insertCount") when asked to throw.
bool IsValidMaxLengthSet(int32_t maxLengthSet, bool isThrowExceptoin);
int32_t GetValidAddRangeCount(int32_t curAryLength, int32_t newAryToAddLength, int32_t maxLengthSet);
bool IsValidOperateCount(int32_t opCount, bool isThrowExceptoin);
// Logs "index {0}, out of range [0, {1})" when invalid and asked to.
bool IsIndexValid(int32_t aryLength, int32_t index, bool isDebugLog = true);
constexpr bool IsIndexValue_Valid(int32_t index) { return index != c_InvalidIndex; }
constexpr bool IsIndexValue_InValid(int32_t index) { return index == c_InvalidIndex; }
int32_t TryGetValidLastIndex(int32_t aryLength, int32_t index, int32_t count);
int32_t GetValidCount(int32_t aryLength, int32_t limitCount);
int32_t GetValidCount(int32_t aryLength, int32_t startIndex, int32_t limitCount);

template <typename A>
bool ContainsValue(const A& array, int32_t value) {
    auto* a = detail::Deref(array);
    return a != nullptr && std::find(std::ranges::begin(*a), std::ranges::end(*a), value) != std::ranges::end(*a);
}

template <typename A>
bool IsEndIndex(const A& array, int32_t index) {
    auto* a = detail::Deref(array);
    return a != nullptr && !std::ranges::empty(*a) && index == static_cast<int32_t>(std::ranges::size(*a)) - 1;
}

template <typename A>
    requires std::ranges::sized_range<detail::Target<const A>>
bool IsIndexValid(const A& array, int32_t index) {
    auto* a = detail::Deref(array);
    return a != nullptr && index >= 0 && index < static_cast<int32_t>(std::ranges::size(*a));
}

}  // namespace ArrayExtention

namespace detail {
// Shared by CreateSubList and CreateSubArray: the inclusive [start, end] run, or the failure.
inline void ResolveSubRange(int32_t count, int32_t startIndex, int32_t& endIndex) {
    if (endIndex == -1 || endIndex > count - 1) endIndex = count - 1;
    if (endIndex < startIndex) throw Engine::ArgumentError("startIndex > endIndex");
    if (!IsIndexValid(count, startIndex, false) || !IsIndexValid(count, endIndex, false))
        throw Engine::ArgumentError(
            fmt::format("argument error. startIndex ({}), endIndex({}), length({}), return null", startIndex,
                        endIndex, count));
}
}  // namespace detail

inline namespace ArrayExtention {

// A copy of elements startIndex..endIndex inclusive; endIndex -1 (or past the end) is the last.
template <typename A>
auto CreateSubArray(const A& orgAry, int32_t startIndex, int32_t endIndex) {
    auto* a = detail::Deref(orgAry);
    using T = std::ranges::range_value_t<std::remove_pointer_t<decltype(a)>>;
    int32_t count = a ? static_cast<int32_t>(std::ranges::size(*a)) : 0;
    detail::ResolveSubRange(count, startIndex, endIndex);
    std::vector<T> out(static_cast<std::size_t>(endIndex - startIndex + 1));
    const T* first = std::ranges::data(*a) + startIndex;
    if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(out.data(), first, out.size() * sizeof(T));
    } else {
        std::copy(first, first + out.size(), out.begin());
    }
    return out;
}

}  // namespace ArrayExtention

}  // namespace GameFramework::Base
