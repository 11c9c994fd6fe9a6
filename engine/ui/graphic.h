#pragma once
// The drawable UI element: a colour, a material (the default UI material when none is set) and
// the mesh it builds in its rectangle. Changes mark it dirty (layout, vertices, material) and the
// canvas rebuilds only what is dirty before drawing. Components on the same object change the
// result: material modifiers (GetModifiedMaterial, in component order) and mesh modifiers
// (ModifyMesh, in component order).
#include <memory>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/ui/vertex_helper.h"

namespace Engine {

class Canvas;
class RectTransform;

class IMaterialModifier {
public:
    virtual ~IMaterialModifier() = default;
    virtual Material* GetModifiedMaterial(Material* baseMaterial) = 0;
};

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class Graphic : public Behaviour {
    VELMORA_TYPE(Graphic, Behaviour)
public:
    // The UI's default material ("UI/Default"), shared.
    static Material* DefaultGraphicMaterial();

    Color GetColor() const { return color; }
    void SetColor(Color c);
    // The element's own material, or the default one.
    Material* GetMaterial() const;
    void SetMaterial(std::shared_ptr<Material> m);
    void SetMaterial(Material* m);  // kept alive by its owner
    // The material after the masks above (a maskable element under `stencilDepth` stencil masks
    // draws only inside them) and every material modifier of the object.
    Material* MaterialForRendering(int stencilDepth);
    // The same with the depth looked up in the hierarchy.
    Material* MaterialForRendering();
    // The texture drawn (_MainTex); null draws white.
    virtual Texture2D* MainTexture() const { return nullptr; }
    // 0 or more: the element draws what lies behind it, blurred by this strength (0 to 1), as its
    // main texture. Negative (all but the UI blur): its own texture.
    virtual float BackdropBlur() const { return -1; }

    RectTransform* GetRectTransform() const;
    Rect GetPixelAdjustedRect() const;
    Canvas* GetCanvas() const;

    // Its sizes changed: the layout that reads them rebuilds.
    void SetLayoutDirty();
    void SetVerticesDirty() { m_verticesDirty = true; }
    void SetMaterialDirty() { m_materialDirty = true; }
    void SetAllDirty();
    bool IsVerticesDirty() const { return m_verticesDirty; }
    bool IsLayoutDirty() const { return m_layoutDirty; }
    bool IsMaterialDirty() const { return m_materialDirty; }

    // The mesh in the element's local space, rebuilt when the vertices are dirty or its rectangle
    // changed: OnPopulateMesh, then every mesh modifier.
    const VertexHelper& Mesh();

    // A colour the drawing multiplies into the element's vertices, apart from its own colour
    // (selectables' colour transitions): fades from the tint it shows now to `target` over
    // `duration` seconds (unscaled when ignoreTimeScale); without useAlpha the alpha stays.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    Color CurrentTint() const;

    Color color = Color::White();
    Ref<Material> material;
    bool raycastTarget = true;
    bool maskable = true;  // masks above clip it

    void OnEnable() override { SetAllDirty(); }
    // Type, fill, alignment and the like written from a script: build again.
    void OnFieldWritten() override { SetAllDirty(); }

protected:
    // What GetMaterial gives when no material is set.
    virtual Material* DefaultMaterialOfElement() const { return DefaultGraphicMaterial(); }
    // Builds the element's own mesh (a quad over its rectangle by default).
    virtual void OnPopulateMesh(VertexHelper& vh);
    // True when the mesh must be built again for a reason of the element's own.
    virtual bool MeshIsStale() const { return false; }

private:
    std::shared_ptr<Material> m_heldMaterial;
    Material* m_modified = nullptr;
    std::shared_ptr<Material> m_maskVariant;
    int m_stencilDepth = 0;
    VertexHelper m_mesh;
    Rect m_meshRect;
    bool m_layoutDirty = true, m_verticesDirty = true, m_materialDirty = true;
    Color m_tintFrom = Color::White(), m_tintTo = Color::White();
    double m_tintStart = 0;
    float m_tintDuration = 0;
    bool m_tintUnscaled = true;
};

}  // namespace Engine
