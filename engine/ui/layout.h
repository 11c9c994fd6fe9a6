#pragma once
// Automatic layout. Elements report sizes (ILayoutElement: minimum, preferred, flexible per axis);
// controllers set rectangles (ILayoutController: layout groups place their children, fitters
// size their own element). The rebuilder runs the two, width first, then height (a wrapped
// text's height depends on its width), only on the branches marked dirty since the last rebuild:
// sizes are recomputed from the changed element up, stopping where a size comes out unchanged, and
// rectangles are placed again from the highest controller whose input changed, down through the
// children whose size changed. Rebuilds run after LateUpdate and again before canvases draw.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"

namespace Engine {

class RectTransform;

enum class LayoutAxis : int { Horizontal = 0, Vertical = 1 };

struct LayoutProperties {
    float min = 0, preferred = 0, flexible = 0;
    friend bool operator==(const LayoutProperties&, const LayoutProperties&) = default;
};

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Called before the sizes of the axis are read (children's first).
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // A negative value means "no opinion".
    virtual float MinWidth() const { return -1; }
    virtual float PreferredWidth() const { return -1; }
    virtual float FlexibleWidth() const { return -1; }
    virtual float MinHeight() const { return -1; }
    virtual float PreferredHeight() const { return -1; }
    virtual float FlexibleHeight() const { return -1; }
    // Among several elements on one object, the highest priority with an opinion wins.
    virtual int LayoutPriority() const { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// Controllers that size their own element (fitters); they run before the groups of their object.
class ILayoutSelfController : public ILayoutController {};

// Layout groups: they place their children, so their children's sizes are their input.
class ILayoutGroup : public ILayoutController {
public:
    // Whether the children's reported sizes on the axis matter (not when it keeps their sizes).
    virtual bool ReadsChildSizes(LayoutAxis) const { return true; }
};

// An element that layout groups leave out.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool IgnoreLayout() const = 0;
};

namespace LayoutUtility {

// The element's sizes on one axis: each the highest-priority opinion of the enabled layout
// elements of its object (0 without one); the preferred size is at least the minimum.
LayoutProperties GetLayoutProperties(const RectTransform& rect, LayoutAxis axis);
float GetMinSize(const RectTransform& rect, int axis);
float GetPreferredSize(const RectTransform& rect, int axis);
float GetFlexibleSize(const RectTransform& rect, int axis);
float GetMinWidth(const RectTransform& rect);
float GetPreferredWidth(const RectTransform& rect);
float GetFlexibleWidth(const RectTransform& rect);
float GetMinHeight(const RectTransform& rect);
float GetPreferredHeight(const RectTransform& rect);
float GetFlexibleHeight(const RectTransform& rect);
// True when an enabled ILayoutIgnorer of the object says so.
bool IgnoresLayout(const RectTransform& rect);

}  // namespace LayoutUtility

class LayoutRebuilder {
public:
    // The element's layout (and the groups above it that read its size) must be rebuilt, on both
    // axes or on one (a width-only change leaves the heights alone).
    static void MarkLayoutForRebuild(RectTransform* rect);
    static void MarkLayoutForRebuild(RectTransform* rect, LayoutAxis axis);
    // The element changed size on these axes: it rebuilds, and so do the controllers of the
    // descendants that stretch with it on a changed axis, however deep (children a layout group
    // places follow when it runs).
    static void MarkResized(RectTransform* rect, bool width, bool height);
    // Rebuilds every dirty branch now.
    static void RebuildDirty();
    // Computes the subtree's layout at once, dirty or not.
    static void ForceRebuildLayoutImmediate(RectTransform* root);
    static bool IsRebuilding();
    static bool HasPendingRebuilds();

    // What the last rebuild did: size calculations and controller runs (per element and axis).
    struct Stats {
        int inputsCalculated = 0;
        int controllersRun = 0;
    };
    static Stats LastRebuild();
};

// Per-element settings that override the sizes its other components report.
class LayoutElement : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
    VELMORA_TYPE(LayoutElement, Behaviour)
public:
    float MinWidth() const override { return minWidth; }
    float PreferredWidth() const override { return preferredWidth; }
    float FlexibleWidth() const override { return flexibleWidth; }
    float MinHeight() const override { return minHeight; }
    float PreferredHeight() const override { return preferredHeight; }
    float FlexibleHeight() const override { return flexibleHeight; }
    int LayoutPriority() const override { return layoutPriority; }
    bool IgnoreLayout() const override { return ignoreLayout; }

    void SetIgnoreLayout(bool value);
    void SetMinWidth(float value);
    void SetMinHeight(float value);
    void SetPreferredWidth(float value);
    void SetPreferredHeight(float value);
    void SetFlexibleWidth(float value);
    void SetFlexibleHeight(float value);
    void SetLayoutPriority(int value);
    // After changing the fields directly.
    void SetDirty();
    void SetDirty(LayoutAxis axis);

    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    int layoutPriority = 1;

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
};

}  // namespace Engine
