/*
 * Checks the integer arithmetic that turns flat cell indices into positions and back, for whole
 * maps, boxes inside a map, the ground plane and chunks. In a volume x runs fastest, then z, then
 * the layer y. The functions are called statically with literal sizes, so the tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "framework/gridmap/logic_pos_utils.h"

namespace {

using Engine::Vector2Int;
using Engine::Vector3Int;
using Game::GridMapSystem::LogicPosUtils;

// Coming back to the same index for all 60 cells also proves that no two indices share a position.
// For 27, a layer holds 4 * 5 = 20 cells: layer 1, rest 7, so z = 1 and x = 3.
TEST(LogicPosUtilsTest, GlobalIndicesRoundTripThroughLogicPositions) {
    const Vector3Int size{4, 3, 5};  // x, layers, z
    for (int index = 0; index < 4 * 3 * 5; ++index) {
        const Vector3Int p = LogicPosUtils::TransGlobalIndexToLogicPos(index, size);
        EXPECT_EQ(LogicPosUtils::TransLogicPosToGlobalIndex(p, size), index);
    }
    EXPECT_EQ(LogicPosUtils::TransGlobalIndexToLogicPos(27, size), (Vector3Int{3, 1, 1}));
    EXPECT_EQ(LogicPosUtils::TransGlobalIndexToFloatPos(27, size), (Engine::Vector3{3, 1, 1}));
}

// The upper corner is exclusive. Local index 13 is one past the 3 * 4 = 12 cells of the first
// layer, so it is (1, 1, 0) in the box and (3, 2, 3) after adding the corner.
TEST(LogicPosUtilsTest, LocalIndicesAreOffsetByTheBoxCorner) {
    const Vector3Int size{10, 4, 10}, lo{2, 1, 3}, hi{5, 3, 7};  // a 3 x 2 x 4 box
    EXPECT_EQ(LogicPosUtils::TransLocalIndexToLogicPos(0, size, lo, hi), lo);
    EXPECT_EQ(LogicPosUtils::TransLocalIndexToLogicPos(13, size, lo, hi), (Vector3Int{3, 2, 3}));
    EXPECT_EQ(LogicPosUtils::TransLocalIndexToGlobalIndex(13, size, lo, hi), 2 * 100 + 3 * 10 + 3);
}

TEST(LogicPosUtilsTest, PlaneAndChunkConversions) {
    EXPECT_EQ(LogicPosUtils::TransIndexToXZPos(23, {5, 9}), (Vector2Int{3, 4}));
    EXPECT_EQ(LogicPosUtils::TransXZPosToIndex({3, 4}, {5, 9}), 23);
    EXPECT_TRUE(LogicPosUtils::IsXZPosValid({4, 8}, {5, 9}));
    EXPECT_FALSE(LogicPosUtils::IsXZPosValid({5, 0}, {5, 9}));
    EXPECT_FALSE(LogicPosUtils::IsXZPosValid({0, -1}, {5, 9}));
    // The layer is dropped: 17 / 8 = 2 and 9 / 4 = 2, while y becomes 0 whatever its value.
    EXPECT_EQ(LogicPosUtils::TransLogicPosToChunkPos({17, 3, 9}, {8, 1, 4}), (Vector3Int{2, 0, 2}));
    // a = 32 / 8 = 4 chunks along x, b = 16 / 4 = 4 along z.
    EXPECT_EQ(LogicPosUtils::TransChunkIndexToChunkPos(9, {8, 1, 4}, {32, 16}), (Vector3Int{2, 0, 1}));
    // Truncation toward zero for negative values.
    EXPECT_EQ(LogicPosUtils::TransIndexToXZPos(-7, {5, 9}), (Vector2Int{-2, -1}));
}

TEST(LogicPosUtilsTest, ZeroSizesAreRefusedInsteadOfDividing) {
    EXPECT_THROW(LogicPosUtils::TransGlobalIndexToLogicPos(3, {0, 1, 1}), Engine::ArgumentError);
    EXPECT_THROW(LogicPosUtils::TransGlobalIndexToLogicPos(3, {2, 1, 0}), Engine::ArgumentError);
    EXPECT_THROW(LogicPosUtils::TransIndexToXZPos(3, {0, 1}), Engine::ArgumentError);
    EXPECT_THROW(LogicPosUtils::TransLogicPosToChunkPos({1, 1, 1}, {1, 1, 0}), Engine::ArgumentError);
    // No argument is zero here, but a map 4 wide holds 4 / 8 = 0 chunks of width 8, and that count
    // would be the divisor.
    EXPECT_THROW(LogicPosUtils::TransChunkIndexToChunkPos(1, {8, 1, 4}, {4, 16}), Engine::ArgumentError);
}

}  // namespace
