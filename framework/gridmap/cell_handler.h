#pragma once
// The map's cell grid: conversions between world, screen, grid positions, cell indices and
// row/column pairs; a sparse blocked flag per cell; neighbour sets; random free cells.
// Cell index = (y - position.y) * width + (x - position.x).
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/grid/grid_layout.h"
#include "engine/math/vector.h"
#include "framework/core/singleton.h"

namespace Game::GridMapSystem {

class CellData {
public:
    explicit CellData(bool blocked = false) : isBlocked(blocked) {}
    bool isBlocked;
};

class CellHandler : public GameFramework::SingletonClass<CellHandler> {
public:
    struct StructIndexToRowAndColumn {
        int nRow = 0;
        int nColumn = 0;
        int nCellIndex = 0;

        StructIndexToRowAndColumn() = default;
        // The index comes from the current grid width; row and column are not range-checked.
        StructIndexToRowAndColumn(int nRow, int nColumn);
        StructIndexToRowAndColumn(int nRow, int nColumn, int width)
            : nRow(nRow), nColumn(nColumn), nCellIndex(nColumn + nRow * width) {}

        int GetCellIndex(int row, int column) const;
        // The ring at distance percent, four sides of 2 * percent + 1 cells; corners twice.
        std::vector<int> GetAroundCellIndex(int percent) const;
        // The usable cells of the (percent x percent) square around this cell, in loop order,
        // without diagonal steps past an unusable cell; endCellIndex is always admitted.
        // (Keys of the dictionary scripts get, each mapped to itself.)
        std::vector<int> GetAroundStruct(int percent, int endCellIndex) const;

        // The same walk without building a list: accept(k), or accept(k, di, dj) with the row
        // and column steps that led to k.
        template <typename F>
        void ForEachAround(const CellHandler& cells, int percent, int endCellIndex, F&& accept) const;

    private:
        template <typename F>
        static void Accept(F& accept, int k, int di, int dj) {
            if constexpr (std::is_invocable_v<F&, int, int, int>) accept(k, di, dj);
            else accept(k);
        }
    };

    CellHandler() = default;

    void Init(int width, int height, Engine::GridLayout* grid, const Engine::Vector3& centerPos);
    void Dispose() { m_isInit = false; }

    bool IsInit() const noexcept { return m_isInit; }
    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }
    const Engine::Vector3Int& position() const noexcept { return m_position; }
    Engine::GridLayout* grid() const noexcept { return m_grid.Get(); }

    // Offset from a cell's corner to the centre of a width x height rectangle of cells.
    Engine::Vector3 GetCenter(int width, int height) const;
    // The point on the y = 0 ground plane under a screen point (through the main camera).
    Engine::Vector3 ScreenToWorld(const Engine::Vector3& screenPos) const;
    Engine::Vector3Int ScreenToGridMap(const Engine::Vector3& screenPos) const;
    // Through the layout's placement (the inverse of GridMapToWorld); a position a hair below
    // a boundary lands in the next cell.
    Engine::Vector3Int WorldToGridMap(const Engine::Vector3& worldPos) const;
    Engine::Vector3 GridMapToScreen(const Engine::Vector3Int& gridPos) const;
    // The cell's corner, through the layout (its placement applied).
    Engine::Vector3 GridMapToWorld(const Engine::Vector3Int& gridPos) const;
    int GetIndexByWorldPos(const Engine::Vector3& worldPos) const;

    void SetCellBlock(const Engine::Vector3Int& gridPos, bool flag) { SetCellBlock(gridPos.x, gridPos.y, flag); }
    void SetCellBlock(int x, int y, bool flag);
    // Any index is stored, in range or not.
    void SetCellBlock(int index, bool flag);
    bool GetCellBlock(int index) const;
    // Outside the grid counts as not blocked.
    bool IsCellBlocked(const Engine::Vector3Int& gridPos) const { return IsCellBlocked(gridPos.x, gridPos.y); }
    bool IsCellBlocked(int x, int y) const;

    // -1 outside the grid.
    int PosToIndex(int x, int y) const;
    // All zero outside 0 .. width * height - 1.
    StructIndexToRowAndColumn IndexToStruct(int index) const;
    // (0, 0, 0) outside the range.
    Engine::Vector3Int IndexToPos(int index) const;
    bool CheckIndexBLegal(int index) const { return index >= 0 && index < m_width * m_height; }
    bool CheckCellCanUse(const StructIndexToRowAndColumn& s) const { return CheckCellCanUse(s.nCellIndex); }
    bool CheckCellCanUse(int index) const { return CheckIndexBLegal(index) && !m_cells.Blocked(index); }
    // A free cell within nRandomRound rows and columns, or index itself.
    int GetRandomFreeCellIndex(int index);

    // Number of cells that have an entry (were ever set since Init).
    std::size_t CellEntryCount() const { return m_cells.Count(); }

    int nRandomSeed = 0;   // never reset: only the first calls retry
    int nRandomRound = 15;

private:
    // Sparse by meaning (a cell without entry is free), dense in memory for the grid's own
    // range so that the path finder's neighbour checks stay cheap; other indices in a map.
    class CellTable {
    public:
        void Reset(int cellCount);
        void Set(int index, bool blocked);
        bool Has(int index) const;
        bool Blocked(int index) const {
            if (index >= 0 && static_cast<std::size_t>(index) < m_dense.size()) return m_dense[index] == kBlocked;
            return BlockedOutside(index);
        }
        std::size_t Count() const { return m_denseCount + m_outside.size(); }

    private:
        static constexpr uint8_t kNone = 0, kFree = 1, kBlocked = 2;
        bool BlockedOutside(int index) const;
        std::vector<uint8_t> m_dense;
        std::size_t m_denseCount = 0;
        std::unordered_map<int, CellData> m_outside;
    };

    const Engine::GridLayout& Layout() const;

    bool m_isInit = false;
    int m_width = 0;
    int m_height = 0;
    Engine::Vector3Int m_position;
    Engine::Ref<Engine::GridLayout> m_grid;
    CellTable m_cells;
};

using StructIndexToRowAndColumn = CellHandler::StructIndexToRowAndColumn;

template <typename F>
void CellHandler::StructIndexToRowAndColumn::ForEachAround(const CellHandler& cells, int percent, int endCellIndex,
                                                           F&& accept) const {
    const int w = cells.m_width;
    const int r = (percent - 1) / 2;
    for (int di = -r; di <= r; ++di) {
        for (int dj = -r; dj <= r; ++dj) {
            // No column range check: a step past the left or right edge lands in the next row.
            const int k = (nColumn + dj) + (nRow + di) * w;
            if (k == endCellIndex) {
                Accept(accept, k, di, dj);
                continue;
            }
            if (k == nCellIndex || !cells.CheckCellCanUse(k)) continue;
            if (di != 0 && dj != 0 &&
                (!cells.CheckCellCanUse(nColumn + (nRow + di) * w) || !cells.CheckCellCanUse(nColumn + dj + nRow * w)))
                continue;  // no corner cutting
            Accept(accept, k, di, dj);
        }
    }
}

}  // namespace Game::GridMapSystem
