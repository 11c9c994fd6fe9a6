#pragma once
// Bounded A* over the cell grid: 8 neighbours without corner cutting, Euclidean costs, an open
// heap of 400 nodes and at most 4000 closed nodes. One search at a time (shared helper).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/math/vector.h"
#include "framework/core/singleton.h"
#include "framework/gridmap/cell_handler.h"
#include "framework/gridmap/min_heap.h"

namespace Game::GridMapSystem {

// A list of cell indices, first cell first.
using AStarPath = std::vector<int>;

class AStarNode {
public:
    AStarNode() = default;
    // A node for a cell of the current grid.
    explicit AStarNode(int cellIndex);

    int CompareTo(const AStarNode& other) const {
        return fAllCostCrossThisNode > other.fAllCostCrossThisNode
                   ? 1
                   : (fAllCostCrossThisNode < other.fAllCostCrossThisNode ? -1 : 0);
    }
    std::string ToString() const;

    float fCostToStart = 0.0f;           // g
    float fAllCostCrossThisNode = 1.0f;  // g + estimate
    AStarNode* parentNode = nullptr;
    int nCellIndex = 0;
    StructIndexToRowAndColumn structInfo;
    Engine::Vector3Int gridPos;  // IndexToPos(nCellIndex), kept for the cost
};

class AStarHelp : public GameFramework::SingletonClass<AStarHelp> {
public:
    static constexpr int kMaxCloseCount = 4000;

    AStarHelp();

    // Empties the heap and both sets; nodes of the previous search become invalid.
    void InitHelp();
    int GetOpenLength() const noexcept { return m_openCount; }
    int GetCloseLength() const noexcept { return m_closeCount; }
    // The open node with the smallest estimate, or null.
    AStarNode* GetFirstNode() const;
    // Removes that node from the heap and the open set.
    void DeletFirstNode();
    // Adds to the open set, and to the heap while it has room (a node left out of the full
    // heap stays open without ever being expanded).
    void PushOpenAStarNode(AStarNode* node);
    void PushCloseAStarNode(AStarNode* node);
    bool bOpenContains(const AStarNode* node) const { return Mark(node->nCellIndex) == kOpen; }
    bool bCloseContains(const AStarNode* node) const { return Mark(node->nCellIndex) == kClosed; }
    std::vector<int> GetNeibourList(const AStarNode* node, int endCellIndex) const;
    float GetCostBetween2Node(const AStarNode* a, const AStarNode* b) const;
    // A cell with no neighbour at all.
    bool BOnStuck(int targetIndex) const;
    // Thins a path for walking: first and last cell, at most every fourth cell between turns.
    std::vector<int> FilterAStarPath(const std::vector<int>& path) const;
    // Unsigned angle in degrees, negated when from x to points along +z.
    float VectorAngle(const Engine::Vector3& from, const Engine::Vector3& to) const;

    // A fresh node owned by the helper until the next InitHelp.
    AStarNode* NewNode(int cellIndex);

    int capacity = 400;
    MinHeap<AStarNode*> minOpenHeap;

private:
    friend class AstarMgr;
    enum : uint8_t { kNone = 0, kOpen = 1, kClosed = 2 };
    static constexpr std::size_t kChunk = 1024;

    AStarNode* NewNode(int cellIndex, const StructIndexToRowAndColumn& structInfo, const Engine::Vector3Int& gridPos);
    // Inline for cells of the grid: the search asks once per neighbour.
    uint8_t Mark(int cellIndex) const {
        if (cellIndex >= 0 && static_cast<std::size_t>(cellIndex) < m_stamp.size()) {
            const uint32_t s = m_stamp[static_cast<std::size_t>(cellIndex)];
            return s > m_generation ? static_cast<uint8_t>(s - m_generation) : static_cast<uint8_t>(kNone);
        }
        return OffGridMark(cellIndex);
    }
    void SetMark(int cellIndex, uint8_t mark) {
        if (cellIndex >= 0 && static_cast<std::size_t>(cellIndex) < m_stamp.size())
            m_stamp[static_cast<std::size_t>(cellIndex)] = mark == kNone ? 0 : m_generation + mark;
        else
            SetOffGridMark(cellIndex, mark);
    }
    uint8_t OffGridMark(int cellIndex) const;
    void SetOffGridMark(int cellIndex, uint8_t mark);

    // Open and closed sets as one stamp per cell: stamp == generation + mark. Endpoints off
    // the grid (index -1 and the like) go to a short side list.
    std::vector<uint32_t> m_stamp;
    std::vector<std::pair<int, uint8_t>> m_offGrid;
    uint32_t m_generation = 0;
    int m_openCount = 0;
    int m_closeCount = 0;

    // Nodes live in chunks kept across searches, so a warm helper does not allocate per node.
    std::vector<std::unique_ptr<AStarNode[]>> m_chunks;
    std::size_t m_used = 0;
};

class AstarMgr : public GameFramework::SingletonClass<AstarMgr> {
public:
    Engine::SceneObject* GetPlayer(std::string_view name) const;
    // Null when there is no path within the search bounds. Without bGetPartPath the search
    // runs from the end back to the start; with it, from the start, and when it stops at the
    // closed-set bound the path leads to the best open cell instead.
    std::optional<AStarPath> GetAStarPathBetween2GirdPos(const Engine::Vector3Int& v3cStartGidPos,
                                                         const Engine::Vector3Int& v3cEndGidPos, bool bGetPartPath) const;
    std::optional<AStarPath> GetAStarPathBetween2WorldPos(const Engine::Vector3& startWorldPos,
                                                          const Engine::Vector3& endWorldPos, bool bGetPartPath) const;
    std::optional<AStarPath> GetAStarPathBetween2CellIndex(int startCellIndex, int endCellIndex, bool bGetPartPath) const;
    // From node along the parents; reversed when bGetPartPath.
    AStarPath GetAStarPathByNode(const AStarNode* node, bool bGetPartPath) const;
    // In cells.
    float GetPathAllLenght(const std::vector<int>& aStarPath) const;
    // Position in the path of the first cell (the last one aside) whose corner is on screen, or -1.
    int GetFirstInScreen(const std::vector<int>& aStarPath) const;
};

}  // namespace Game::GridMapSystem
