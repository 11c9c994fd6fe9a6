/*
 * Collects meshes and quads for a frame, then turns them into one sorted index stream and the
 * batches that draw ranges of it. The add methods append vertices and an item holding its key;
 * Finish sorts small entries that refer to the items, writes their indices in that order and
 * merges neighbours. Vertices never move during sorting, only indices are reordered.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <bit>

namespace Engine {

namespace {
// Shifts the signed range to 0..65535 so that negatives sort first as unsigned: -1 gives 32767 and
// 0 gives 32768. Values beyond 16 bits are clamped and so tie with the limit.
uint64_t Field16(int v) { return static_cast<uint64_t>(std::clamp(v, -32768, 32767) + 32768); }
// A float's bits as an unsigned number in the float's order (-0 and 0 equal; NaN sorts last).
uint32_t Ordered(float f) {
    if (f == 0.0f) f = 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    // Negatives are inverted because their raw bits grow with magnitude; positives get the top bit
    // to land above them. So -1 becomes 0x407FFFFF and 1 becomes 0xBF800000.
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}
}  // namespace

void DrawList::Clear() {
    m_vertices.clear();
    m_indices.clear();
    m_items.clear();
    m_sortedIndices.clear();
    m_batches.clear();
    m_backdrops = false;
}

// Indices are rebased to the shared vertex array: with 10 vertices already stored, index 2 becomes
// 12. The caller fills in the vertices through the returned pointer, which the next add may
// invalidate by growing the array.
RenderVertex* DrawList::AddMesh(const DrawKey& key, size_t vertexCount, const uint32_t* indices, size_t indexCount) {
    const auto base = static_cast<uint32_t>(m_vertices.size());
    m_backdrops = m_backdrops || key.backdropBlur >= 0;
    m_items.push_back({key, static_cast<uint32_t>(m_indices.size()), static_cast<uint32_t>(indexCount), false});
    for (size_t i = 0; i < indexCount; ++i) m_indices.push_back(base + indices[i]);
    m_vertices.resize(m_vertices.size() + vertexCount);
    return m_vertices.data() + base;
}

RenderVertex* DrawList::AddQuads(const DrawKey& key, size_t quadCount) {
    const auto base = static_cast<uint32_t>(m_vertices.size());
    m_backdrops = m_backdrops || key.backdropBlur >= 0;
    // Quads store their first vertex rather than an index offset; Finish generates their indices.
    m_items.push_back({key, base, static_cast<uint32_t>(quadCount), true});
    m_vertices.resize(m_vertices.size() + quadCount * 4);
    return m_vertices.data() + base;
}

void DrawList::Finish(bool batching) {
    m_order.clear();
    m_order.reserve(m_items.size());
    size_t indexTotal = 0;
    for (uint32_t i = 0; i < m_items.size(); ++i) {
        const DrawKey& k = m_items[i].key;
        const uint64_t key = Field16(k.queue) << 32 | Field16(k.layer) << 16 | Field16(k.order);
        // Negation makes the ascending sort put far items first: distances 10 and 5 become -10 and
        // -5.
        const float distance = k.queue >= kTransparentQueue ? -k.distance : k.distance;
        m_order.push_back({key, uint64_t{Ordered(distance)} << 32 | i});
        indexTotal += m_items[i].quads ? m_items[i].count * 6 : m_items[i].count;
    }
    // The item index last keeps equal keys in the order they were added.
    std::sort(m_order.begin(), m_order.end(),
              [](const SortEntry& a, const SortEntry& b) { return a.key != b.key ? a.key < b.key : a.tail < b.tail; });
    m_sortedIndices.resize(indexTotal);
    m_batches.clear();
    uint32_t* out = m_sortedIndices.data();
    for (const SortEntry& e : m_order) {
        // The cast keeps the low 32 bits of the tail, which are the item index.
        const Item& item = m_items[static_cast<uint32_t>(e.tail)];
        const auto first = static_cast<uint32_t>(out - m_sortedIndices.data());
        if (item.quads) {
            for (uint32_t q = 0, v = item.first; q < item.count; ++q, v += 4) {
                // For v = 4 this writes 4, 5, 6 and 6, 7, 4.
                out[0] = v, out[1] = v + 1, out[2] = v + 2, out[3] = v + 2, out[4] = v + 3, out[5] = v;
                out += 6;
            }
        } else {
            out = std::copy_n(m_indices.begin() + item.first, item.count, out);
        }
        const auto count = static_cast<uint32_t>(out - m_sortedIndices.data()) - first;
        // An item without indices makes no batch and does not keep its neighbours from merging.
        if (count == 0) continue;
        DrawBatch* last = m_batches.empty() ? nullptr : &m_batches.back();
        // Indices are written back to back, so extending the last batch's count covers this item
        // too. Queue, layer and order may differ, as the stream already holds the draw order.
        if (batching && last && last->material == item.key.material && last->texture == item.key.texture && last->lines == item.key.lines &&
            last->backdropBlur < 0 && item.key.backdropBlur < 0)
            last->indexCount += count;
        else
            m_batches.push_back({item.key.material, item.key.texture, first, count, item.key.lines, item.key.backdropBlur});
    }
}

}  // namespace Engine
