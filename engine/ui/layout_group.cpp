/*
 * Arranges child rectangles in a row, a column or a grid, and works out the size that the group
 * itself reports. Each axis has two steps: the CalculateLayoutInput methods gather the children
 * and total their sizes, then the SetLayout methods turn the group's actual rectangle into a
 * position and size for each child. The steps share m_rectChildren, the per-axis child sizes and
 * the totals, so placement relies on a calculation having run first. Rows and columns use the same
 * two routines, told apart by the isVertical flag, while the grid derives its sizes from cell size
 * and child count alone. Setters that change an input mark the group for rebuild.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

VELMORA_DEFINE_TYPE(LayoutGroup, "Engine.UI.LayoutGroup") {
    // Padding is exposed as four separate integers so that one side can be set without the others.
    // These setters write the field directly and then mark the group dirty, even when the value is
    // the same; childAlignment goes through its setter, which skips equal values.
    type.Property("paddingLeft", ValueKind::Int, [](const LayoutGroup& g) { return int64_t{g.padding.left}; },
                  [](LayoutGroup& g, const Value& v) { g.padding.left = static_cast<int>(v.AsInteger()); g.SetDirty(); })
        .Property("paddingRight", ValueKind::Int, [](const LayoutGroup& g) { return int64_t{g.padding.right}; },
                  [](LayoutGroup& g, const Value& v) { g.padding.right = static_cast<int>(v.AsInteger()); g.SetDirty(); })
        .Property("paddingTop", ValueKind::Int, [](const LayoutGroup& g) { return int64_t{g.padding.top}; },
                  [](LayoutGroup& g, const Value& v) { g.padding.top = static_cast<int>(v.AsInteger()); g.SetDirty(); })
        .Property("paddingBottom", ValueKind::Int, [](const LayoutGroup& g) { return int64_t{g.padding.bottom}; },
                  [](LayoutGroup& g, const Value& v) { g.padding.bottom = static_cast<int>(v.AsInteger()); g.SetDirty(); })
        .Property("childAlignment", ValueKind::Int, [](const LayoutGroup& g) { return static_cast<int64_t>(g.childAlignment); },
                  [](LayoutGroup& g, const Value& v) { g.SetChildAlignment(static_cast<TextAnchor>(v.AsInteger())); });
}

VELMORA_DEFINE_TYPE(HorizontalOrVerticalLayoutGroup, "Engine.UI.HorizontalOrVerticalLayoutGroup") {
    type.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Field("childScaleWidth", &HorizontalOrVerticalLayoutGroup::childScaleWidth)
        .Field("childScaleHeight", &HorizontalOrVerticalLayoutGroup::childScaleHeight)
        .Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}

// The row and column types add no properties to the registration; in this code they differ in the
// isVertical flag they pass to the shared routines.
VELMORA_DEFINE_TYPE(HorizontalLayoutGroup, "Engine.UI.HorizontalLayoutGroup") {}
VELMORA_DEFINE_TYPE(VerticalLayoutGroup, "Engine.UI.VerticalLayoutGroup") {}

VELMORA_DEFINE_TYPE(GridLayoutGroup, "Engine.UI.GridLayoutGroup") {
    // The enum settings are converted to and from integers here, and each write marks the group
    // dirty because all three change which cell a child lands in or how many cells there are.
    type.Property("startCorner", ValueKind::Int, [](const GridLayoutGroup& g) { return static_cast<int64_t>(g.startCorner); },
                  [](GridLayoutGroup& g, const Value& v) { g.startCorner = static_cast<GridLayoutGroup::Corner>(v.AsInteger()); g.SetDirty(); })
        .Property("startAxis", ValueKind::Int, [](const GridLayoutGroup& g) { return static_cast<int64_t>(g.startAxis); },
                  [](GridLayoutGroup& g, const Value& v) { g.startAxis = static_cast<GridLayoutGroup::Axis>(v.AsInteger()); g.SetDirty(); })
        .Property("constraint", ValueKind::Int, [](const GridLayoutGroup& g) { return static_cast<int64_t>(g.constraint); },
                  [](GridLayoutGroup& g, const Value& v) { g.constraint = static_cast<GridLayoutGroup::Constraint>(v.AsInteger()); g.SetDirty(); })
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

// ---- LayoutGroup

RectTransform* LayoutGroup::GetRectTransform() const { return GetSceneObject() ? RectTransform::Of(*GetSceneObject()) : nullptr; }

// Marks both axes, since settings such as padding and spacing can affect either. Without a
// RectTransform there is nothing to lay out and the call does nothing.
void LayoutGroup::SetDirty() {
    if (RectTransform* rt = GetRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutGroup::SetPadding(RectOffset value) {
    // Setting an equal value returns early, so code that assigns the same padding repeatedly does
    // not cause rebuilds.
    if (value == padding) return;
    padding = value;
    SetDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor value) {
    if (value == childAlignment) return;
    childAlignment = value;
    SetDirty();
}

void LayoutGroup::OnEnable() { SetDirty(); }

void LayoutGroup::OnDisable() {
    // The children keep their places; the group above stops reading this group's sizes.
    RectTransform* rt = GetRectTransform();
    // The parent is marked rather than this object, because it is the parent's layout that loses
    // an input. A group at the root has no parent and marks nothing.
    if (rt && rt->GetTransform()->Parent())
        LayoutRebuilder::MarkLayoutForRebuild(rt->GetTransform()->Parent()->GetSceneObject()->GetComponent<RectTransform>());
}

// Rebuilds the child list from scratch, in hierarchy order, which is also the order of placement.
// Inactive children, children without a RectTransform and those that opt out of layout are left
// out, so they take no space and are not moved. Overrides must call this before they read
// m_rectChildren.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    m_rectChildren.clear();
    const Transform* t = GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        SceneObject* child = t->GetChild(i)->GetSceneObject();
        if (!child->ActiveInHierarchy()) continue;
        auto* rt = RectTransform::Of(*child);
        if (rt && !LayoutUtility::IgnoresLayout(*rt)) m_rectChildren.push_back(rt);
    }
}

// Turns the anchor into a fraction per axis: 0 is the start, 0.5 the middle, 1 the end. The
// arithmetic needs the anchor values to run row by row, three to a row: value 5 gives 5 % 3 = 2,
// so 1.0 horizontally, and 5 / 3 = 1, so 0.5 vertically.
float LayoutGroup::AlignmentOnAxis(int axis) const {
    const int k = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(k % 3) * 0.5f : static_cast<float>(k / 3) * 0.5f;
}

// The space left for children after padding. It turns negative when the padding is larger than the
// rectangle.
float LayoutGroup::InnerSize(int axis) const {
    const RectTransform* rt = GetRectTransform();
    const float size = rt ? rt->Size()[static_cast<size_t>(axis)] : 0;
    return size - static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical());
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    return GetStartOffset(axis, requiredSpaceWithoutPadding, InnerSize(axis));
}

// The leftover space is shared out by the alignment fraction. With a left padding of 5, an inner
// size of 100 and content of 60, centred content starts at 5 + 40 * 0.5 = 25. The surplus may be
// negative: content of 120 starts at 5 - 10 = -5 and sticks out equally on both sides of the
// padded area.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding, float innerSize) const {
    const float surplus = innerSize - requiredSpaceWithoutPadding;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// Positions on the vertical axis are insets from the top edge, so larger values lie further down,
// and the same running position works for rows and columns.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size, const Rect& rect) {
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size, rect);
}

// Passes back the size the child already has within the given rectangle, so that the group decides
// just the position.
void LayoutGroup::SetChildAlongAxisKeepSize(RectTransform& child, int axis, float pos, const Rect& rect) {
    SetChildAlongAxis(child, axis, pos, child.SizeIn(rect)[static_cast<size_t>(axis)], rect);
}

// ---- rows and columns

void HorizontalOrVerticalLayoutGroup::SetSpacing(float value) {
    if (value == spacing) return;
    spacing = value;
    SetDirty();
}

// Yields the three sizes the group plans with. A child whose size is not controlled counts with
// its current size as both minimum and preferred, so it can neither shrink nor grow.
void HorizontalOrVerticalLayoutGroup::ChildSizes(const RectTransform& child, int axis, bool control, bool expand, const Rect& rect, float& min,
                                                 float& preferred, float& flexible) {
    if (!control) {
        min = preferred = child.SizeIn(rect)[static_cast<size_t>(axis)];
        flexible = 0;
    } else {
        const LayoutProperties p = LayoutUtility::GetLayoutProperties(child, static_cast<LayoutAxis>(axis));
        min = p.min;
        preferred = p.preferred;
        flexible = p.flexible;
    }
    // Force-expand gives each child a share of at least 1 in the surplus, while a larger reported
    // share stays. For a child that keeps its size this widens the slot it sits in, not the child.
    if (expand) flexible = std::max(flexible, 1.0f);
}

// Totals the children's sizes on one axis and stores each child's sizes for the placement step.
// Along the group's direction sizes add up; across it the largest child decides. Padding is
// included in the minimum and preferred totals, which placement has to allow for.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical());
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // True when the axis runs across the group's direction: the width of a column or the height of
    // a row.
    const bool across = isVertical != (axis == 1);
    const RectTransform* self = GetRectTransform();
    // The rectangle is needed only to read kept sizes; ChildSizes does not look at it when the
    // group controls the axis.
    const Rect rect = self && !control ? self->GetRect() : Rect();
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    auto& cached = m_childSizes[axis];
    cached.clear();
    for (const RectTransform* child : m_rectChildren) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, control, expand, rect, min, preferred, flexible);
        cached.push_back({min, preferred, flexible});
        const float scale = useScale ? child->GetTransform()->LocalScale()[static_cast<size_t>(axis)] : 1.0f;
        if (across) {
            totalMin = std::max(min * scale + combinedPadding, totalMin);
            totalPreferred = std::max(preferred * scale + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min * scale + spacing;
            totalPreferred += preferred * scale + spacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds a gap after each child, so the one after the last is taken off again. With
    // padding 4, spacing 5 and children of 10 and 20 the total is 4 + 10 + 5 + 20 + 5 - 5 = 39. An
    // empty group added no gap and must not lose one.
    if (!across && !m_rectChildren.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    SetTotals(axis, totalMin, std::max(totalMin, totalPreferred), totalFlexible);
}

// Places the children on one axis within the group's current rectangle, which must already have
// its final size on that axis. It reads the totals and the child list left by the size
// calculation.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const RectTransform* rt = GetRectTransform();
    if (!rt) return;
    const auto a = static_cast<size_t>(axis);
    const Rect rect = rt->GetRect();
    const float size = axis == 0 ? rect.width : rect.height;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float alignment = AlignmentOnAxis(axis);
    const bool across = isVertical != (axis == 1);
    const float inner = size - static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical());
    // Controlled sizes come from the last size calculation (a child whose sizes change makes this
    // group calculate again); kept sizes are read from the rectangles now.
    const auto& cached = m_childSizes[axis];
    // The stored sizes match the children by index, so they are used only when the counts agree;
    // otherwise the sizes are read afresh.
    const bool useCache = control && cached.size() == m_rectChildren.size();
    auto sizesOf = [&](size_t i, float& min, float& preferred, float& flexible) {
        if (useCache) {
            min = cached[i].min;
            preferred = cached[i].preferred;
            flexible = cached[i].flexible;
        } else {
            ChildSizes(*m_rectChildren[i], axis, control, expand, rect, min, preferred, flexible);
        }
    };
    if (across) {
        for (size_t i = 0; i < m_rectChildren.size(); ++i) {
            RectTransform* child = m_rectChildren[i];
            float min, preferred, flexible;
            sizesOf(i, min, preferred, flexible);
            const float scale = useScale ? child->GetTransform()->LocalScale()[a] : 1.0f;
            // The slot fills the inner space but stays between the child's minimum and its upper
            // limit: the preferred size, or the whole group size if it is flexible. With an inner
            // size of 80, a minimum of 20 and a preferred size of 50 the slot is 50; if flexible
            // in a group of 100 it is 80. The inner std::max is needed because std::clamp requires
            // an upper bound no lower than the lower one.
            const float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
            const float start = GetStartOffset(axis, required * scale, inner);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required, rect);
            } else {
                // A child that keeps its size is aligned inside its slot. With a slot of 80, a
                // child of 30 and centre alignment it moves in by 25. Without expansion slot and
                // child are equal, the offset is 0, and the start offset does the aligning.
                const float offsetInCell = (required - child->SizeIn(rect)[a]) * alignment;
                SetChildAlongAxisKeepSize(*child, axis, start + offsetInCell * scale, rect);
            }
        }
        return;
    }
    const LayoutProperties& total = m_total[axis];
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float flexMultiplier = 0;
    const float surplus = size - total.preferred;
    // Space beyond the preferred total goes to one of two uses. If no child is flexible, the whole
    // block is shifted by the alignment; otherwise the surplus is divided by the flexible total
    // and the children absorb it. The padding is subtracted from the total before GetStartOffset,
    // which works with sizes without padding.
    if (surplus > 0) {
        if (total.flexible == 0) pos = GetStartOffset(axis, total.preferred - static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical()), inner);
        else flexMultiplier = surplus / total.flexible;
    }
    // How far the children can grow from minimum to preferred: 0 at or below the minimum total, 1
    // from the preferred total up. The check for equal totals avoids a division by zero.
    const float minMaxLerp = total.min != total.preferred ? Mathf::Clamp01((size - total.min) / (total.preferred - total.min)) : 0.0f;
    const size_t n = m_rectChildren.size();
    for (size_t k = 0; k < n; ++k) {
        // Reversing changes only the order of placement; i still picks the child and its stored
        // sizes. With three children, the first place goes to index 2.
        const size_t i = reverseArrangement ? n - 1 - k : k;
        RectTransform* child = m_rectChildren[i];
        float min, preferred, flexible;
        sizesOf(i, min, preferred, flexible);
        const float scale = useScale ? child->GetTransform()->LocalScale()[a] : 1.0f;
        // Take two equal children with minimum 50, preferred 75 and flexible 1, without padding or
        // spacing, so the totals are 100, 150 and 2. A group of 120 gives a fraction of 0.4 and
        // each child 50 + 25 * 0.4 = 60. A group of 200 gives a fraction of 1 and a multiplier of
        // 25, so each child gets 75 + 25 = 100.
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * flexMultiplier;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize, rect);
        } else {
            const float offsetInCell = (childSize - child->SizeIn(rect)[a]) * alignment;
            SetChildAlongAxisKeepSize(*child, axis, pos + offsetInCell * scale, rect);
        }
        // Advances by the slot, not by the child's own size, so a child that keeps a smaller size
        // leaves the rest of its slot empty. Scale applies to the slot but not to the gap.
        pos += childSize * scale + spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {
    // Uses the child list gathered by the horizontal calculation, which therefore has to have run
    // before this one.
    CalcAlongAxis(1, false);
}
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, true);
}
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

// ---- grid

void GridLayoutGroup::SetCellSize(Vector2 value) {
    if (value == cellSize) return;
    cellSize = value;
    SetDirty();
}

void GridLayoutGroup::SetSpacing(Vector2 value) {
    if (value == spacing) return;
    spacing = value;
    SetDirty();
}

namespace {
// Division rounded up, for counting the lines that a number of cells needs: 7 cells at 3 per line
// take 3 lines. A divisor of zero returns the first argument instead of dividing; this happens for
// a grid with a fixed row count and no children, where the column count is 0.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(m_rectChildren.size());
    // A constraint count of zero or less is treated as 1, so it can be used as a divisor.
    const int count = std::max(1, constraintCount);
    int minColumns, preferredColumns;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = count;
    } else if (constraint == Constraint::FixedRowCount) {
        minColumns = preferredColumns = CeilDiv(n, count);
    } else {
        minColumns = 1;
        // Without a constraint the grid prefers a roughly square shape, and its minimum is a
        // single column. Ten children give a root of about 3.16, so 4 columns.
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    }
    const float pad = static_cast<float>(padding.Horizontal());
    // Each column brings a cell and a gap, and the surplus last gap is taken off: 4 columns of 100
    // with gaps of 10 take 430 plus padding.
    auto width = [&](int columns) { return pad + (cellSize.x + spacing.x) * static_cast<float>(columns) - spacing.x; };
    SetTotals(0, width(minColumns), width(preferredColumns), 0);
}

// Without a constraint the row count follows from how many columns fit the current width, so the
// width must be set before this runs. The child list is gathered again here, so it is current even
// when just the vertical axis is calculated. Minimum and preferred height are the same.
void GridLayoutGroup::CalculateLayoutInputVertical() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(m_rectChildren.size());
    const int count = std::max(1, constraintCount);
    int columns;
    if (constraint == Constraint::FixedColumnCount) {
        columns = count;
    } else if (constraint == Constraint::FixedRowCount) {
        columns = CeilDiv(n, count);
    } else {
        const RectTransform* rt = GetRectTransform();
        // One gap is added to the space because n columns have only n - 1 gaps: a width of 320
        // with cells of 100 and gaps of 10 gives 330 / 110 = 3 columns. The small 0.001 keeps
        // rounding errors from losing a column that fits exactly.
        const float width = rt ? rt->Size().x : 0;
        columns = cellSize.x + spacing.x <= 0 ? INT_MAX
                                              : std::max(1, static_cast<int>(std::floor((width - static_cast<float>(padding.Horizontal()) + spacing.x + 0.001f) /
                                                                                        (cellSize.x + spacing.x))));
    }
    const int rows = CeilDiv(n, columns);
    const float height = static_cast<float>(padding.Vertical()) + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
    SetTotals(1, height, height, 0);
}

// Finds how many columns and rows the grid offers. A fixed count on one axis derives the other
// from the number of children; without a constraint both come from the space available, and may be
// more than the children fill.
void GridLayoutGroup::CellCounts(int& columns, int& rows) const {
    const RectTransform* rt = GetRectTransform();
    const Vector2 size = rt ? rt->Size() : Vector2{};
    const int n = static_cast<int>(m_rectChildren.size());
    const int count = std::max(1, constraintCount);
    auto fit = [](float space, float cell, float gap) {
        return cell + gap <= 0 ? INT_MAX : std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
    };
    if (constraint == Constraint::FixedColumnCount) {
        columns = count;
        rows = CeilDiv(n, columns);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
        columns = CeilDiv(n, rows);
    } else {
        columns = fit(size.x - static_cast<float>(padding.Horizontal()), cellSize.x, spacing.x);
        rows = fit(size.y - static_cast<float>(padding.Vertical()), cellSize.y, spacing.y);
    }
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const int n = static_cast<int>(m_rectChildren.size());
    // Needed before the clamps below, whose upper bounds would otherwise be less than their lower
    // bound of 1.
    if (n == 0) return;
    int columns, rows;
    CellCounts(columns, rows);
    const bool rowsFirst = startAxis == Axis::Horizontal;
    // The start axis decides whether children fill rows or columns first; perLine is the length of
    // such a line and lines is how many the children need.
    const int perLine = std::max(1, rowsFirst ? columns : rows);
    const int lines = CeilDiv(n, perLine);
    // Limits the grid to cells in use, so that alignment applies to the visible block. Two
    // children in a grid three columns wide, filled by rows, count as 2 columns and are centred as
    // such.
    const int actualX = rowsFirst ? std::clamp(columns, 1, n) : std::clamp(columns, 1, lines);
    const int actualY = rowsFirst ? std::clamp(rows, 1, lines) : std::clamp(rows, 1, n);
    const auto a = static_cast<size_t>(axis);
    const int actual = axis == 0 ? actualX : actualY;
    const float required = static_cast<float>(actual) * cellSize[a] + static_cast<float>(actual - 1) * spacing[a];
    const RectTransform* self = GetRectTransform();
    const Rect rect = self ? self->GetRect() : Rect();
    const float start = GetStartOffset(axis, required, (axis == 0 ? rect.width : rect.height) - static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical()));
    const int corner = static_cast<int>(startCorner);
    // The corner value is read as two flags: odd values start at the right, values 2 and 3 at the
    // bottom. Flipping mirrors the cell index within the used cells, so with 3 columns cell 0
    // becomes 2.
    const bool flip = axis == 0 ? corner % 2 == 1 : corner / 2 == 1;
    for (int i = 0; i < n; ++i) {
        // Filling rows of 3, the child at index 5 lands in column 5 % 3 = 2 and row 5 / 3 = 1.
        // Filling columns first swaps the two results.
        int x = rowsFirst ? i % perLine : i / perLine;
        int y = rowsFirst ? i / perLine : i % perLine;
        int cell = axis == 0 ? x : y;
        if (flip) cell = actual - 1 - cell;
        // Each child gets exactly the cell size, whatever sizes it reports. One call writes one
        // axis, so both SetLayout methods must run to place a cell fully.
        SetChildAlongAxis(*m_rectChildren[static_cast<size_t>(i)], axis, start + (cellSize[a] + spacing[a]) * static_cast<float>(cell), cellSize[a], rect);
    }
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

}  // namespace Engine
