/*
 * Stores tiles sparsely by cell and draws them as textured quads. SetTile is the usual way in:
 * template lists reach it through SetTileTriples, and it grows the bounds as it stores. Emit joins
 * each cell with its palette sprite and with the cell size and swizzle of the parent's grid
 * layout, then writes world-space vertices to the draw list. A stored tile is never negative, but
 * it may lie beyond the palette, so readers check the upper end.
 */
#include "engine/tilemap/tile_layer.h"

#include <string>

#include "engine/core/errors.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"

namespace Engine {

// Describes the stored fields to the type registry. Both list setters take null as an empty list
// and convert the whole list before touching the layer.
VELMORA_DEFINE_TYPE(TileLayer, "Engine.TileLayer") {
    type.Property(
            "palette", ValueKind::List,
            [](const TileLayer& t) {
                ValueList out;
                for (const auto& s : t.palette) out.emplace_back(Ref<Object>(s.Get()));
                return out;
            },
            [](TileLayer& t, const Value& v) {
                std::vector<Ref<Sprite>> palette;
                if (v.Kind() != ValueKind::Null)
                    for (const Value& e : v.As<ValueList>()) {
                        Object* o = e.Is<Ref<Object>>() ? e.As<Ref<Object>>().Get() : nullptr;
                        // An empty entry keeps its slot, so the tile indices after it still name
                        // the right sprites; only an object of another type is refused.
                        auto* sprite = dynamic_cast<Sprite*>(o);
                        if (o && !sprite) throw FormatError("TileLayer.palette holds sprites only");
                        palette.emplace_back(sprite);
                    }
                // Assigned last, so a refused entry leaves the old palette in place.
                t.palette = std::move(palette);
            })
        .Property(
            "tiles", ValueKind::List,
            [](const TileLayer& t) {
                ValueList out;
                for (int v : t.TileTriples()) out.emplace_back(int64_t{v});
                return out;
            },
            [](TileLayer& t, const Value& v) {
                std::vector<int> triples;
                if (v.Kind() != ValueKind::Null)
                    for (const Value& e : v.As<ValueList>()) {
                        if (e.Kind() != ValueKind::Int) throw FormatError("TileLayer.tiles holds integers: x, y, tile, ...");
                        triples.push_back(static_cast<int>(e.AsInteger()));
                    }
                t.SetTileTriples(triples);
            })
        .Field("color", &TileLayer::color);
}

// Any negative tile erases the cell, and erasing leaves the bounds as they are.
void TileLayer::SetTile(const Vector3Int& cell, int tile) {
    if (tile < 0) {
        m_tiles.erase(cell);
        return;
    }
    m_tiles[cell] = tile;
    // The flag tells "no tile yet" from real bounds; without it the default box would always pull
    // in the origin. Since max is excluded, a first tile at (2,3,0) gives (2,3,0) to (3,4,1), and
    // one at (0,5,0) then widens it to (0,3,0) to (3,6,1).
    if (!m_hasBounds) {
        m_bounds = {cell, cell + Vector3Int::One()};
        m_hasBounds = true;
    } else {
        m_bounds.min = Vector3Int::Min(m_bounds.min, cell);
        m_bounds.max = Vector3Int::Max(m_bounds.max, cell + Vector3Int::One());
    }
}

int TileLayer::GetTile(const Vector3Int& cell) const {
    auto it = m_tiles.find(cell);
    return it == m_tiles.end() ? kNoTile : it->second;
}

// Null for an empty cell, an index past the palette's end or an empty palette slot.
Sprite* TileLayer::GetSprite(const Vector3Int& cell) const {
    const int tile = GetTile(cell);
    if (tile < 0 || static_cast<std::size_t>(tile) >= palette.size()) return nullptr;
    return palette[static_cast<std::size_t>(tile)].Get();
}

void TileLayer::ClearAllTiles() {
    m_tiles.clear();
    m_bounds = {};
    m_hasBounds = false;
}

// Rebuilds the box from nothing by visiting each stored tile, so the cost grows with the tile
// count.
void TileLayer::CompressBounds() {
    m_hasBounds = false;
    m_bounds = {};
    for (const auto& [cell, tile] : m_tiles) {
        (void)tile;
        if (!m_hasBounds) {
            m_bounds = {cell, cell + Vector3Int::One()};
            m_hasBounds = true;
        } else {
            m_bounds.min = Vector3Int::Min(m_bounds.min, cell);
            m_bounds.max = Vector3Int::Max(m_bounds.max, cell + Vector3Int::One());
        }
    }
}

// Looks at the direct parent only, and afresh on each call, so moving the layer to another parent
// takes effect at once.
GridLayout* TileLayer::GetLayout() const {
    const Transform* t = GetTransform();
    const Transform* parent = t ? t->Parent() : nullptr;
    return parent ? parent->GetSceneObject()->GetComponent<GridLayout>() : nullptr;
}

namespace {
// The layer's cell size and swizzle: its parent's layout, unit XYZ cells without one.
struct CellFrame {
    Vector3 size = Vector3::One();
    GridLayout::CellSwizzle swizzle = GridLayout::CellSwizzle::XYZ;
};
CellFrame FrameOf(const GridLayout* layout) {
    CellFrame f;
    if (layout) {
        f.size = layout->CellSize();
        f.swizzle = layout->GetCellSwizzle();
    }
    return f;
}
}  // namespace

// Half a cell is added in x and y but not z. The size applies to the cell's own axes, so scaling
// comes before the swizzle: cell (2,1,0) of size (2,1,1) gives (5,1.5,0).
Vector3 TileLayer::GetCellCenterWorld(const Vector3Int& cell) const {
    const CellFrame f = FrameOf(GetLayout());
    const Vector3 c = Vector3::Scale(static_cast<Vector3>(cell) + Vector3{0.5f, 0.5f, 0}, f.size);
    return GetTransform()->TransformPoint(GridLayout::Swizzle(f.swizzle, c));
}

std::vector<int> TileLayer::TileTriples() const {
    std::vector<int> out;
    out.reserve(m_tiles.size() * 3);
    for (const auto& [cell, tile] : m_tiles) out.insert(out.end(), {cell.x, cell.y, tile});
    return out;
}

// The length is checked before anything is cleared. When a cell is listed twice the later triple
// wins, and a negative tile clears it.
void TileLayer::SetTileTriples(const std::vector<int>& triples) {
    if (triples.size() % 3 != 0)
        throw FormatError("TileLayer.tiles needs (x, y, tile) triples; got " + std::to_string(triples.size()) + " numbers");
    ClearAllTiles();
    for (std::size_t i = 0; i < triples.size(); i += 3) SetTile({triples[i], triples[i + 1], 0}, triples[i + 2]);
}

void TileLayer::CopyTo(Component& clone) const {
    // The inherited fields through the registry; ours directly, without the list round trip.
    for (const FieldInfo* field : Renderer::StaticType().AllFields())
        if (field->name != "enabled") field->set(clone, field->get(*this));
    // The clone must be a TileLayer, as the cast is unchecked. Bounds are copied, not recomputed,
    // so the clone keeps any slack left by erased tiles.
    auto& c = static_cast<TileLayer&>(clone);
    c.palette = palette;
    c.color = color;
    c.m_tiles = m_tiles;
    c.m_bounds = m_bounds;
    c.m_hasBounds = m_hasBounds;
}

// Made on the first call and shared by all layers; the static pointer keeps it alive behind the
// raw one returned.
Material* TileLayer::FallbackMaterial() const {
    static const std::shared_ptr<Material> sprites = DefaultMaterial("Sprites/Default");
    return sprites.get();
}

// Counts the tiles of each palette entry, then reserves and fills that entry's quads in one go.
void TileLayer::Emit(DrawList& list, const Camera&) {
    if (m_tiles.empty() || palette.empty()) return;
    const CellFrame f = FrameOf(GetLayout());
    Material* m = DrawnMaterial();
    const Matrix4x4& world = GetTransform()->LocalToWorldMatrix();
    // One key for the whole layer's position: its tiles sort together, in sorting order.
    const Vector3 layerCenter = world.GetPosition();
    const Color32 c = color.ToColor32();

    // Quads by palette entry, each entry's tiles in cell order: one draw per texture.
    std::vector<std::size_t> counts(palette.size(), 0);
    for (const auto& [cell, tile] : m_tiles) {
        (void)cell;
        // Stored tiles are not negative, so the cast cannot wrap; indices past the palette are not
        // drawn.
        if (static_cast<std::size_t>(tile) < counts.size()) ++counts[static_cast<std::size_t>(tile)];
    }
    for (std::size_t p = 0; p < palette.size(); ++p) {
        const Sprite* s = palette[p].Get();
        if (!counts[p] || !s || s->IsUnloaded() || !s->GetTexture()) continue;
        Texture2D* texture = s->GetTexture().get();
        const SpriteRect r = s->Rect();
        const float ppu = s->PixelsPerUnit();
        const float w = r.width / ppu, h = r.height / ppu;
        // At least 1, so an empty texture does not divide by zero.
        const float tw = static_cast<float>(std::max(texture->Width(), 1)), th = static_cast<float>(std::max(texture->Height(), 1));
        // Texture coordinates are fractions: x 32 and width 16 in a 64-pixel texture give 0.5 to
        // 0.75.
        const float u0 = r.x / tw, u1 = (r.x + r.width) / tw, v0 = r.y / th, v1 = (r.y + r.height) / th;
        // Room for exactly counts[p] quads of four vertices, so the loop below must pick the same
        // tiles as the count above.
        RenderVertex* v = list.AddQuads(KeyFor(m, texture, list, layerCenter), counts[p]);
        for (const auto& [cell, tile] : m_tiles) {
            if (static_cast<std::size_t>(tile) != p) continue;
            // The sprite's pivot on the cell's centre, in the cells' plane.
            const float cx = (static_cast<float>(cell.x) + 0.5f) * f.size.x, cy = (static_cast<float>(cell.y) + 0.5f) * f.size.y;
            const float cz = static_cast<float>(cell.z) * f.size.z;
            // The pivot is a fraction of the sprite's size: with cx 2.5, width 1 and pivot 0.5 the
            // left edge is at 2.
            const float x0 = cx - s->PivotX() * w, y0 = cy - s->PivotY() * h;
            // Swizzle first, then the layer's matrix, the same order as in GetCellCenterWorld.
            auto at = [&](float x, float y) { return world.MultiplyPoint3x4(GridLayout::Swizzle(f.swizzle, {x, y, cz})); };
            // Corners go top left, top right, bottom right, bottom left in the cells' axes, each
            // paired with its texture corner.
            v[0] = {at(x0, y0 + h), c, {u0, v1}, {}, {}, {}};
            v[1] = {at(x0 + w, y0 + h), c, {u1, v1}, {}, {}, {}};
            v[2] = {at(x0 + w, y0), c, {u1, v0}, {}, {}, {}};
            v[3] = {at(x0, y0), c, {u0, v0}, {}, {}, {}};
            v += 4;
        }
    }
}

}  // namespace Engine
