/*
 * Base behaviour of a drawn UI element: it builds its mesh and picks its material on demand and
 * caches both. Setters only raise dirty flags; the work happens when Mesh or MaterialForRendering
 * is next called. Other components on the object can then alter the result through the modifier
 * interfaces. Color fades are kept as start, target and clock, and are evaluated whenever the tint
 * is read.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/stencil_material.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Graphic, "Engine.UI.Graphic") {
    // Written through SetColor, so that a change made by way of the type's properties also
    // rebuilds the vertices.
    type.Property("color", ValueKind::Color, [](const Graphic& g) { return g.color; },
                  [](Graphic& g, const Value& v) { g.SetColor(v.As<Color>()); })
        .Field("material", &Graphic::material)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("maskable", &Graphic::maskable);
}

Material* Graphic::DefaultGraphicMaterial() {
    // The static shared pointer keeps the material alive, so the raw pointer handed out stays
    // valid.
    static const std::shared_ptr<Material> material = DefaultMaterial("UI/Default");
    return material.get();
}

void Graphic::SetColor(Color c) {
    color = c;
    // The color is baked into the vertices, so the mesh has to be built again.
    SetVerticesDirty();
}

Material* Graphic::GetMaterial() const {
    if (Material* m = material.Get(); m && !m->IsUnloaded()) return m;
    return DefaultMaterialOfElement();
}

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
    // Must come before the move, which leaves m empty. The held pointer keeps the material alive
    // for this graphic; the raw pointer overload drops it, so there the caller has to keep the
    // material alive.
    material = m.get();
    m_heldMaterial = std::move(m);
    SetMaterialDirty();
}

void Graphic::SetMaterial(Material* m) {
    material = m;
    m_heldMaterial.reset();
    SetMaterialDirty();
}

Material* Graphic::MaterialForRendering() { return MaterialForRendering(MaskUtilities::GetStencilDepth(*GetTransform())); }

Material* Graphic::MaterialForRendering(int stencilDepth) {
    if (!maskable) stencilDepth = 0;
    // The stencil depth is part of the cache check, so moving the element under another number of
    // masks rebuilds the material without any dirty flag.
    if (m_materialDirty || !m_modified || stencilDepth != m_stencilDepth) {
        Material* m = GetMaterial();
        m_maskVariant.reset();
        if (stencilDepth > 0) {
            // Draw only where every mask above has set its bit; write nothing.
            const auto bits = static_cast<uint8_t>((1 << std::min(stencilDepth, 8)) - 1);
            // One low bit per mask above: depth 3 gives (1 << 3) - 1 = 7. The cap at 8 gives 255,
            // the most a byte can hold.
            m_maskVariant = StencilMaterial::Add(m, bits, StencilOp::Keep, CompareFunction::Equal, kColorWriteAll, bits, 0);
            m = m_maskVariant.get();
        }
        m_stencilDepth = stencilDepth;
        // Modifiers chain in component order, each receiving the previous one's material, and the
        // first receives the mask variant if there is one. Disabled behaviours are left out.
        for (const auto& c : GetSceneObject()->Components())
            if (auto* modifier = dynamic_cast<IMaterialModifier*>(c.get()))
                if (auto* b = dynamic_cast<Behaviour*>(c.get()); !b || b->IsActiveAndEnabled()) m = modifier->GetModifiedMaterial(m);
        // A null at the end of the chain falls back to the element's default, so that a modifier
        // cannot leave the element without a material.
        m_modified = m ? m : DefaultMaterialOfElement();
        m_materialDirty = false;
    }
    return m_modified;
}

RectTransform* Graphic::GetRectTransform() const { return GetSceneObject() ? GetSceneObject()->GetComponent<RectTransform>() : nullptr; }

Rect Graphic::GetPixelAdjustedRect() const {
    const RectTransform* rt = GetRectTransform();
    return rt ? rt->GetRect() : Rect(-50, -50, 100, 100);
}

Canvas* Graphic::GetCanvas() const { return GetSceneObject()->GetComponentInParent<Canvas>(); }

void Graphic::SetLayoutDirty() {
    m_layoutDirty = true;
    if (auto* rt = GetRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Graphic::SetAllDirty() {
    m_verticesDirty = m_materialDirty = true;
    SetLayoutDirty();
}

const VertexHelper& Graphic::Mesh() {
    const Rect r = GetPixelAdjustedRect();
    // The rect is compared as well, so resizing the element rebuilds the mesh even when nobody
    // marked it dirty.
    if (m_verticesDirty || MeshIsStale() || r.x != m_meshRect.x || r.y != m_meshRect.y || r.width != m_meshRect.width || r.height != m_meshRect.height) {
        m_mesh.Clear();
        OnPopulateMesh(m_mesh);
        // Runs after the mesh is filled, in component order, so each modifier sees the vertices
        // its predecessors left.
        for (const auto& c : GetSceneObject()->Components())
            if (auto* modifier = dynamic_cast<IMeshModifier*>(c.get()))
                if (auto* b = dynamic_cast<Behaviour*>(c.get()); !b || b->IsActiveAndEnabled()) modifier->ModifyMesh(m_mesh);
        m_meshRect = r;
        m_verticesDirty = false;
        m_layoutDirty = false;
    }
    return m_mesh;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Color32 c = color.ToColor32();
    // Corners run from (x, y + height) around to (x, y), with texture v = 1 at the y + height
    // edge.
    const UIVertex quad[4] = {UIVertex::Simple({r.x, r.y + r.height, 0}, c, {0, 1}), UIVertex::Simple({r.x + r.width, r.y + r.height, 0}, c, {1, 1}),
                              UIVertex::Simple({r.x + r.width, r.y, 0}, c, {1, 0}), UIVertex::Simple({r.x, r.y, 0}, c, {0, 0})};
    vh.AddUIVertexQuad(quad);
}

}  // namespace Engine

namespace Engine {

Color Graphic::CurrentTint() const {
    // Without a duration the target applies at once, which also keeps the division below from
    // dividing by zero.
    if (m_tintDuration <= 0) return m_tintTo;
    const double now = m_tintUnscaled ? Time::UnscaledTime() : Time::GameTime();
    // With start 10, duration 2 and now 10.5, t is 0.25, so an alpha going from 1 to 0 reads 0.75.
    // The clamp holds the target once the time is over.
    const float t = Mathf::Clamp01(static_cast<float>((now - m_tintStart) / m_tintDuration));
    return {Mathf::LerpUnclamped(m_tintFrom.r, m_tintTo.r, t), Mathf::LerpUnclamped(m_tintFrom.g, m_tintTo.g, t),
            Mathf::LerpUnclamped(m_tintFrom.b, m_tintTo.b, t), Mathf::LerpUnclamped(m_tintFrom.a, m_tintTo.a, t)};
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // Sampled before the fields are overwritten, so a fade that interrupts another continues from
    // the tint reached so far instead of jumping.
    const Color now = CurrentTint();
    if (!useAlpha) target.a = now.a;
    m_tintFrom = now;
    m_tintTo = target;
    m_tintUnscaled = ignoreTimeScale;
    // Must be the same clock that CurrentTint reads for this flag, or the elapsed time would be
    // meaningless.
    m_tintStart = ignoreTimeScale ? Time::UnscaledTime() : Time::GameTime();
    m_tintDuration = duration > 0 ? duration : 0;
}

}  // namespace Engine
