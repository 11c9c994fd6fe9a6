#pragma once
// Layout groups place the active children of their element that do not ignore layout: in a row
// (horizontal), a column (vertical) or a grid. Padding keeps space free inside the edges, spacing
// between children, the child alignment places the children when they do not fill the space.
// Row and column: with "control child size" a group sets the children's size on that axis from
// their minimum, preferred and flexible sizes (otherwise it keeps their size); "force expand"
// makes every child flexible on that axis. The group reports the sizes it needs as a layout
// element, so groups nest and fitters size around them.
#include <vector>

#include "engine/core/component.h"
#include "engine/text/text_layout.h"
#include "engine/ui/layout.h"

namespace Engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutGroup {
    VELMORA_TYPE(LayoutGroup, Behaviour)
public:
    void CalculateLayoutInputHorizontal() override;
    float MinWidth() const override { return m_total[0].min; }
    float PreferredWidth() const override { return m_total[0].preferred; }
    float FlexibleWidth() const override { return m_total[0].flexible; }
    float MinHeight() const override { return m_total[1].min; }
    float PreferredHeight() const override { return m_total[1].preferred; }
    float FlexibleHeight() const override { return m_total[1].flexible; }
    int LayoutPriority() const override { return 0; }

    void SetPadding(RectOffset value);
    void SetChildAlignment(TextAnchor value);
    // After changing the settings directly.
    void SetDirty();
    RectTransform* GetRectTransform() const;
    // The children it places, in order (after the last size calculation).
    const std::vector<RectTransform*>& RectChildren() const { return m_rectChildren; }

    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformChildrenChanged() override { SetDirty(); }

protected:
    // Where a block of `size` starts on the axis within the padded rectangle (from the left or top).
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding, float innerSize) const;
    // 0, 0.5 or 1 along the axis: the alignment's share of the free space.
    float AlignmentOnAxis(int axis) const;
    void SetTotals(int axis, float min, float preferred, float flexible) { m_total[axis] = {min, preferred, flexible}; }
    // Places a child at `pos` from the left (axis 0) or top (axis 1) edge, `size` across.
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    // The same in the group's rectangle `rect` (known to the caller).
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size, const Rect& rect);
    static void SetChildAlongAxisKeepSize(RectTransform& child, int axis, float pos, const Rect& rect);
    float InnerSize(int axis) const;

    std::vector<RectTransform*> m_rectChildren;
    LayoutProperties m_total[2];
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
    VELMORA_TYPE(HorizontalOrVerticalLayoutGroup, LayoutGroup)
public:
    void SetSpacing(float value);
    bool ReadsChildSizes(LayoutAxis axis) const override { return axis == LayoutAxis::Horizontal ? childControlWidth : childControlHeight; }

    float spacing = 0;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool childControlWidth = true, childControlHeight = true;
    bool childScaleWidth = false, childScaleHeight = false;
    bool reverseArrangement = false;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    // The children's sizes as the last size calculation read them, per axis (controlled axes).
    std::vector<LayoutProperties> m_childSizes[2];
    static void ChildSizes(const RectTransform& child, int axis, bool control, bool expand, const Rect& rect, float& min, float& preferred,
                           float& flexible);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    VELMORA_TYPE(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    VELMORA_TYPE(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

// Children in cells of one size, filling rows (or columns) from a start corner.
class GridLayoutGroup : public LayoutGroup {
    VELMORA_TYPE(GridLayoutGroup, LayoutGroup)
public:
    enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void SetCellSize(Vector2 value);
    void SetSpacing(Vector2 value);
    bool ReadsChildSizes(LayoutAxis) const override { return false; }  // cells have one size

    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

private:
    void SetCellsAlongAxis(int axis);
    // Columns and rows the children take at the rectangle's current width.
    void CellCounts(int& columns, int& rows) const;
};

}  // namespace Engine
