#pragma once
// Masks limit what the elements below them draw and where they take pointer rays.
//
// Mask (stencil): its graphic writes a stencil bit where it covers, and every maskable element
// below draws only where all the bits of the masks above it are set, so any shape works and masks
// nest (up to 8 below one sorting root canvas). After its children, the mask draws its graphic
// once more to clear its bit again ("pop"); with `popStencil` off the bit stays set and something
// else clears it.
//
// RectMask2D (rectangular clip): the elements below are cut to its rectangle on the CPU, with no
// stencil and no extra draw; nested ones clip to the intersection.
#include <memory>

#include "engine/core/component.h"
#include "engine/math/rect.h"
#include "engine/ui/graphic.h"
#include "engine/ui/raycast_filter.h"

namespace Engine {

class RectTransform;
class Transform;

class Mask : public Behaviour, public IMaterialModifier, public ICanvasRaycastFilter {
    VELMORA_TYPE(Mask, Behaviour)
public:
    // The graphic on the same object that gives the mask its shape.
    Graphic* GetGraphic() const;
    RectTransform* GetRectTransform() const;
    // Active, enabled and with an active graphic: only then does it mask.
    bool MaskEnabled() const;
    // Shows or hides the mask's own graphic (it masks either way).
    void SetShowMaskGraphic(bool show);

    // The mask's graphic as a stencil writer.
    Material* GetModifiedMaterial(Material* baseMaterial) override;
    // The material of the pop draw after the children, or null when there is none.
    virtual Material* UnmaskMaterial() const;
    // Pointer rays count only inside the mask's rectangle.
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

    bool showMaskGraphic = true;
    bool popStencil = true;

    void OnEnable() override;
    void OnDisable() override;

protected:
    std::shared_ptr<Material> m_maskMaterial, m_unmaskMaterial;
};

class RectMask2D : public Behaviour, public ICanvasRaycastFilter {
    VELMORA_TYPE(RectMask2D, Behaviour)
public:
    RectTransform* GetRectTransform() const;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
};

namespace MaskUtilities {

// The canvas at or above `t` whose subtree sorts on its own: the root canvas, or the nearest nested
// one that overrides sorting. Null outside canvases.
Canvas* FindRootSortOverrideCanvas(const Transform& t);
// How many working stencil masks lie strictly above `t`, up to the object of `stopAfter` (the
// sorting root canvas when null). A mask's own depth is that of its object: 0 for an outermost one.
int GetStencilDepth(const Transform& t, const Transform* stopAfter = nullptr);
// The stencil masks allow at most this depth (8 nested masks).
inline constexpr int kMaxStencilDepth = 7;

}  // namespace MaskUtilities

}  // namespace Engine
