#pragma once
// What one camera draws in one frame: meshes in world space (or canvas space for overlay UI)
// with the material and texture they draw with and their sort keys. Sorting orders the items by
// render queue, sorting layer, order in layer and distance; batching merges consecutive items
// that share material and texture into one draw.
#include <cstdint>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace Engine {

class Material;
class Texture2D;

struct RenderVertex {
    Vector3 position;
    Color32 color;
    Vector2 uv0, uv1, uv2, uv3;
};

struct DrawKey {
    Material* material = nullptr;
    Texture2D* texture = nullptr;  // the item's main texture (null: the material's own)
    int queue = 2000;
    int layer = 0;  // the sorting layer's value
    int order = 0;
    float distance = 0;  // along the camera's view; transparent queues draw far ones first
    bool lines = false;  // index pairs drawn as lines instead of triangles
    // 0 or more: the item draws what the target holds behind it, blurred by this strength (0 to
    // 1), as its main texture. Such an item is a batch of its own.
    float backdropBlur = -1;
};

struct DrawBatch {
    Material* material;
    Texture2D* texture;
    uint32_t firstIndex;
    uint32_t indexCount;
    bool lines;
    float backdropBlur;  // as DrawKey's
};

class DrawList {
public:
    // Queues from this one on sort back to front.
    static constexpr int kTransparentQueue = 2501;

    void Clear();
    // The camera's position and view direction: distances are measured along it.
    void SetView(Vector3 origin, Vector3 forward) {
        m_origin = origin;
        m_forward = forward;
    }
    float DistanceOf(Vector3 world) const { return Vector3::Dot(world - m_origin, m_forward); }
    // A mesh of `vertexCount` vertices; `indices` count from 0 within it. Returns its vertices.
    RenderVertex* AddMesh(const DrawKey& key, size_t vertexCount, const uint32_t* indices, size_t indexCount);
    // Quads of 4 vertices each (top-left, top-right, bottom-right, bottom-left), two triangles each.
    RenderVertex* AddQuads(const DrawKey& key, size_t quadCount);
    bool Empty() const { return m_items.empty(); }
    // Whether an item needs what lies behind it (DrawKey::backdropBlur).
    bool HasBackdrops() const { return m_backdrops; }
    size_t ItemCount() const { return m_items.size(); }

    // Sorts (stable for equal keys), builds the index stream in draw order and the batches;
    // with `batching` off, every item is a draw of its own.
    void Finish(bool batching = true);
    const std::vector<RenderVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_sortedIndices; }
    const std::vector<DrawBatch>& Batches() const { return m_batches; }

private:
    struct Item {
        DrawKey key;
        uint32_t first, count;  // quads: first vertex and quad count; meshes: their indices
        bool quads;
    };
    struct SortEntry {
        uint64_t key;   // queue, layer, order
        uint64_t tail;  // the distance's ordered bits (negated for back-to-front queues), then the item
    };
    std::vector<RenderVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<Item> m_items;
    std::vector<SortEntry> m_order;
    Vector3 m_origin, m_forward{0, 0, 1};
    std::vector<uint32_t> m_sortedIndices;
    std::vector<DrawBatch> m_batches;
    bool m_backdrops = false;
};

}  // namespace Engine
