/*
 * Sizes an element from its own content or from a width-to-height ratio, in two layout passes,
 * horizontal and then vertical. Changing a setting doesn't resize at once: it marks the rect for
 * rebuild, and the SetLayout methods do the work when the layout runs. Each pass writes its size
 * through the RectTransform, so the vertical pass can build on the width the horizontal one left.
 */
#include "engine/ui/content_fitters.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

// Writes go through the setters rather than straight to the fields, so that a loaded or edited
// value also marks the layout for rebuild.
VELMORA_DEFINE_TYPE(ContentSizeFitter, "Engine.UI.ContentSizeFitter") {
    type.Property("horizontalFit", ValueKind::Int, [](const ContentSizeFitter& f) { return static_cast<int64_t>(f.horizontalFit); },
                  [](ContentSizeFitter& f, const Value& v) { f.SetHorizontalFit(static_cast<ContentSizeFitter::FitMode>(v.AsInteger())); })
        .Property("verticalFit", ValueKind::Int, [](const ContentSizeFitter& f) { return static_cast<int64_t>(f.verticalFit); },
                  [](ContentSizeFitter& f, const Value& v) { f.SetVerticalFit(static_cast<ContentSizeFitter::FitMode>(v.AsInteger())); });
}

VELMORA_DEFINE_TYPE(AspectRatioFitter, "Engine.UI.AspectRatioFitter") {
    type.Property("aspectMode", ValueKind::Int, [](const AspectRatioFitter& f) { return static_cast<int64_t>(f.aspectMode); },
                  [](AspectRatioFitter& f, const Value& v) { f.SetAspectMode(static_cast<AspectRatioFitter::AspectMode>(v.AsInteger())); })
        .Property("aspectRatio", ValueKind::Float, [](const AspectRatioFitter& f) { return static_cast<double>(f.aspectRatio); },
                  [](AspectRatioFitter& f, const Value& v) { f.SetAspectRatio(static_cast<float>(v.AsNumber())); });
}

RectTransform* ContentSizeFitter::GetRectTransform() const { return GetSceneObject() ? GetSceneObject()->GetComponent<RectTransform>() : nullptr; }

void ContentSizeFitter::SetDirty() {
    if (RectTransform* rt = GetRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void ContentSizeFitter::SetHorizontalFit(FitMode mode) {
    if (mode == horizontalFit) return;
    horizontalFit = mode;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode mode) {
    if (mode == verticalFit) return;
    verticalFit = mode;
    SetDirty();
}

// Axis 0 is the width and 1 the height. An unconstrained axis keeps the size it has.
void ContentSizeFitter::Fit(int axis, FitMode mode) {
    RectTransform* rt = GetRectTransform();
    if (!rt || mode == FitMode::Unconstrained) return;
    const LayoutProperties p = LayoutUtility::GetLayoutProperties(*rt, static_cast<LayoutAxis>(axis));
    rt->SetSizeWithCurrentAnchors(axis, mode == FitMode::MinSize ? p.min : p.preferred);
}

void ContentSizeFitter::SetLayoutHorizontal() { Fit(0, horizontalFit); }

void ContentSizeFitter::SetLayoutVertical() {
    Fit(1, verticalFit);
    // The vertical pass comes last: the size is final here.
    if (RectTransform* rt = GetRectTransform(); rt && rt->Size() != m_lastSize) {
        // m_lastSize starts at -1, so the first pass only records the size; OnFittedSizeChanged is
        // called for later changes.
        const bool first = m_lastSize.x < 0;
        m_lastSize = rt->Size();
        if (!first) OnFittedSizeChanged();
    }
}

void AspectRatioFitter::SetDirty() {
    if (auto* rt = GetSceneObject() ? GetSceneObject()->GetComponent<RectTransform>() : nullptr) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void AspectRatioFitter::SetAspectMode(AspectMode mode) {
    if (mode == aspectMode) return;
    aspectMode = mode;
    SetDirty();
}

void AspectRatioFitter::SetAspectRatio(float ratio) {
    // Clamped before the comparison, so asking again for an out-of-range ratio that was already
    // clamped causes no rebuild.
    ratio = std::clamp(ratio, 0.001f, 1000.0f);
    if (ratio == aspectRatio) return;
    aspectRatio = ratio;
    SetDirty();
}

void AspectRatioFitter::SetLayoutHorizontal() {
    auto* rt = GetSceneObject()->GetComponent<RectTransform>();
    if (!rt) return;
    // aspectRatio is a public field that can be written past the setter, so it is clamped again;
    // the lower bound also keeps the division below away from zero.
    const float ratio = std::clamp(aspectRatio, 0.001f, 1000.0f);
    switch (aspectMode) {
        case AspectMode::HeightControlsWidth: rt->SetSizeWithCurrentAnchors(0, rt->Size().y * ratio); break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            const Rect parent = rt->ParentRect();
            // Starts from the parent's full height. In a 200x100 parent with ratio 1 this is
            // 100x100: fitting keeps it, while enveloping switches to the full width and gets
            // 200x200.
            Vector2 size{parent.height * ratio, parent.height};
            // Fitting takes the smaller of the two fits, enveloping the larger.
            if ((size.x > parent.width) == (aspectMode == AspectMode::FitInParent)) size = {parent.width, parent.width / ratio};
            rt->anchorMin = {0, 0};
            rt->anchorMax = {1, 1};
            rt->anchoredPosition = {0, 0};
            // With anchors stretched over the parent, the size delta is the difference from the
            // parent's size: (-100, 0) when fitting in the example above, (0, 100) when
            // enveloping.
            rt->SetSizeDelta({size.x - parent.width, size.y - parent.height});
            rt->ApplyPosition();
            break;
        }
        default: break;
    }
}

// Height from width waits for this pass, when the horizontal one has already set the width: 200
// wide at ratio 2 becomes 100 high.
void AspectRatioFitter::SetLayoutVertical() {
    auto* rt = GetSceneObject()->GetComponent<RectTransform>();
    if (rt && aspectMode == AspectMode::WidthControlsHeight) rt->SetSizeWithCurrentAnchors(1, rt->Size().x / std::clamp(aspectRatio, 0.001f, 1000.0f));
}

}  // namespace Engine
