/*
 * Converts between cell indices and positions. Going out, a cell is scaled by the cell size,
 * reordered to local axes and then transformed to world space; coming back, the same steps are
 * undone in reverse order. Size and swizzle are also registered as named properties, the swizzle
 * as an integer.
 */
#include "engine/grid/grid_layout.h"

#include <string>

#include "engine/core/errors.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace Engine {

VELMORA_DEFINE_TYPE(GridLayout, "Engine.GridLayout") {
    type.Property(
            "cellSize", ValueKind::Vector3, [](const GridLayout& g) { return g.CellSize(); },
            [](GridLayout& g, const Value& v) { g.SetCellSize(v.As<Vector3>()); })
        .Property(
            "cellSwizzle", ValueKind::Int, [](const GridLayout& g) { return static_cast<int64_t>(g.GetCellSwizzle()); },
            [](GridLayout& g, const Value& v) { g.SetCellSwizzle(static_cast<GridLayout::CellSwizzle>(v.AsInteger())); });
}

// Exchanging y and z twice restores the vector, so one function serves both directions.
Vector3 GridLayout::Swizzle(CellSwizzle swizzle, const Vector3& v) {
    switch (swizzle) {
        case CellSwizzle::XYZ: return v;
        case CellSwizzle::XZY: return {v.x, v.z, v.y};
        default: break;
    }
    throw NotImplementedError("cell swizzle " + std::to_string(static_cast<int>(swizzle)) + " is not supported");
}

Vector3 GridLayout::CellToLocal(const Vector3Int& cell) const {
    // Scaling comes first because the size is given in cell axes. With XZY, cell (1, 2, 3) and
    // size (1, 1, 2) give (1, 2, 6), then (1, 6, 2).
    return Swizzle(m_cellSwizzle, Vector3::Scale(static_cast<Vector3>(cell), m_cellSize));
}

Vector3 GridLayout::CellToWorld(const Vector3Int& cell) const {
    const Vector3 local = CellToLocal(cell);
    const Transform* t = GetTransform();
    // Without a transform, local and world space are taken as the same.
    return t ? t->TransformPoint(local) : local;
}

Vector3Int GridLayout::LocalToCell(const Vector3& local) const {
    const Vector3 v = Swizzle(m_cellSwizzle, local);
    // Floor, not truncation, keeps cells equally wide across zero: with size 1, -0.5 falls in cell
    // -1, not 0.
    return {Mathf::FloorToInt(v.x / m_cellSize.x), Mathf::FloorToInt(v.y / m_cellSize.y),
            Mathf::FloorToInt(v.z / m_cellSize.z)};
}

Vector3Int GridLayout::WorldToCell(const Vector3& world) const {
    const Transform* t = GetTransform();
    return LocalToCell(t ? t->InverseTransformPoint(world) : world);
}

}  // namespace Engine
