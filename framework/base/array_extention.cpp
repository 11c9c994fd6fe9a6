/*
 * Checks and clamps counts and indexes against a length, without touching an array. One
 * GetValidCount overload validates a count and caps it at the length; the other gets the last
 * index from TryGetValidLastIndex and turns it back into a count. Bad input gives false, 0 or -1,
 * or throws, depending on the function and its flag.
 */
#include "framework/base/array_extention.h"

#include "engine/core/log.h"
#include "framework/base/param_error.h"

namespace GameFramework::Base {

namespace {
[[noreturn]] void ThrowNotInRange() { throw ArgumentParamError("param not in range", "insertCount"); }
}  // namespace

inline namespace ArrayExtention {

bool IsCanAdd(int32_t curCount, int32_t maxLengthSet) {
    return maxLengthSet == c_CountNoLimit || curCount < maxLengthSet;
}

bool IsValidMaxLengthSet(int32_t maxLengthSet, bool isThrowExceptoin) {
    if (maxLengthSet >= -1) return true;
    if (isThrowExceptoin) ThrowNotInRange();
    return false;
}

// With 8 elements, 5 to add and a limit of 10, only 2 fit; a list at or over its limit gets 0.
int32_t GetValidAddRangeCount(int32_t curAryLength, int32_t newAryToAddLength, int32_t maxLengthSet) {
    if (maxLengthSet == c_CountNoLimit) return newAryToAddLength;
    if (curAryLength < maxLengthSet) return std::min(maxLengthSet - curAryLength, newAryToAddLength);
    return 0;
}

bool IsValidOperateCount(int32_t opCount, bool isThrowExceptoin) {
    if (opCount > 0 || opCount == c_CountNoLimit) return true;
    if (isThrowExceptoin) ThrowNotInRange();
    return false;
}

bool IsIndexValid(int32_t aryLength, int32_t index, bool isDebugLog) {
    if (index >= 0 && index < aryLength) return true;
    if (isDebugLog) Engine::Debug::LogError(fmt::format("index {}, out of range [0, {})", index, aryLength));
    return false;
}

// The result is inclusive: length 10, index 7 and count 5 give 9, from which GetValidCount makes
// 3. A count of 0 gives index - 1, hence a valid count of 0.
int32_t TryGetValidLastIndex(int32_t aryLength, int32_t index, int32_t count) {
    if (count < -1)
        throw Engine::ArgumentOutOfRangeError(fmt::format("count = {} shoule be [0, ] || == {}", count, -1));
    if (!IsIndexValid(aryLength, index, true)) return c_InvalidIndex;
    if (count == c_CountNoLimit) return aryLength - 1;
    // 64-bit so that a huge count cannot overflow past the clamp.
    return static_cast<int32_t>(std::min<int64_t>(int64_t(index) + count - 1, aryLength - 1));
}

int32_t GetValidCount(int32_t aryLength, int32_t limitCount) {
    if (aryLength <= 0) return 0;
    // Called only for its exception: 0 or anything below -1 throws, but not for an empty array,
    // which has already returned.
    IsValidOperateCount(limitCount, true);
    return limitCount == c_CountNoLimit ? aryLength : std::min(aryLength, limitCount);
}

int32_t GetValidCount(int32_t aryLength, int32_t startIndex, int32_t limitCount) {
    int32_t last = TryGetValidLastIndex(aryLength, startIndex, limitCount);
    if (last == c_InvalidIndex) return 0;
    return last - startIndex + 1;
}

}  // namespace ArrayExtention

}  // namespace GameFramework::Base
