// Layout groups, per-element settings, fitters and the dirty-branch rebuild, through the frame
// loop on the simulated clock.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/content_fitters.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/system_font.h"
#include "engine/ui/text.h"

using namespace Engine;

namespace {

// A child's rectangle measured from its parent's top left corner, y downwards (as layouts place).
struct Placed {
    float x, y, w, h;
    // Compares floats exactly, which works because PlacedIn rounds what it returns.
    friend bool operator==(const Placed&, const Placed&) = default;
};
// Lets a failed EXPECT_EQ print the rectangle as numbers.
std::ostream& operator<<(std::ostream& os, const Placed& p) { return os << "{" << p.x << ", " << p.y << ", " << p.w << ", " << p.h << "}"; }

// Turns the engine's rectangles, measured from pivots with y upwards, into distances from the
// parent's top left corner. In a 200 x 100 parent with a centred pivot, a 50 x 30 child at (-75,
// 35) gives x = -75 - 25 + 100 = 0 and y = 50 - (35 - 15 + 30) = 0.
Placed PlacedIn(const RectTransform& child) {
    const Rect parent = child.ParentRect();
    const Rect r = child.GetRect();
    const Vector3 at = child.GetTransform()->LocalPosition();
    // Rounding to hundredths removes the float noise of the layout sums, so the expected values
    // can be written as plain numbers.
    auto round = [](float v) { return std::round(v * 100) / 100; };
    return {round(at.x + r.x - parent.x), round(parent.y + parent.height - (at.y + r.y + r.height)), round(r.width), round(r.height)};
}

class UILayout : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        // Each Step then advances a fixed thirtieth of a second, whatever the speed of the
        // machine.
        Runtime::UseSimulatedClock(1.0 / 30);
        root = SceneObject::Create("Root")->AddComponent<RectTransform>();
        // The expected numbers of the tests that keep this size are worked out from 200 x 100.
        root->SetSizeDelta({200, 100});
    }
    void TearDown() override { Runtime::Reset(); }
    static RectTransform* Child(RectTransform* parent, const char* name, Vector2 size = {10, 10}) {
        auto* rt = SceneObject::Create(name, parent->GetTransform())->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        return rt;
    }
    // Adds layout settings to a child. The tests pass -1 for a value that the element leaves
    // unset; such a child gets no share of the surplus unless the group forces it to expand.
    static LayoutElement* Element(RectTransform* rt, float minW, float prefW, float flexW, float minH = -1, float prefH = -1, float flexH = -1) {
        auto* e = rt->GetSceneObject()->AddComponent<LayoutElement>();
        e->minWidth = minW;
        e->preferredWidth = prefW;
        e->flexibleWidth = flexW;
        e->minHeight = minH;
        e->preferredHeight = prefH;
        e->flexibleHeight = flexH;
        // The fields above are written directly, past the setters, so the change has to be
        // announced here.
        e->SetDirty();
        return e;
    }
    RectTransform* root = nullptr;
};

TEST_F(UILayout, HorizontalGroupsPlaceChildrenForATableOfSettings) {
    struct Case {
        const char* what;
        // In the order left, right, top, bottom. With {5, 7, 3, 4} and lower right alignment the
        // content ends at 200 - 7 = 193 and 100 - 4 = 96, which puts b at 153, 76 and a at 103,
        // 66.
        RectOffset padding;
        // Counted between children only. With 10 the row is 50 + 10 + 40 = 100 wide, so centring
        // leaves 50 on each side and b starts at 50 + 50 + 10 = 110.
        float spacing;
        TextAnchor alignment;
        // Control lets the group set the sizes: 40 + 30 are preferred, and the surplus of 130 goes
        // to b, the flexible one, making it 160. Expand gives both a share: inside padding 10 + 10
        // and spacing 20 there are 160, so the surplus of 90 is split into 45 each, giving 85 and
        // 75.
        bool controlW, controlH, expandW, expandH;
        Placed a, b;
    };
    // Children: a (min 20, pref 40, flex 0; 30 high), b (min 10, pref 30, flex 1; 20 high).
    const Case cases[] = {
        {"sizes kept, upper left", {}, 0, TextAnchor::UpperLeft, false, false, false, false, {0, 0, 50, 30}, {50, 0, 40, 20}},
        {"sizes kept, centred with spacing", {}, 10, TextAnchor::MiddleCenter, false, false, false, false, {50, 35, 50, 30}, {110, 40, 40, 20}},
        {"sizes kept, lower right with padding", {5, 7, 3, 4}, 0, TextAnchor::LowerRight, false, false, false, false, {103, 66, 50, 30}, {153, 76, 40, 20}},
        {"controlled: preferred, plus the surplus for the flexible one", {}, 0, TextAnchor::UpperLeft, true, true, false, false, {0, 0, 40, 30}, {40, 0, 160, 100}},
        {"controlled and expanded: surplus shared", {10, 10, 0, 0}, 20, TextAnchor::UpperLeft, true, false, true, false, {10, 0, 85, 30}, {115, 0, 75, 20}},
        {"controlled height, not flexible: preferred, aligned", {}, 0, TextAnchor::MiddleLeft, true, true, false, false, {0, 35, 40, 30}, {40, 0, 160, 100}},
    };
    // The widths differ from the preferred 40 and 30, so a kept width cannot be mistaken for a
    // controlled one.
    RectTransform* a = Child(root, "A", {50, 30});
    RectTransform* b = Child(root, "B", {40, 20});
    Element(a, 20, 40, 0, 5, 30, -1);
    Element(b, 10, 30, 1, 5, 20, 1);
    auto* group = root->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
    for (const Case& k : cases) {
        // A case with control on overwrites the children's sizes, so both are put back before the
        // next one.
        a->SetSizeDelta({50, 30});
        b->SetSizeDelta({40, 20});
        group->padding = k.padding;
        group->spacing = k.spacing;
        group->childAlignment = k.alignment;
        group->childControlWidth = k.controlW;
        group->childControlHeight = k.controlH;
        group->childForceExpandWidth = k.expandW;
        group->childForceExpandHeight = k.expandH;
        // The settings were written as plain fields; without this the group would not be known to
        // need a rebuild in the next frame.
        group->SetDirty();
        Runtime::Step();
        EXPECT_EQ(PlacedIn(*a), k.a) << k.what;
        EXPECT_EQ(PlacedIn(*b), k.b) << k.what;
    }
}

TEST_F(UILayout, ShrinkingBelowPreferredMovesTowardsTheMinimumSizes) {
    // Narrower than B's preferred width of 90, to show the cut across the group's axis as well.
    root->SetSizeDelta({60, 100});
    auto* group = root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    group->childForceExpandHeight = false;
    group->childForceExpandWidth = false;
    RectTransform* a = Child(root, "A");
    RectTransform* b = Child(root, "B");
    RectTransform* ignored = Child(root, "Ignored", {33, 33});
    Element(a, -1, 30, -1, 20, 80, -1);
    Element(b, -1, 90, -1, 20, 40, -1);
    // Its own 10 high would change the shares of A and B if it were counted, and being placed
    // would change its 33 x 33.
    Element(ignored, -1, 10, -1, 10, 10)->SetIgnoreLayout(true);
    Runtime::Step();
    // 100 high between min 40 and preferred 120: three quarters of the way from min to preferred.
    EXPECT_EQ(PlacedIn(*a), (Placed{0, 0, 30, 65}));
    // A gets 20 + 0.75 * 60 = 65 and B gets 20 + 0.75 * 20 = 35, so B starts at 65 and the two
    // fill the 100 exactly.
    EXPECT_EQ(PlacedIn(*b), (Placed{0, 65, 60, 35})) << "preferred wider than the group: cut to its width";
    EXPECT_EQ(ignored->Size(), (Vector2{33, 33}));
    group->reverseArrangement = true;
    group->SetDirty();
    Runtime::Step();
    // The sizes stay the same and only the order turns: B comes first, and A starts at B's 35.
    EXPECT_EQ(PlacedIn(*b), (Placed{0, 0, 60, 35}));
    EXPECT_EQ(PlacedIn(*a), (Placed{0, 35, 30, 65}));
}

TEST_F(UILayout, GridsFillFromTheirStartCornerAlongTheirStartAxis) {
    struct Case {
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        GridLayoutGroup::Constraint constraint;
        int count;
        // Child 4 shows where a line wraps: it opens the second row with 4 columns, the third
        // column with 2 rows filled vertically, and the third row with 2 columns.
        std::vector<Placed> cells;  // children 0, 1, 4
    };
    // 5 children of 40 x 20 with spacing 10 x 5 in 200 x 100: 4 columns fit.
    const Case cases[] = {
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal, GridLayoutGroup::Constraint::Flexible, 0,
         {{0, 0, 40, 20}, {50, 0, 40, 20}, {0, 25, 40, 20}}},
        {GridLayoutGroup::Corner::UpperRight, GridLayoutGroup::Axis::Horizontal, GridLayoutGroup::Constraint::Flexible, 0,
         {{150, 0, 40, 20}, {100, 0, 40, 20}, {150, 25, 40, 20}}},
        {GridLayoutGroup::Corner::LowerLeft, GridLayoutGroup::Axis::Vertical, GridLayoutGroup::Constraint::FixedRowCount, 2,
         {{0, 25, 40, 20}, {0, 0, 40, 20}, {100, 25, 40, 20}}},
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal, GridLayoutGroup::Constraint::FixedColumnCount, 2,
         {{0, 0, 40, 20}, {50, 0, 40, 20}, {0, 50, 40, 20}}},
    };
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(Child(root, "Cell"));
    // The 4 columns come from 4 * 40 + 3 * 10 = 190, which fits in 200. Starting from the right,
    // child 0 is at 150 and not at 160, because the block of 190 itself stays at the left.
    auto* grid = root->GetSceneObject()->AddComponent<GridLayoutGroup>();
    // Replaces the 10 x 10 that the children were created with; a grid gives each cell the same
    // size.
    grid->cellSize = {40, 20};
    grid->spacing = {10, 5};
    for (const Case& k : cases) {
        grid->startCorner = k.corner;
        grid->startAxis = k.axis;
        grid->constraint = k.constraint;
        grid->constraintCount = k.count;
        grid->SetDirty();
        Runtime::Step();
        EXPECT_EQ(PlacedIn(*kids[0]), k.cells[0]) << static_cast<int>(k.corner) << "/" << k.count;
        EXPECT_EQ(PlacedIn(*kids[1]), k.cells[1]) << static_cast<int>(k.corner) << "/" << k.count;
        EXPECT_EQ(PlacedIn(*kids[4]), k.cells[2]) << static_cast<int>(k.corner) << "/" << k.count;
    }
    // Relies on the last case still being set: 3 * 20 + 2 * 5 = 70.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(*root), 70) << "2 columns: 3 rows";
}

TEST_F(UILayout, ContentSizeFittersWrapNestedGroupsAndFollowChanges) {
    // A vertical list whose height fits its rows; each row a horizontal group of fixed items.
    auto* list = root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    list->spacing = 4;
    list->childForceExpandHeight = false;
    list->childControlHeight = true;
    // Sits on the same object as the list: the fitter sizes the root from what the list reports,
    // and the list places the rows inside that size.
    auto* fitter = root->GetSceneObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    // The minimum is used for the width, so the items' preferred 25 must not show in the result.
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::MinSize);
    std::vector<RectTransform*> items;
    for (int r = 0; r < 3; ++r) {
        RectTransform* row = Child(root, "Row");
        auto* h = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
        h->padding = {2, 2, 3, 3};
        for (int i = 0; i < 2; ++i) {
            items.push_back(Child(row, "Item"));
            Element(items.back(), 15, 25, -1, 10, 12, -1);
        }
    }
    Runtime::Step();
    EXPECT_EQ(root->Size(), (Vector2{34, 3 * 18 + 2 * 4})) << "min width 2 + 15 + 15 + 2; preferred heights 3 + 12 + 3";
    // One item grows: its row and the list follow in the next frame.
    items[3]->GetSceneObject()->GetComponent<LayoutElement>()->SetPreferredHeight(30);
    // A single frame has to carry the change from the item through its row to the list and the
    // fitter.
    Runtime::Step();
    // Item 3 is in the second row, which becomes 3 + 30 + 3 = 36 high; the last 8 are the two
    // gaps.
    EXPECT_EQ(root->Size().y, 18 + 36 + 18 + 8);
    // The third row starts below the grown one: 18 + 4 + 36 + 4 = 62.
    EXPECT_EQ(PlacedIn(*items[4]->GetTransform()->Parent()->GetSceneObject()->GetComponent<RectTransform>()), (Placed{0, 62, 34, 18}));
    // A row switched off leaves the list.
    items[0]->GetTransform()->Parent()->GetSceneObject()->SetActive(false);
    Runtime::Step();
    // The hidden row takes one gap with it, so a single spacing of 4 is left.
    EXPECT_EQ(root->Size().y, 36 + 18 + 4);
}

TEST_F(UILayout, OneChangeRebuildsOnlyItsBranch) {
    // 10 rows of 10 items; changing one item's width relays its row, and the list only places.
    auto* list = root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    list->childControlHeight = false;
    list->childForceExpandHeight = false;
    // The list leaves the widths of its rows alone, so a wider item cannot change a row's size
    // through it.
    list->childControlWidth = false;
    std::vector<RectTransform*> rows;
    std::vector<LayoutElement*> items;
    for (int r = 0; r < 10; ++r) {
        rows.push_back(Child(root, "Row", {200, 10}));
        rows.back()->GetSceneObject()->AddComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
        for (int i = 0; i < 10; ++i) items.push_back(Element(Child(rows.back(), "Item"), -1, 10, -1));
    }
    Runtime::Step();
    const LayoutRebuilder::Stats first = LayoutRebuilder::LastRebuild();
    // The list and its 10 rows are 11 groups, each run once per axis.
    EXPECT_GE(first.controllersRun, 22);
    // An item in a row that is not touched below, kept to prove that the other branches stay where
    // they were.
    const Placed untouched = PlacedIn(*rows[7]->GetTransform()->GetChild(3)->GetSceneObject()->GetComponent<RectTransform>());
    // Item 53 is the fourth in the sixth row. The setter marks the layout itself, so no SetDirty
    // is needed.
    items[53]->SetPreferredWidth(30);
    Runtime::Step();
    const LayoutRebuilder::Stats after = LayoutRebuilder::LastRebuild();
    // The item and its row per axis; the row's unchanged height stops the vertical climb.
    EXPECT_LE(after.inputsCalculated, 6);
    EXPECT_LE(after.controllersRun, 4);
    // The next item in that row moves on: 3 * 10 + 30 = 60.
    EXPECT_EQ(PlacedIn(*items[54]->GetSceneObject()->GetComponent<RectTransform>()), (Placed{60, 0, 10, 10}));
    EXPECT_EQ(PlacedIn(*rows[7]->GetTransform()->GetChild(3)->GetSceneObject()->GetComponent<RectTransform>()), untouched);
    // Nothing changed: nothing rebuilt.
    Runtime::Step();
    // A frame with no change must leave nothing queued, or layouts would be rebuilt again and
    // again.
    EXPECT_FALSE(LayoutRebuilder::HasPendingRebuilds());
}

// A resize reaches every layout that stretches with it, however deep, through plain objects, a
// group's child or a child the group leaves out; what does not stretch on the changed axis is
// not rebuilt.
TEST_F(UILayout, ResizesReachLayoutsThroughStretchedDescendants) {
    // What lies between the root and the panel whose layout is checked; each value is one route a
    // resize has to travel.
    enum class Via { Direct, Plain, TwoPlain, Inset, HeightOnly, GroupChild, IgnoredByGroup };
    struct Case {
        const char* name;
        Via via;
        // Two equal items share the panel: 300 / 2 = 150, or (300 - 20) / 2 = 140 inside the
        // inset. Below the one stretched in height only, the panel stays 100 wide and each item
        // has 50.
        float itemWidth;  // after the root grows from 200 to 300
    };
    const Case cases[] = {
        {"a stretched child", Via::Direct, 150},
        {"a stretched grandchild", Via::Plain, 150},
        {"three levels down", Via::TwoPlain, 150},
        {"inside an inset", Via::Inset, 140},
        {"below one stretched in height only", Via::HeightOnly, 50},
        {"below a child a group places", Via::GroupChild, 150},
        {"below a child the group leaves out", Via::IgnoredByGroup, 150},
    };
    // With the default arguments the child covers its parent exactly. It returns its argument so
    // that calls can be nested into deeper trees.
    const auto stretch = [](RectTransform* rt, Vector2 min = {0, 0}, Vector2 max = {1, 1}, Vector2 delta = {0, 0}) {
        rt->SetAnchors(min, max);
        rt->SetSizeDelta(delta);
        rt->SetAnchoredPosition({0, 0});
        return rt;
    };
    for (const Case& c : cases) {
        Runtime::Reset();
        // The reset above cleared the scene, so the fixture's root has to be made anew before
        // anything uses it.
        root = SceneObject::Create("Root")->AddComponent<RectTransform>();
        root->SetSizeDelta({200, 100});
        RectTransform* parent = root;
        switch (c.via) {
            case Via::Direct: break;
            case Via::Plain: parent = stretch(Child(root, "Mid")); break;
            case Via::TwoPlain: parent = stretch(Child(stretch(Child(root, "A")), "B")); break;
            case Via::Inset: parent = stretch(Child(root, "Mid"), {0, 0}, {1, 1}, {-20, -20}); break;
            // Both x anchors are 0.5, so the width is the fixed 100 whatever the parent's width;
            // only the height follows.
            case Via::HeightOnly: parent = stretch(Child(root, "Mid"), {0.5f, 0}, {0.5f, 1}, {100, 0}); break;
            case Via::GroupChild: {
                // The group sets the width of the row, not its anchors, so the resize must pass
                // from the group's placing on to the child stretched inside the row.
                root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
                parent = stretch(Child(Child(root, "Row"), "Mid"));
                break;
            }
            case Via::IgnoredByGroup: {
                root->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
                Element(Child(root, "Placed"), -1, 10, 1);
                parent = stretch(Child(root, "Overlay"));
                // Keeps the group from placing the overlay, which is then sized by its anchors
                // alone.
                parent->GetSceneObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
                break;
            }
        }
        RectTransform* panel = stretch(Child(parent, "Panel"));
        panel->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
        std::vector<RectTransform*> items = {Child(panel, "Item"), Child(panel, "Item")};
        for (RectTransform* item : items) Element(item, -1, 10, 1);
        // Settles the layout at 200 first, so that what follows tests the reaction to a resize and
        // not the first build.
        Runtime::Step();
        const float before = PlacedIn(*items[1]).w;
        root->SetSizeDelta({300, 100});
        if (c.via == Via::HeightOnly) {
            // Asked before the next Step, since that frame would work off whatever is pending and
            // hide it.
            EXPECT_FALSE(LayoutRebuilder::HasPendingRebuilds()) << c.name << ": nothing stretches in width";
        }
        Runtime::Step();
        EXPECT_EQ(PlacedIn(*items[1]).w, c.itemWidth) << c.name << " (was " << before << ")";
        // Without spacing the second item starts where the first ends, so its x equals the width
        // of one item.
        EXPECT_EQ(PlacedIn(*items[1]).x, c.itemWidth) << c.name;
    }
}

TEST_F(UILayout, ChildrenArrivingLeavingAndReorderingRelayTheGroup) {
    auto* group = root->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
    // With control and expansion off the children keep their own widths, and each x below is the
    // sum of the widths before it.
    group->childForceExpandWidth = false;
    group->childControlWidth = false;
    RectTransform* a = Child(root, "A", {20, 10});
    RectTransform* b = Child(root, "B", {30, 10});
    Runtime::Step();
    EXPECT_EQ(PlacedIn(*b).x, 20);
    // From here on nothing calls SetDirty: reordering, leaving, resizing and arriving must each
    // mark the group themselves.
    b->GetTransform()->SetAsFirstSibling();
    Runtime::Step();
    EXPECT_EQ(PlacedIn(*a).x, 30);
    RectTransform* other = SceneObject::Create("Other")->AddComponent<RectTransform>();
    // B leaves the group, so A has to close the gap and go back to 0.
    b->GetTransform()->SetParent(other->GetTransform(), false);
    Runtime::Step();
    EXPECT_EQ(PlacedIn(*a).x, 0);
    // A resize and a new child in the same frame: C must be placed after A's new width of 25, not
    // the old 20.
    a->SetSizeDelta({25, 10});
    RectTransform* c = Child(root, "C", {5, 10});
    Runtime::Step();
    EXPECT_EQ(PlacedIn(*c).x, 25);
}

TEST_F(UILayout, AspectRatioFittersForEveryMode) {
    struct Case {
        AspectRatioFitter::AspectMode mode;
        Vector2 size;
    };
    // Parent 200 x 100, ratio 4:1 (fit: limited by width) and the element 40 x 30 to start with.
    const Case cases[] = {{AspectRatioFitter::AspectMode::WidthControlsHeight, {40, 10}},
                          {AspectRatioFitter::AspectMode::HeightControlsWidth, {120, 30}},
                          {AspectRatioFitter::AspectMode::FitInParent, {200, 50}},
                          {AspectRatioFitter::AspectMode::EnvelopeParent, {400, 100}}};
    // Width 40 gives height 40 / 4 = 10, and height 30 gives width 30 * 4 = 120. Fitting is
    // limited by the parent's width, 200 / 4 = 50; enveloping has to cover the height of 100, so
    // it grows to 400 wide, beyond the parent.
    for (const Case& k : cases) {
        RectTransform* e = Child(root, "E", {40, 30});
        auto* f = e->GetSceneObject()->AddComponent<AspectRatioFitter>();
        f->SetAspectRatio(4);
        f->SetAspectMode(k.mode);
        Runtime::Step();
        EXPECT_EQ(e->Size(), k.size) << static_cast<int>(k.mode);
        Object::DestroyImmediate(e->GetSceneObject());
    }
    // Fitted into its parent, it follows the parent's size.
    RectTransform* e = Child(root, "E");
    auto* f = e->GetSceneObject()->AddComponent<AspectRatioFitter>();
    // The ratio stays at its default, and the square expected below depends on that being 1.
    f->SetAspectMode(AspectRatioFitter::AspectMode::FitInParent);
    Runtime::Step();
    // The width is now the smaller side, so the fitted square shrinks to 80 although the height
    // stays 100.
    root->SetSizeDelta({80, 100});
    Runtime::Step();
    EXPECT_EQ(e->Size(), (Vector2{80, 80}));
}

// Preferred sizes of texts are kept between layouts: after each kind of change they are what a
// fresh measurement gives, fields written directly (as scripts and templates do) included.
TEST_F(UILayout, CachedTextSizesFollowEveryChangeThatMatters) {
    auto* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    auto* c = canvas->AddComponent<Canvas>();
    auto* rt = SceneObject::Create("Label", canvas->GetTransform())->AddComponent<RectTransform>();
    rt->SetSizeDelta({120, 40});
    auto* text = rt->GetSceneObject()->AddComponent<Text>();
    text->SetFont(VelmoraTest::SystemFont());
    text->SetText("Hello there, 小镇商店");
    // The same bytes in another Font object: the text now refers to a different font although the
    // glyphs are alike.
    auto otherFont = std::make_shared<Font>("copy", VelmoraTest::SystemFont()->Bytes());
    struct Step {
        const char* change;
        // The changes add up from step to step, since all of them act on the same text; each is
        // compared with a measurement under the settings reached so far.
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"the text", [&] { text->SetText("Gold 12"); }},
        {"the text field", [&] { text->text = "A much longer line of words 金币"; }},
        {"the size", [&] { text->SetFontSize(22); }},
        {"the size field", [&] { text->fontSize = 11; }},
        {"the line spacing", [&] { text->lineSpacing = 2; }},
        {"the wrapping", [&] { text->horizontalOverflow = HorizontalWrapMode::Overflow; }},
        {"the wrapping back", [&] { text->horizontalOverflow = HorizontalWrapMode::Wrap; }},
        {"the width", [&] { rt->SetSizeDelta({60, 40}); }},
        {"the font", [&] { text->SetFont(otherFont); }},
        {"the canvas scale", [&] { c->scaleFactor = 2; }},
        {"the alignment (no size change)", [&] { text->alignment = TextAnchor::LowerRight; }},
    };
    for (const Step& step : steps) {
        // Fills the cache with the old sizes. Without this there would be nothing stale to find
        // after the change.
        text->PreferredWidth(), text->PreferredHeight();  // measured before the change
        step.apply();
        // Taken after the change, so the fresh measurement sees the new rectangle, font, wrapping
        // and scale.
        const TextSettings s = text->GenerationSettings(text->GetPixelAdjustedRect());
        // Exact equality is wanted: a kept size has to be the very value that measuring again
        // gives.
        EXPECT_EQ(text->PreferredWidth(), TextLayout::PreferredWidth(*text->GetFont(), text->text, s)) << step.change;
        EXPECT_EQ(text->PreferredHeight(), TextLayout::PreferredHeight(*text->GetFont(), text->text, s)) << step.change;
    }
}

TEST_F(UILayout, TextsAndImagesReportTheirPreferredSizes) {
    Text::SetDefaultFont(VelmoraTest::SystemFont());
    auto* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* label = SceneObject::Create("Label", canvas->GetTransform());
    auto* lrt = label->AddComponent<RectTransform>();
    auto* text = label->AddComponent<Text>();
    text->fontSize = 20;
    text->SetText("Hello");
    // The text reports its preferred size and the fitter on the same object writes it into the
    // rectangle.
    auto* fit = label->AddComponent<ContentSizeFitter>();
    fit->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fit->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Runtime::Step();
    const float shortWidth = lrt->Size().x;
    // Only rough bounds, because the exact size depends on the font in use.
    EXPECT_GT(shortWidth, 30);
    EXPECT_GT(lrt->Size().y, 15);
    text->SetText("Hello, longer words");
    Runtime::Step();
    EXPECT_GT(lrt->Size().x, shortWidth * 2) << "a new text resizes the fitted label";

    auto texture = std::make_shared<Texture2D>("t", 24, 12, std::vector<uint8_t>(24 * 12 * 4, 255));
    auto* pic = SceneObject::Create("Pic", canvas->GetTransform());
    auto* prt = pic->AddComponent<RectTransform>();
    auto* image = pic->AddComponent<Image>();
    image->SetSprite(std::make_shared<Sprite>("s", texture, SpriteRect{0, 0, 24, 12}, 0.5f, 0.5f));
    // Asked directly without running a frame: the image reports the 24 x 12 of its sprite.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*prt), 24);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(*prt), 12);
    // A layout element of a higher priority overrides the image.
    pic->AddComponent<LayoutElement>()->SetPreferredWidth(50);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*prt), 50);
    // The element sets only a width, so the height still comes from the image; the override works
    // value by value.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(*prt), 12);
}

}  // namespace
