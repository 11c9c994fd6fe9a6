#pragma once
// The grid layout component: square (or box) cells laid out in the object's local space.
// A cell's world position is its minimum corner, with the object's transform applied.
#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace Engine {

class GridLayout : public Component {
    VELMORA_TYPE(GridLayout, Component)
public:
    // How cell axes map onto local axes. Only XYZ and XZY are supported; the others are
    // accepted as values but raise NotImplementedError when used.
    enum class CellSwizzle { XYZ = 0, XZY = 1, YXZ = 2, YZX = 3, ZXY = 4, ZYX = 5 };

    const Vector3& CellSize() const noexcept { return m_cellSize; }
    void SetCellSize(const Vector3& size) { m_cellSize = size; }
    CellSwizzle GetCellSwizzle() const noexcept { return m_cellSwizzle; }
    void SetCellSwizzle(CellSwizzle swizzle) { m_cellSwizzle = swizzle; }

    // Cell corner in the layout's local space, and in the world.
    Vector3 CellToLocal(const Vector3Int& cell) const;
    Vector3 CellToWorld(const Vector3Int& cell) const;
    // The cell holding a local or world point (floor on every axis).
    Vector3Int LocalToCell(const Vector3& local) const;
    Vector3Int WorldToCell(const Vector3& world) const;

    // Reorders a vector between cell axes and local axes (both swizzles are their own inverse).
    static Vector3 Swizzle(CellSwizzle swizzle, const Vector3& v);

private:
    Vector3 m_cellSize = Vector3::One();
    CellSwizzle m_cellSwizzle = CellSwizzle::XYZ;
};

}  // namespace Engine
