#include "engine/ui/mask.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/stencil_material.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Mask, "Engine.UI.Mask") {
    type.Property("showMaskGraphic", ValueKind::Bool, [](const Mask& m) { return m.showMaskGraphic; },
                  [](Mask& m, const Value& v) { m.SetShowMaskGraphic(v.As<bool>()); })
        .Field("popStencil", &Mask::popStencil);
}

VELMORA_DEFINE_TYPE(RectMask2D, "Engine.UI.RectMask2D") {}

Graphic* Mask::GetGraphic() const { return GetSceneObject() ? GetSceneObject()->GetComponent<Graphic>() : nullptr; }

RectTransform* Mask::GetRectTransform() const { return GetSceneObject()->GetComponent<RectTransform>(); }

bool Mask::MaskEnabled() const {
    if (!IsActiveAndEnabled()) return false;
    const Graphic* g = GetGraphic();
    return g && g->IsActiveAndEnabled();
}

void Mask::SetShowMaskGraphic(bool show) {
    showMaskGraphic = show;
    if (Graphic* g = GetGraphic()) g->SetMaterialDirty();
}

void Mask::OnEnable() {
    if (Graphic* g = GetGraphic()) g->SetMaterialDirty();
}

void Mask::OnDisable() {
    if (Graphic* g = GetGraphic()) g->SetMaterialDirty();
    m_maskMaterial.reset();
    m_unmaskMaterial.reset();
}

Material* Mask::GetModifiedMaterial(Material* baseMaterial) {
    m_maskMaterial.reset();
    m_unmaskMaterial.reset();
    if (!MaskEnabled()) return baseMaterial;
    const int depth = MaskUtilities::GetStencilDepth(*GetTransform());
    if (depth > MaskUtilities::kMaxStencilDepth) {
        Debug::LogError("Attempting to use a stencil mask with depth > 8");
        return baseMaterial;
    }
    const int colors = showMaskGraphic ? kColorWriteAll : 0;
    if (depth == 0) {
        // The outermost mask sets bit 0 where it covers and clears it again afterwards.
        m_maskMaterial = StencilMaterial::Add(baseMaterial, 1, StencilOp::Replace, CompareFunction::Always, colors);
        m_unmaskMaterial = StencilMaterial::Add(baseMaterial, 1, StencilOp::Zero, CompareFunction::Always, 0);
    } else {
        // A nested mask sets its own bit where the outer masks' bits are all set, and clears only
        // its bit afterwards.
        const int bit = 1 << depth;
        const auto below = static_cast<uint8_t>(bit - 1), withOwn = static_cast<uint8_t>(bit | (bit - 1));
        m_maskMaterial = StencilMaterial::Add(baseMaterial, bit | (bit - 1), StencilOp::Replace, CompareFunction::Equal, colors, below, withOwn);
        m_unmaskMaterial = StencilMaterial::Add(baseMaterial, bit - 1, StencilOp::Replace, CompareFunction::Equal, 0, below, withOwn);
    }
    return m_maskMaterial.get();
}

Material* Mask::UnmaskMaterial() const { return popStencil ? m_unmaskMaterial.get() : nullptr; }

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    if (!IsActiveAndEnabled()) return true;
    const RectTransform* rt = GetRectTransform();
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

RectTransform* RectMask2D::GetRectTransform() const { return GetSceneObject()->GetComponent<RectTransform>(); }

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    if (!IsActiveAndEnabled()) return true;
    const RectTransform* rt = GetRectTransform();
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

namespace MaskUtilities {

Canvas* FindRootSortOverrideCanvas(const Transform& t) {
    Canvas* found = nullptr;
    for (const Transform* at = &t; at; at = at->Parent()) {
        Canvas* c = at->GetSceneObject()->GetComponent<Canvas>();
        if (!c || !c->IsActiveAndEnabled()) continue;
        found = c;
        if (c->overrideSorting) break;
    }
    return found;
}

int GetStencilDepth(const Transform& t, const Transform* stopAfter) {
    if (!stopAfter)
        if (const Canvas* root = FindRootSortOverrideCanvas(t)) stopAfter = root->GetTransform();
    int depth = 0;
    if (&t == stopAfter) return 0;
    for (const Transform* at = t.Parent(); at; at = at->Parent()) {
        if (const Mask* m = at->GetSceneObject()->GetComponent<Mask>(); m && m->MaskEnabled()) ++depth;
        if (at == stopAfter) break;
    }
    return depth;
}

}  // namespace MaskUtilities

}  // namespace Engine
