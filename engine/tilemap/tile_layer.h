#pragma once
// A layer of tiles on a child of a grid layout: a sprite per used cell, drawn as quads in the
// cells' plane with the renderer's sorting layer and order. Tiles name entries of the layer's
// palette; the bounds grow with the tiles set and shrink only on CompressBounds.
#include <map>
#include <memory>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/grid/grid_layout.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"

namespace Engine {

// Cells from min (included) to max (excluded) on every axis.
struct BoundsInt {
    Vector3Int min;
    Vector3Int max;

    Vector3Int size() const { return max - min; }
    bool Contains(const Vector3Int& p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y && p.z >= min.z && p.z < max.z;
    }
    friend bool operator==(const BoundsInt&, const BoundsInt&) = default;
};

class TileLayer : public Renderer {
    VELMORA_TYPE(TileLayer, Renderer)
public:
    static constexpr int kNoTile = -1;

    // tile: a palette index; kNoTile clears the cell. Setting a tile grows the bounds.
    void SetTile(const Vector3Int& cell, int tile);
    int GetTile(const Vector3Int& cell) const;
    bool HasTile(const Vector3Int& cell) const { return GetTile(cell) != kNoTile; }
    // The palette's sprite for the cell, or null.
    Sprite* GetSprite(const Vector3Int& cell) const;
    // Clears every tile and the bounds.
    void ClearAllTiles();
    int TileCount() const { return static_cast<int>(m_tiles.size()); }

    const BoundsInt& cellBounds() const noexcept { return m_bounds; }
    // Shrinks the bounds to the cells that hold a tile (empty bounds at the origin when none).
    void CompressBounds();

    // The grid layout on the parent that places the cells (null when there is none).
    GridLayout* GetLayout() const;
    // A cell's centre in the world, through the parent's layout and this layer's transform.
    Vector3 GetCellCenterWorld(const Vector3Int& cell) const;

    // Sprites by tile index; a template lists them as asset references.
    std::vector<Ref<Sprite>> palette;
    Color color = Color::White();

    // Flattened (x, y, tile) triples in cell order, the form templates store.
    std::vector<int> TileTriples() const;
    // Replaces the tiles from (x, y, tile) triples; FormatError on a ragged list (nothing changed).
    void SetTileTriples(const std::vector<int>& triples);

    void CopyTo(Component& clone) const override;
    void Emit(DrawList& list, const Camera& camera) override;
    Material* FallbackMaterial() const override;

private:
    struct CellOrder {
        bool operator()(const Vector3Int& a, const Vector3Int& b) const {
            if (a.z != b.z) return a.z < b.z;
            if (a.y != b.y) return a.y < b.y;
            return a.x < b.x;
        }
    };
    // Ordered by (z, y, x): drawing and the stored form follow one stable order.
    std::map<Vector3Int, int, CellOrder> m_tiles;
    BoundsInt m_bounds;
    bool m_hasBounds = false;
};

}  // namespace Engine
