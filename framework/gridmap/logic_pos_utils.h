#pragma once
// Index conversions of a three-dimensional cell volume: size (sx, sy, sz) with y the vertical
// layer axis; global index = y * sz * sx + z * sx + x. Integer divisions truncate toward zero;
// a zero size where a division needs it raises ArgumentError.
#include "engine/math/vector.h"

namespace Game::GridMapSystem {

struct LogicPosUtils {
    using Vector2Int = Engine::Vector2Int;
    using Vector3Int = Engine::Vector3Int;

    static Vector3Int TransGlobalIndexToLogicPos(int index, const Vector3Int& size);
    static Engine::Vector3 TransGlobalIndexToFloatPos(int index, const Vector3Int& size);
    static int TransLogicPosToGlobalIndex(const Vector3Int& pos, const Vector3Int& size);
    // Index within the box [localMinPos, localMaxPos); size is not used.
    static Vector3Int TransLocalIndexToLogicPos(int index, const Vector3Int& size, const Vector3Int& localMinPos,
                                                const Vector3Int& localMaxPos);
    static int TransLocalIndexToGlobalIndex(int index, const Vector3Int& size, const Vector3Int& localMinPos,
                                            const Vector3Int& localMaxPos);
    static Vector2Int TransIndexToXZPos(int index, const Vector2Int& size);
    static int TransXZPosToIndex(const Vector2Int& pos, const Vector2Int& size);
    static bool IsXZPosValid(const Vector2Int& pos, const Vector2Int& size);
    static Vector3Int TransLogicPosToChunkPos(const Vector3Int& pos, const Vector3Int& chunkSize);
    static Vector3Int TransChunkIndexToChunkPos(int index, const Vector3Int& chunkSize, const Vector2Int& mapSize);
};

}  // namespace Game::GridMapSystem
