#pragma once
// The mesh a UI element builds and its mesh modifiers change: vertices with position, normal,
// tangent, colour and four texture-coordinate channels (uv0-uv3), and triangles. A quad is four
// vertices (top-left, top-right, bottom-right, bottom-left) and the triangles (0, 1, 2) and
// (2, 3, 0), so its vertex stream is top-left, top-right, bottom-right, bottom-right,
// bottom-left, top-left.
#include <cstdint>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace Engine {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector4 uv0, uv1, uv2, uv3;

    static UIVertex Simple(Vector3 position, Color32 color, Vector2 uv) {
        UIVertex v;
        v.position = position;
        v.color = color;
        v.uv0 = {uv.x, uv.y, 0, 0};
        return v;
    }
};

class VertexHelper {
public:
    void Clear();
    void Reserve(size_t vertices, size_t indices) {
        m_vertices.reserve(vertices);
        m_indices.reserve(indices);
    }
    int CurrentVertCount() const { return static_cast<int>(m_vertices.size()); }
    int CurrentIndexCount() const { return static_cast<int>(m_indices.size()); }
    void PopulateUIVertex(UIVertex& vertex, int index) const { vertex = m_vertices.at(static_cast<size_t>(index)); }
    void SetUIVertex(const UIVertex& vertex, int index) { m_vertices.at(static_cast<size_t>(index)) = vertex; }
    void AddVert(const UIVertex& vertex) { m_vertices.push_back(vertex); }
    void AddTriangle(int a, int b, int c);
    // Four vertices in the order top-left, top-right, bottom-right, bottom-left.
    void AddUIVertexQuad(const UIVertex (&quad)[4]);
    // `count` quads at the end: returns their 4 * count vertices (filled in by the caller, each
    // quad in the order above) and adds their triangles.
    UIVertex* AddQuads(size_t count);
    // Replaces the mesh by a stream of triangles (three vertices each).
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // The triangles as a stream of vertices, three per triangle.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    const std::vector<UIVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }

private:
    std::vector<UIVertex> m_vertices;
    std::vector<uint32_t> m_indices;
};

}  // namespace Engine
