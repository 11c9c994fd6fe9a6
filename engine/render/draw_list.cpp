#include "engine/render/draw_list.h"

#include <algorithm>
#include <numeric>

namespace Engine {

void DrawList::Clear() {
    m_vertices.clear();
    m_indices.clear();
    m_items.clear();
    m_sortedIndices.clear();
    m_batches.clear();
}

RenderVertex* DrawList::AddMesh(const DrawKey& key, size_t vertexCount, const uint32_t* indices, size_t indexCount) {
    const auto base = static_cast<uint32_t>(m_vertices.size());
    m_items.push_back({key, static_cast<uint32_t>(m_indices.size()), static_cast<uint32_t>(indexCount)});
    for (size_t i = 0; i < indexCount; ++i) m_indices.push_back(base + indices[i]);
    m_vertices.resize(m_vertices.size() + vertexCount);
    return m_vertices.data() + base;
}

RenderVertex* DrawList::AddQuads(const DrawKey& key, size_t quadCount) {
    const auto base = static_cast<uint32_t>(m_vertices.size());
    m_items.push_back({key, static_cast<uint32_t>(m_indices.size()), static_cast<uint32_t>(quadCount * 6)});
    for (uint32_t q = 0; q < quadCount; ++q) {
        const uint32_t v = base + q * 4;
        m_indices.insert(m_indices.end(), {v, v + 1, v + 2, v + 2, v + 3, v});
    }
    m_vertices.resize(m_vertices.size() + quadCount * 4);
    return m_vertices.data() + base;
}

void DrawList::Finish(bool batching) {
    m_order.resize(m_items.size());
    std::iota(m_order.begin(), m_order.end(), 0u);
    std::stable_sort(m_order.begin(), m_order.end(), [this](uint32_t ia, uint32_t ib) {
        const DrawKey& a = m_items[ia].key;
        const DrawKey& b = m_items[ib].key;
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.distance != b.distance) return a.queue >= kTransparentQueue ? a.distance > b.distance : a.distance < b.distance;
        return false;
    });
    m_sortedIndices.clear();
    m_sortedIndices.reserve(m_indices.size());
    m_batches.clear();
    for (uint32_t i : m_order) {
        const Item& item = m_items[i];
        if (item.indexCount == 0) continue;
        const auto first = static_cast<uint32_t>(m_sortedIndices.size());
        m_sortedIndices.insert(m_sortedIndices.end(), m_indices.begin() + item.firstIndex,
                               m_indices.begin() + item.firstIndex + item.indexCount);
        if (batching && !m_batches.empty() && m_batches.back().material == item.key.material &&
            m_batches.back().texture == item.key.texture && m_batches.back().lines == item.key.lines)
            m_batches.back().indexCount += item.indexCount;
        else
            m_batches.push_back({item.key.material, item.key.texture, first, item.indexCount, item.key.lines});
    }
}

}  // namespace Engine
