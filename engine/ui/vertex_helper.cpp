/*
 * Keeps a mesh as a vertex list and an index list read in threes, numbering appended quads from
 * the current vertex count and converting to and from streams that share no vertices.
 */
#include "engine/ui/vertex_helper.h"

#include "engine/core/errors.h"

namespace Engine {

void VertexHelper::Clear() {
    m_vertices.clear();
    m_indices.clear();
}

void VertexHelper::AddTriangle(int a, int b, int c) {
    const int n = CurrentVertCount();
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) throw ArgumentOutOfRangeError("a triangle names a vertex the mesh does not have");
    m_indices.insert(m_indices.end(), {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    const auto start = static_cast<uint32_t>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), quad, quad + 4);
    const uint32_t triangles[6] = {start, start + 1, start + 2, start + 2, start + 3, start};
    m_indices.insert(m_indices.end(), triangles, triangles + 6);
}

// The pointer leads into m_vertices, so it holds only until the next call that grows or replaces
// them. With 4 vertices present and a count of 2, the new quads start at 4 and 8.
UIVertex* VertexHelper::AddQuads(size_t count) {
    const auto start = static_cast<uint32_t>(m_vertices.size());
    m_vertices.resize(m_vertices.size() + count * 4);
    for (uint32_t q = 0, v = start; q < count; ++q, v += 4) m_indices.insert(m_indices.end(), {v, v + 1, v + 2, v + 2, v + 3, v});
    return m_vertices.data() + start;
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    Clear();
    m_vertices = stream;
    // One or two vertices left over at the end stay in the mesh without a triangle: 7 vertices
    // give triangles at 0 and 3 only.
    for (size_t i = 0; i + 2 < stream.size(); i += 3)
        m_indices.insert(m_indices.end(), {static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i + 2)});
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(m_indices.size());
    for (uint32_t i : m_indices) stream.push_back(m_vertices[i]);
}

}  // namespace Engine
