/*
 * Keeps the footprint of a map object: width x height blocks of gridSize cells each, held as
 * GridData in m_gridDatas. Init builds the blocks and places the transform, and has to run before
 * the block queries, which walk that list and find nothing while it is empty. Move shifts the
 * group and its blocks together but leaves the flags in the shared CellHandler alone, so a caller
 * moving a blocked object clears them with SetBlock(false) first and sets them again afterwards.
 */
#include "framework/gridmap/grid_group_data.h"

#include <fmt/format.h>

#include <unordered_set>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "framework/gridmap/cell_handler.h"

namespace Game::GridMapSystem {

using Engine::Value;
using Engine::ValueKind;
using Engine::Vector3;
using Engine::Vector3Int;

// ---- GridData

GridData::GridData(int width, int height, const Vector3Int& position)
    : width(width), height(height), position(position), center(CellHandler::Instance().GetCenter(width, height)) {}

// The centre needs no change, being an offset that depends on the size alone.
void GridData::Move(int deltaX, int deltaY) {
    position.x += deltaX;
    position.y += deltaY;
}

// Cells off the grid are skipped. Flags are not counted: where two footprints overlap, clearing
// one frees the shared cells for both.
void GridData::SetBlock(bool flag) const {
    CellHandler& cells = CellHandler::Instance();
    for (int y = position.y; y < position.y + height; ++y)
        for (int x = position.x; x < position.x + width; ++x) cells.SetCellBlock(x, y, flag);
}

// Cells off the grid count as free, so a false result does not mean that the block lies inside the
// map.
bool GridData::IsBlocked() const {
    const CellHandler& cells = CellHandler::Instance();
    for (int y = position.y; y < position.y + height; ++y)
        for (int x = position.x; x < position.x + width; ++x)
            if (cells.IsCellBlocked(x, y)) return true;
    return false;
}

Vector3 GridData::GetWorldPosition() const { return CellHandler::Instance().GridMapToWorld(position) + center; }

// The list runs row by row and leaves out cells off the grid, so it can be shorter than width *
// height.
std::vector<int> GridData::GetCellIndexList() const {
    const CellHandler& cells = CellHandler::Instance();
    std::vector<int> out;
    for (int y = position.y; y < position.y + height; ++y)
        for (int x = position.x; x < position.x + width; ++x)
            if (int index = cells.PosToIndex(x, y); index != -1) out.push_back(index);
    return out;
}

// ---- GridGroupData

namespace {
Engine::Vector3 ToFloat(const Vector3Int& v) { return static_cast<Vector3>(v); }
Vector3Int ToInt(const Value& v) { return Vector3Int::RoundToInt(v.As<Vector3>()); }
}  // namespace

VELMORA_DEFINE_TYPE(GridGroupData, "Game.GridMapSystem.GridGroupData") {
    // Integer vectors travel as float vectors in records; whole numbers only.
    type.Field("width", &GridGroupData::width)
        .Field("height", &GridGroupData::height)
        .Property(
            "gridSize", ValueKind::Vector2, [](const GridGroupData& g) { return static_cast<Engine::Vector2>(g.gridSize); },
            [](GridGroupData& g, const Value& v) { g.gridSize = Engine::Vector2Int::RoundToInt(v.As<Engine::Vector2>()); })
        .Property(
            "position", ValueKind::Vector3, [](const GridGroupData& g) { return ToFloat(g.position); },
            [](GridGroupData& g, const Value& v) { g.position = ToInt(v); });
}

std::string GridGroupData::MinDistance::ToString() const { return fmt::format("{}:{}", nCellIndex, nDistance); }

void GridGroupData::Init() {
    const CellHandler& cells = CellHandler::Instance();
    // Comes first because both the nested placement and ResetPosition use it. Two blocks of 3 x 3
    // cells side by side span 6 x 3, which puts the centre 3 by 1.5 cells from the corner.
    m_center = cells.GetCenter(gridSize.x * width, gridSize.y * height);

    Engine::Transform* t = GetTransform();
    Engine::Transform* parent = t ? t->Parent() : nullptr;
    if (parent && parent->GetSceneObject()->GetComponent<GridGroupData>()) {
        // A layer group nested under the object's main group: placed by its local offset.
        Vector3 p = t->LocalPosition();
        p = Engine::Quaternion::FromToRotation(Vector3::Right(), t->Right()) * p;
        p = Engine::Quaternion::FromToRotation(Vector3::Up(), t->Up()) * p;
        // The transform marks the middle of the footprint, so the centre offset is taken off to
        // reach the corner that position stands for.
        p = p + parent->Position() - m_center;
        position = cells.WorldToGridMap(p);
        position.z = 0;
    }

    m_gridDatas.clear();
    m_gridDatas.reserve(static_cast<std::size_t>(width > 0 && height > 0 ? width * height : 0));
    // Neighbouring blocks start one gridSize apart: with gridSize (3, 2), the block in column 1,
    // row 2 starts at position + (3, 4).
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            m_gridDatas.emplace_back(gridSize.x, gridSize.y,
                                     position + Vector3Int(column * gridSize.x, row * gridSize.y, 0));
    ResetPosition();
}

void GridGroupData::ResetPosition() {
    if (Engine::Transform* t = GetTransform()) t->SetPosition(CellHandler::Instance().GridMapToWorld(position) + m_center);
}

// With bRestPos false only the cell data moves and the transform stays where it was until
// ResetPosition runs.
void GridGroupData::Move(int deltaX, int deltaY, bool bRestPos) {
    position.x += deltaX;
    position.y += deltaY;
    for (GridData& d : m_gridDatas) d.Move(deltaX, deltaY);
    if (bRestPos) ResetPosition();
}

void GridGroupData::SetBlock(bool flag) const {
    for (const GridData& d : m_gridDatas) d.SetBlock(flag);
}

// Flags carry no owner, so after SetBlock(true) a group on the map finds itself blocked.
bool GridGroupData::IsBlocked() const {
    for (const GridData& d : m_gridDatas)
        if (d.IsBlocked()) return true;
    return false;
}

std::vector<int> GridGroupData::GetCellIndexList() const {
    std::vector<int> out;
    for (const GridData& d : m_gridDatas) {
        std::vector<int> part = d.GetCellIndexList();
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Gathers the free cells next to the footprint, each once, and ranks them by the length of the way
// from fromPos through the cell to the centre. The group's own cells also qualify while their
// flags are clear.
MinHeap<GridGroupData::MinDistance> GridGroupData::GetNearCellIndex(const Vector3Int& fromPos) const {
    const CellHandler& cells = CellHandler::Instance();
    std::vector<int> around;  // first-seen order
    std::unordered_set<int> seen;
    for (int index : GetCellIndexList()) {
        cells.IndexToStruct(index).ForEachAround(cells, 3, 0, [&](int k) {
            // The walk gets 0 as its end cell and lets that cell through untested, so the flag is
            // checked again here.
            if (!cells.GetCellBlock(k) && seen.insert(k).second) around.push_back(k);
        });
    }
    MinHeap<MinDistance> heap(30);
    if (around.empty()) return heap;
    const Vector3Int c = GetCenterGridPos();
    for (int k : around) {
        const Vector3Int p = cells.IndexToPos(k);
        // With the centre at (5, 5) and fromPos at (5, 1), cell (5, 4) scores 1 + 3 = 4 and cell
        // (5, 6) scores 1 + 5 = 6, so the near side has the smaller value.
        heap.AddItem(MinDistance(k, (c - p).Magnitude() + (p - fromPos).Magnitude()));
    }
    return heap;
}

// Read from the transform, not from position, so it lags behind a Move that left the transform in
// place. With an even size the middle is a cell boundary: a 2 x 2 footprint at (4, 4) gives (5,
// 5).
Vector3Int GridGroupData::GetCenterGridPos() const {
    const Engine::Transform* t = GetTransform();
    return CellHandler::Instance().WorldToGridMap(t ? t->Position() : Vector3::Zero());
}

}  // namespace Game::GridMapSystem
