/*
 * Turns a list of tinted rectangles into a mesh, and asks for a new one only when the list
 * changes.
 */
#include "engine/ui/rect_list_graphic.h"

namespace Engine {

VELMORA_DEFINE_TYPE(RectListGraphic, "Engine.UI.RectListGraphic") {}

void RectListGraphic::SetQuads(Quads quads) {
    if (quads == m_quads) return;
    m_quads = std::move(quads);
    SetVerticesDirty();
}

void RectListGraphic::OnPopulateMesh(VertexHelper& vh) {
    // The loop must fill exactly four vertices per quad: top left, then clockwise.
    UIVertex* v = vh.AddQuads(m_quads.size());
    for (const auto& [r, tint] : m_quads) {
        // Tint and graphic colour multiply: alpha 0.5 on both gives 0.25.
        const Color32 c = Color{tint.r * color.r, tint.g * color.g, tint.b * color.b, tint.a * color.a}.ToColor32();
        *v++ = UIVertex::Simple({r.x, r.y + r.height, 0}, c, {0, 1});
        *v++ = UIVertex::Simple({r.x + r.width, r.y + r.height, 0}, c, {1, 1});
        *v++ = UIVertex::Simple({r.x + r.width, r.y, 0}, c, {1, 0});
        *v++ = UIVertex::Simple({r.x, r.y, 0}, c, {0, 0});
    }
}

}  // namespace Engine
