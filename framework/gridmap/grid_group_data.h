#pragma once
// The footprint of a map object: rectangles of cells that block or free the cells under them.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "framework/gridmap/min_heap.h"

namespace Game::GridMapSystem {

// A width x height rectangle of cells whose minimum corner is position.
class GridData {
public:
    GridData() = default;
    GridData(int width, int height, const Engine::Vector3Int& position);

    void Move(const Engine::Vector3Int& delta) { Move(delta.x, delta.y); }
    void Move(int deltaX, int deltaY);
    void SetBlock(bool flag) const;
    // Cells outside the grid count as free.
    bool IsBlocked() const;
    Engine::Vector3 GetWorldPosition() const;
    // Row by row from the minimum corner, cells outside the grid left out.
    std::vector<int> GetCellIndexList() const;

    int width = 0;
    int height = 0;
    Engine::Vector3Int position;
    Engine::Vector3 center;  // corner cell to rectangle centre, in world units
};

// One per layer, on a map object's template or a child of it: width x height rectangles of
// gridSize cells each, element [column + row * width].
class GridGroupData : public Engine::Component {
    VELMORA_TYPE(GridGroupData, Engine::Component)
public:
    class MinDistance {
    public:
        MinDistance() = default;
        MinDistance(int cellIndex, float distance) : nCellIndex(cellIndex), nDistance(distance) {}
        int CompareTo(const MinDistance& other) const {
            return nDistance > other.nDistance ? 1 : (nDistance < other.nDistance ? -1 : 0);
        }
        std::string ToString() const;
        int nCellIndex = 0;
        float nDistance = 0.0f;
    };

    void Init();
    void Move(const Engine::Vector3Int& delta, bool bRestPos) { Move(delta.x, delta.y, bRestPos); }
    void Move(int deltaX, int deltaY, bool bRestPos);
    void SetBlock(bool flag) const;
    bool IsBlocked() const;
    std::vector<int> GetCellIndexList() const;
    // Free cells around the footprint, the smallest detour from fromPos past the centre first.
    MinHeap<MinDistance> GetNearCellIndex(const Engine::Vector3Int& fromPos) const;
    Engine::Vector3Int GetCenterGridPos() const;

    const Engine::Vector3& center() const noexcept { return m_center; }
    const std::vector<GridData>& gridDatas() const noexcept { return m_gridDatas; }

    int width = 1;
    int height = 1;
    Engine::Vector2Int gridSize{1, 1};
    Engine::Vector3Int position;

protected:
    // Places the transform at the footprint's centre.
    void ResetPosition();

private:
    Engine::Vector3 m_center;
    std::vector<GridData> m_gridDatas;
};

}  // namespace Game::GridMapSystem
