/*
 * Converts between flat cell indices and grid positions by plain integer arithmetic, without
 * state. One helper splits an index into a position both for the whole volume and for a box inside
 * it. The conversions do not check that an index or position lies within the size.
 */
#include "framework/gridmap/logic_pos_utils.h"

#include "engine/core/errors.h"

namespace Game::GridMapSystem {

using Engine::Vector2Int;
using Engine::Vector3Int;

namespace {
// Turns a zero divisor into an ArgumentError naming the value, before the division would be
// undefined.
int NonZero(int divisor, const char* what) {
    if (divisor == 0) throw Engine::ArgumentError(std::string("LogicPosUtils: ") + what + " must not be zero");
    return divisor;
}

// With size (4, 2, 3) a layer holds 12 cells, so index 17 gives x = 17 % 4 = 1, y = 17 / 12 = 1
// and z = 5 / 4 = 1; TransLogicPosToGlobalIndex leads back to 12 + 4 + 1 = 17.
Vector3Int IndexToLogicPos(int index, const Vector3Int& size) {
    const int sx = NonZero(size.x, "size.x");
    const int layer = NonZero(size.z * sx, "size.z");
    return {index % sx, index / layer, (index % layer) / sx};
}
}  // namespace

Vector3Int LogicPosUtils::TransGlobalIndexToLogicPos(int index, const Vector3Int& size) { return IndexToLogicPos(index, size); }

Engine::Vector3 LogicPosUtils::TransGlobalIndexToFloatPos(int index, const Vector3Int& size) {
    return static_cast<Engine::Vector3>(IndexToLogicPos(index, size));
}

int LogicPosUtils::TransLogicPosToGlobalIndex(const Vector3Int& pos, const Vector3Int& size) {
    return pos.y * size.z * size.x + pos.z * size.x + pos.x;
}

Vector3Int LogicPosUtils::TransLocalIndexToLogicPos(int index, const Vector3Int&, const Vector3Int& localMinPos,
                                                    const Vector3Int& localMaxPos) {
    // The box's extent serves as the size, and adding the minimum turns the position inside the
    // box into one in the volume.
    return IndexToLogicPos(index, localMaxPos - localMinPos) + localMinPos;
}

int LogicPosUtils::TransLocalIndexToGlobalIndex(int index, const Vector3Int& size, const Vector3Int& localMinPos,
                                                const Vector3Int& localMaxPos) {
    return TransLogicPosToGlobalIndex(TransLocalIndexToLogicPos(index, size, localMinPos, localMaxPos), size);
}

Vector2Int LogicPosUtils::TransIndexToXZPos(int index, const Vector2Int& size) {
    const int sx = NonZero(size.x, "size.x");
    return {index % sx, index / sx};
}

int LogicPosUtils::TransXZPosToIndex(const Vector2Int& pos, const Vector2Int& size) { return pos.x + pos.y * size.x; }

bool LogicPosUtils::IsXZPosValid(const Vector2Int& pos, const Vector2Int& size) {
    return pos.x >= 0 && pos.x < size.x && pos.y >= 0 && pos.y < size.y;
}

Vector3Int LogicPosUtils::TransLogicPosToChunkPos(const Vector3Int& pos, const Vector3Int& chunkSize) {
    return {pos.x / NonZero(chunkSize.x, "chunkSize.x"), 0, pos.z / NonZero(chunkSize.z, "chunkSize.z")};
}

Vector3Int LogicPosUtils::TransChunkIndexToChunkPos(int index, const Vector3Int& chunkSize, const Vector2Int& mapSize) {
    // The quotient is checked as well: a map 10 wide with chunks of 16 holds 0 whole chunks.
    const int a = NonZero(mapSize.x / NonZero(chunkSize.x, "chunkSize.x"), "mapSize.x / chunkSize.x");
    const int b = NonZero(mapSize.y / NonZero(chunkSize.z, "chunkSize.z"), "mapSize.y / chunkSize.z");
    return {index / a, 0, index % b};
}

}  // namespace Game::GridMapSystem
