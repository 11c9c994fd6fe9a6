#pragma once
// Mesh effects on a UI graphic: copies of its mesh drawn under it in one colour, offset by a
// distance in canvas units. Shadow draws one copy (down and right by default), Outline four (at
// the diagonal corners), so a text or image stands out against any background. A disabled
// effect leaves the mesh alone.
#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/ui/graphic.h"

namespace Engine {

class BaseMeshEffect : public Behaviour, public IMeshModifier {
    VELMORA_TYPE(BaseMeshEffect, Behaviour)
public:
    Graphic* GetGraphic() const;
    void OnEnable() override { Refresh(); }
    void OnDisable() override { Refresh(); }

protected:
    // The graphic builds its mesh again with the effect's new settings.
    void Refresh();
};

class Shadow : public BaseMeshEffect {
    VELMORA_TYPE(Shadow, BaseMeshEffect)
public:
    void SetEffectColor(Color c);
    void SetEffectDistance(Vector2 d);
    void SetUseGraphicAlpha(bool use);
    void ModifyMesh(VertexHelper& vh) override;

    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;  // the copy fades with each vertex's own alpha

protected:
    // Appends copies of the mesh's first `count` vertices (and their triangles) moved by
    // (x, y) in the effect's colour; the original is drawn over them.
    void AddCopies(VertexHelper& vh, const Vector2* offsets, int copies) const;
};

class Outline : public Shadow {
    VELMORA_TYPE(Outline, Shadow)
public:
    void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace Engine
