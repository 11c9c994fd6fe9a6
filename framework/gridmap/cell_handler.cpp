/*
 * Lays a width x height rectangle of cells over a grid layout and answers lookups from what Init
 * stored: size, corner position and layout. Conversions chain: a screen point becomes a ground
 * point by camera ray, a ground point becomes a grid position through the layout's transform, and
 * a grid position becomes an index through the corner and width. Before Init the size is 0, so
 * index lookups give -1 and world conversions throw for want of a layout. Rows and columns count
 * from the rectangle's corner while grid positions count from the layout's origin, so the two
 * differ by m_position.
 */
#include "framework/gridmap/cell_handler.h"

#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "framework/gridmap/map_util.h"

namespace Game::GridMapSystem {

using Engine::Vector3;
using Engine::Vector3Int;

// ---- row/column struct

CellHandler::StructIndexToRowAndColumn::StructIndexToRowAndColumn(int nRow, int nColumn)
    : StructIndexToRowAndColumn(nRow, nColumn, CellHandler::Instance().width()) {}

// Uses the handler's present width, not the one this struct was built with, and checks no range:
// at width 10, row 2 and column -1 give 19, the last cell of row 1.
int CellHandler::StructIndexToRowAndColumn::GetCellIndex(int row, int column) const {
    return column + row * CellHandler::Instance().width();
}

// Here percent is a distance: 1 gives 12 entries for 8 different cells, and 0 gives the cell
// itself four times. Nothing is checked against the grid, so entries can be negative or past the
// end.
std::vector<int> CellHandler::StructIndexToRowAndColumn::GetAroundCellIndex(int percent) const {
    std::vector<int> out;
    if (percent < 0) return out;
    out.reserve(static_cast<std::size_t>(4 * (2 * percent + 1)));
    for (int j = -percent; j <= percent; ++j) out.push_back(GetCellIndex(nRow - percent, nColumn + j));
    for (int j = -percent; j <= percent; ++j) out.push_back(GetCellIndex(nRow + j, nColumn - percent));
    for (int j = -percent; j <= percent; ++j) out.push_back(GetCellIndex(nRow + percent, nColumn + j));
    for (int j = -percent; j <= percent; ++j) out.push_back(GetCellIndex(nRow + j, nColumn + percent));
    return out;
}

// Here percent is the side of the square, not a distance. The reach is (percent - 1) / 2 in whole
// numbers, so 3 and 4 both look one cell away and 1 looks at no neighbour.
std::vector<int> CellHandler::StructIndexToRowAndColumn::GetAroundStruct(int percent, int endCellIndex) const {
    std::vector<int> out;
    ForEachAround(CellHandler::Instance(), percent, endCellIndex, [&](int k) {
        // On grids narrower than the square two steps can name the same cell; a key once.
        for (int seen : out)
            if (seen == k) return;
        out.push_back(k);
    });
    return out;
}

// ---- cell table

void CellHandler::CellTable::Reset(int cellCount) {
    m_dense.assign(static_cast<std::size_t>(cellCount > 0 ? cellCount : 0), kNone);
    m_denseCount = 0;
    m_outside.clear();
}

void CellHandler::CellTable::Set(int index, bool blocked) {
    if (index >= 0 && static_cast<std::size_t>(index) < m_dense.size()) {
        // Only the first write to a cell raises the count. Writing false later keeps the entry, so
        // Has stays true for a cell that was freed.
        if (m_dense[index] == kNone) ++m_denseCount;
        m_dense[index] = blocked ? kBlocked : kFree;
        return;
    }
    // try_emplace returns the existing entry or a new one, so the assignment covers both cases.
    m_outside.try_emplace(index, false).first->second.isBlocked = blocked;
}

bool CellHandler::CellTable::Has(int index) const {
    if (index >= 0 && static_cast<std::size_t>(index) < m_dense.size()) return m_dense[index] != kNone;
    return m_outside.contains(index);
}

bool CellHandler::CellTable::BlockedOutside(int index) const {
    auto it = m_outside.find(index);
    return it != m_outside.end() && it->second.isBlocked;
}

// ---- handler

const Engine::GridLayout& CellHandler::Layout() const {
    const Engine::GridLayout* g = m_grid.Get();
    if (!g) throw Engine::NullReferenceError("CellHandler: the grid layout is missing or destroyed");
    return *g;
}

// The arguments are checked before anything changes, and size and corner are stored only after the
// conversion has succeeded. With plain unit cells and a layout at the origin, a 10 x 6 grid
// centred on (0, 0, 0) gets its corner at (-5, -3).
void CellHandler::Init(int width, int height, Engine::GridLayout* grid, const Vector3& centerPos) {
    if (width < 0 || height < 0) throw Engine::ArgumentOutOfRangeError("CellHandler.Init: negative grid size");
    if (!grid) throw Engine::ArgumentNullError("CellHandler.Init: grid");
    // A layout that cannot convert leaves the previous grid as it was.
    Engine::Ref<Engine::GridLayout> previous = m_grid;
    // Has to come before the conversion, because GetCenter and WorldToGridMap both read the layout
    // from m_grid.
    m_grid = grid;
    Vector3Int corner;
    try {
        corner = WorldToGridMap(centerPos - GetCenter(width, height));
    } catch (...) {
        m_grid = previous;
        throw;
    }
    m_width = width;
    m_height = height;
    m_position = corner;
    // Drops every earlier flag, so blocked cells must be set again after each Init.
    m_cells.Reset(width * height);
    m_isInit = true;
}

Vector3 CellHandler::GetCenter(int width, int height) const {
    // An offset from a cell's corner, so the layout's own position is not in it (at the world
    // origin this is the midpoint of the two corners).
    const Vector3 a = GridMapToWorld({0, 0, 0});
    const Vector3 b = GridMapToWorld({width, height, 0});
    return (b - a) * 0.5f;
}

Vector3 CellHandler::ScreenToWorld(const Vector3& screenPos) const {
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) throw Engine::NullReferenceError("CellHandler: there is no main camera");
    const Engine::Ray ray = camera->ScreenPointToRay(screenPos);
    return MapUtil::GetIntersectWithLineAndPlane(ray.origin, ray.direction, Vector3::Up(), Vector3::Zero());
}

Vector3Int CellHandler::ScreenToGridMap(const Vector3& screenPos) const { return WorldToGridMap(ScreenToWorld(screenPos)); }

Vector3Int CellHandler::WorldToGridMap(const Vector3& worldPos) const {
    const Engine::GridLayout& layout = Layout();
    // Through the layout's placement, as GridMapToWorld goes: the two are inverse wherever the map stands.
    const Engine::Transform* t = layout.GetTransform();
    const Vector3 local = t ? t->InverseTransformPoint(worldPos) : worldPos;
    const Vector3 p = Engine::GridLayout::Swizzle(layout.GetCellSwizzle(), local);
    const Vector3& cs = layout.CellSize();
    int cell[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float q = p[axis] / cs[axis];
        // Floor rather than truncation keeps cells left of the origin apart: -0.5 belongs to cell
        // -1, not 0.
        float f = std::floor(q);
        // A hair below the boundary counts as the next cell.
        if (Engine::Mathf::Approximately(f + 1.0f - q + 100.0f, 100.0f)) f += 1.0f;
        cell[axis] = Engine::Mathf::RoundToInt(f);
    }
    return {cell[0], cell[1], cell[2]};
}

Vector3 CellHandler::GridMapToScreen(const Vector3Int& gridPos) const {
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) throw Engine::NullReferenceError("CellHandler: there is no main camera");
    return camera->WorldToScreenPoint(GridMapToWorld(gridPos));
}

Vector3 CellHandler::GridMapToWorld(const Vector3Int& gridPos) const { return Layout().CellToWorld(gridPos); }

int CellHandler::GetIndexByWorldPos(const Vector3& worldPos) const {
    const Vector3Int p = WorldToGridMap(worldPos);
    return PosToIndex(p.x, p.y);
}

// Positions off the grid are dropped here. Without the test, -1 would be stored as an entry of its
// own by the index overload.
void CellHandler::SetCellBlock(int x, int y, bool flag) {
    const int index = PosToIndex(x, y);
    if (index != -1) SetCellBlock(index, flag);
}

void CellHandler::SetCellBlock(int index, bool flag) { m_cells.Set(index, flag); }

bool CellHandler::GetCellBlock(int index) const { return m_cells.Blocked(index); }

bool CellHandler::IsCellBlocked(int x, int y) const {
    const int index = PosToIndex(x, y);
    return index != -1 && GetCellBlock(index);
}

// The far edges are exclusive. With the corner at (-5, -3) and width 10, (-5, -3) is 0, (4, -3) is
// 9, (-5, -2) is 10 and (5, -3) is -1.
int CellHandler::PosToIndex(int x, int y) const {
    if (x < m_position.x || x >= m_position.x + m_width || y < m_position.y || y >= m_position.y + m_height) return -1;
    return (y - m_position.y) * m_width + (x - m_position.x);
}

CellHandler::StructIndexToRowAndColumn CellHandler::IndexToStruct(int index) const {
    // Also keeps the divisions below from dividing by zero, since no index is legal in a grid of
    // width 0. The zero result looks just like cell 0, so callers that need the difference must
    // check the index themselves.
    if (!CheckIndexBLegal(index)) return {};
    return {index / m_width, index % m_width, m_width};
}

Vector3Int CellHandler::IndexToPos(int index) const {
    if (!CheckIndexBLegal(index)) return {0, 0, 0};
    return {m_position.x + index % m_width, m_position.y + index / m_width, 0};
}

// The counter outlives the call: starting from 0, the first call may try seeds 1 to 4, and once
// the counter has passed 3 each call gets a single try. The fallback returns index as given,
// without testing that it is free.
int CellHandler::GetRandomFreeCellIndex(int index) {
    do {
        ++nRandomSeed;
        const StructIndexToRowAndColumn s = IndexToStruct(index);
        // Wrapping product: the counter grows for the whole run.
        Engine::Random::InitState(static_cast<int32_t>(static_cast<uint32_t>(nRandomSeed) * 10000u));
        const int row = Engine::Random::Range(s.nRow - nRandomRound, s.nRow + nRandomRound);
        const int column = Engine::Random::Range(s.nColumn - nRandomRound, s.nColumn + nRandomRound);
        const int candidate = column + row * m_width;
        if (CheckCellCanUse(candidate)) return candidate;
    } while (nRandomSeed <= 3);
    return index;
}

}  // namespace Game::GridMapSystem
