#pragma once
// Fitters size their own element: the content size fitter to the element's minimum or preferred
// size (what its text, image or layout group reports), the aspect ratio fitter to a width over
// height ratio (from its width, from its height, or fitted into or around its parent).
#include "engine/core/component.h"
#include "engine/ui/layout.h"

namespace Engine {

class RectTransform;

class ContentSizeFitter : public Behaviour, public ILayoutSelfController {
    VELMORA_TYPE(ContentSizeFitter, Behaviour)
public:
    enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    void SetHorizontalFit(FitMode mode);
    void SetVerticalFit(FitMode mode);
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void SetDirty();
    RectTransform* GetRectTransform() const;

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

protected:
    // After a layout pass changed the element's size (a derived fitter reports it).
    virtual void OnFittedSizeChanged() {}

private:
    void Fit(int axis, FitMode mode);
    Vector2 m_lastSize{-1, -1};
};

class AspectRatioFitter : public Behaviour, public ILayoutSelfController {
    VELMORA_TYPE(AspectRatioFitter, Behaviour)
public:
    enum class AspectMode : int32_t { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };

    void SetAspectMode(AspectMode mode);
    void SetAspectRatio(float ratio);
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void SetDirty();

    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1;  // width over height

    void OnEnable() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }
};

}  // namespace Engine
