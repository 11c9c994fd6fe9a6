#include "engine/ui/mesh_effects.h"

#include <cmath>
#include <vector>

#include "engine/core/scene_object.h"

namespace Engine {

VELMORA_DEFINE_TYPE(BaseMeshEffect, "Engine.UI.BaseMeshEffect") {}

VELMORA_DEFINE_TYPE(Shadow, "Engine.UI.Shadow") {
    type.Property("effectColor", ValueKind::Color, [](const Shadow& s) { return s.effectColor; },
                  [](Shadow& s, const Value& v) { s.SetEffectColor(v.As<Color>()); })
        .Property("effectDistance", ValueKind::Vector2, [](const Shadow& s) { return s.effectDistance; },
                  [](Shadow& s, const Value& v) { s.SetEffectDistance(v.As<Vector2>()); })
        .Property("useGraphicAlpha", ValueKind::Bool, [](const Shadow& s) { return s.useGraphicAlpha; },
                  [](Shadow& s, const Value& v) { s.SetUseGraphicAlpha(v.As<bool>()); });
}

VELMORA_DEFINE_TYPE(Outline, "Engine.UI.Outline") {}

Graphic* BaseMeshEffect::GetGraphic() const { return GetSceneObject() ? GetSceneObject()->GetComponent<Graphic>() : nullptr; }

void BaseMeshEffect::Refresh() {
    if (Graphic* g = GetGraphic()) g->SetVerticesDirty();
}

void Shadow::SetEffectColor(Color c) {
    effectColor = c;
    Refresh();
}

void Shadow::SetEffectDistance(Vector2 d) {
    effectDistance = d;
    Refresh();
}

void Shadow::SetUseGraphicAlpha(bool use) {
    useGraphicAlpha = use;
    Refresh();
}

void Shadow::AddCopies(VertexHelper& vh, const Vector2* offsets, int copies) const {
    const std::vector<UIVertex> original = vh.Vertices();
    const std::vector<uint32_t> indices = vh.Indices();
    if (original.empty()) return;
    const Color32 tint = effectColor.ToColor32();
    std::vector<UIVertex> vertices;
    vertices.reserve(original.size() * static_cast<size_t>(copies + 1));
    for (int k = 0; k < copies; ++k)
        for (UIVertex v : original) {
            v.position.x += offsets[k].x;
            v.position.y += offsets[k].y;
            const uint8_t a = useGraphicAlpha ? static_cast<uint8_t>(std::lround(tint.a * (v.color.a / 255.0f))) : tint.a;
            v.color = {tint.r, tint.g, tint.b, a};
            vertices.push_back(v);
        }
    vertices.insert(vertices.end(), original.begin(), original.end());
    vh.Clear();
    vh.Reserve(vertices.size(), indices.size() * static_cast<size_t>(copies + 1));
    for (const UIVertex& v : vertices) vh.AddVert(v);
    const auto n = static_cast<int>(original.size());
    for (int k = 0; k <= copies; ++k)
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            vh.AddTriangle(static_cast<int>(indices[i]) + k * n, static_cast<int>(indices[i + 1]) + k * n, static_cast<int>(indices[i + 2]) + k * n);
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled()) return;
    AddCopies(vh, &effectDistance, 1);
}

void Outline::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled()) return;
    const Vector2 d = effectDistance;
    const Vector2 corners[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    AddCopies(vh, corners, 4);
}

}  // namespace Engine
