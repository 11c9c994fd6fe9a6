// A nested layout of 500 elements (a column of 20 rows, each a row group of 24 items) after one
// item changes its preferred width: the rebuilder finds and lays out the dirty branch only,
// against a hand-written computation of that branch's rectangles (the row's items placed by the
// same rules, both axes). The rebuild's work is counted and printed.
// A second world has rows of texts: one text changes, its row reads every text's preferred size
// again; against measuring only the changed text by hand (what cached preferred sizes allow).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/system_font.h"

namespace {

using namespace Engine;
// 20 rows and 20 * 24 = 480 items make the 500 elements; the column itself is not counted.
constexpr int kRows = 20, kItems = 24;

// Items are stored row after row, so item i of row r is at r * kItems + i.
struct World {
    std::vector<RectTransform*> rows;
    std::vector<LayoutElement*> items;
    int elements = 0;
};

// Built on the first call and shared by the benchmarks and main(), so a width changed by one of
// them is still there for the next.
World& Build() {
    static World* w = [] {
        auto* world = new World();
        Debug::SetConsoleOutput(false);
        Runtime::UseSimulatedClock(1.0 / 60);
        auto* root = SceneObject::Create("Column")->AddComponent<RectTransform>();
        root->SetSizeDelta({1200, 600});
        auto* column = root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
        // The column only places its rows and leaves their sizes alone, so a wider item cannot
        // resize a row.
        column->childControlWidth = column->childControlHeight = false;
        column->childForceExpandWidth = column->childForceExpandHeight = false;
        column->spacing = 4;
        for (int r = 0; r < kRows; ++r) {
            auto* row = SceneObject::Create("Row", root->GetTransform())->AddComponent<RectTransform>();
            row->SetSizeDelta({1100, 20});
            auto* group = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
            // Spare width is not shared out among the items. 24 items of 30 take 720 of the row's
            // 1,100 pixels, so there is room for each to get its preferred width, even with one at
            // 40.
            group->childForceExpandWidth = false;
            world->rows.push_back(row);
            ++world->elements;
            for (int i = 0; i < kItems; ++i) {
                auto* item = SceneObject::Create("Item", row->GetTransform());
                item->AddComponent<RectTransform>();
                auto* e = item->AddComponent<LayoutElement>();
                e->preferredWidth = 30;
                e->preferredHeight = 20;
                world->items.push_back(e);
                ++world->elements;
            }
        }
        Runtime::Step();  // the first, full build
        return world;
    }();
    return *w;
}

constexpr int kChangedRow = 13, kChangedItem = 7;

void BM_OursDirtyBranch(benchmark::State& state) {
    World& w = Build();
    LayoutElement* changed = w.items[kChangedRow * kItems + kChangedItem];
    bool wide = false;
    for (auto _ : state) {
        // Switches between 40 and 30 so that each pass after the first is sure to bring a
        // different width, and the rebuilder has a real change to work on.
        wide = !wide;
        changed->SetPreferredWidth(wide ? 40.0f : 30.0f);
        // Rebuilds at once instead of waiting for a frame, so the rest of a frame is not in the
        // measurement.
        LayoutRebuilder::RebuildDirty();
    }
}

// The row's rectangles by hand: widths from the items' preferred widths laid left to right,
// heights stretched over the row (the same rules the row group follows).
void BM_DirectBranch(benchmark::State& state) {
    World& w = Build();
    LayoutElement* changed = w.items[kChangedRow * kItems + kChangedItem];
    RectTransform* row = w.rows[kChangedRow];
    Transform* t = row->GetTransform();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        // Written straight to the field and not through SetPreferredWidth, as the placing is done
        // by the loop below and not by the rebuilder.
        changed->preferredWidth = wide ? 40.0f : 30.0f;
        // Read once for the whole row and passed to each call below, since the row's own rectangle
        // does not change here.
        const Rect rect = row->GetRect();
        float x = 0;
        for (int i = 0; i < t->ChildCount(); ++i) {
            SceneObject* o = t->GetChild(i)->GetSceneObject();
            auto* rt = RectTransform::Of(*o);
            const auto* e = o->GetComponent<LayoutElement>();
            const float width = e->preferredWidth;
            // The changed item 7 starts at 7 * 30 = 210, so item 8 starts at 250 when it is wide
            // and at 240 when it is not. The items after it move along, which is why the whole row
            // is placed again.
            rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x, width, rect);
            rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 0, rect.height, rect);
            x += width;
        }
        benchmark::DoNotOptimize(x);
    }
}

// Texts are stored row after row, 12 to a row.
struct TextWorld {
    std::vector<RectTransform*> rows;
    std::vector<Text*> texts;
};

// 10 rows of 12 texts, sized by their preferred widths.
TextWorld& BuildTexts() {
    static TextWorld* w = [] {
        auto* world = new TextWorld();
        Build();  // the clock and the log
        // Set before the labels are created, since their widths are measured with a font.
        Text::SetDefaultFont(VelmoraTest::SystemFont());
        auto* root = SceneObject::Create("Texts")->AddComponent<RectTransform>();
        root->SetSizeDelta({1200, 400});
        auto* column = root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
        column->childControlWidth = column->childControlHeight = false;
        column->childForceExpandWidth = column->childForceExpandHeight = false;
        for (int r = 0; r < 10; ++r) {
            auto* row = SceneObject::Create("Row", root->GetTransform())->AddComponent<RectTransform>();
            row->SetSizeDelta({1100, 24});
            auto* group = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
            group->childForceExpandWidth = false;
            // The group sets only the labels' widths, so the version by hand sets only the left
            // edge and the width.
            group->childControlHeight = false;
            world->rows.push_back(row);
            for (int i = 0; i < 12; ++i) {
                auto* item = SceneObject::Create("Label", row->GetTransform());
                item->AddComponent<RectTransform>();
                auto* text = item->AddComponent<Text>();
                text->fontSize = 16;
                text->SetText("Gold " + std::to_string(r * 12 + i) + " 金币");
                world->texts.push_back(text);
            }
        }
        Runtime::Step();
        return world;
    }();
    return *w;
}

void BM_OursTextRow(benchmark::State& state) {
    TextWorld& w = BuildTexts();
    // Text 4 of row 5 has index 64, the number in its label. It starts with the short form, so the
    // first pass, which sets the long one, is a change too.
    Text* changed = w.texts[5 * 12 + 4];
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        changed->SetText(wide ? "Gold 64 金币金币" : "Gold 64 金币");
        LayoutRebuilder::RebuildDirty();
    }
}

// The row by hand, with the other texts' widths known: measure the changed text, lay the row.
void BM_DirectTextRow(benchmark::State& state) {
    TextWorld& w = BuildTexts();
    Text* changed = w.texts[5 * 12 + 4];
    RectTransform* row = w.rows[5];
    Transform* t = row->GetTransform();
    std::vector<float> widths;
    // These widths come from the layout done in BuildTexts. Eleven of them stay valid throughout
    // because only text 4 changes, and its own entry is measured again on each pass before it is
    // used.
    for (int i = 0; i < t->ChildCount(); ++i) widths.push_back(RectTransform::Of(*t->GetChild(i)->GetSceneObject())->GetRect().width);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        changed->text = wide ? "Gold 64 金币金币" : "Gold 64 金币";
        // The only text measured in a pass; entry 4 is the changed label's place in the row.
        widths[4] = TextLayout::PreferredWidth(*changed->GetFont(), changed->text, changed->GenerationSettings(changed->GetPixelAdjustedRect()));
        const Rect rect = row->GetRect();
        float x = 0;
        for (int i = 0; i < t->ChildCount(); ++i) {
            auto* rt = RectTransform::Of(*t->GetChild(i)->GetSceneObject());
            rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x, widths[static_cast<size_t>(i)], rect);
            x += widths[static_cast<size_t>(i)];
        }
        benchmark::DoNotOptimize(x);
    }
}

// No unit is given, so times are in nanoseconds, as the printed lines in main() say. The minimum
// time and the repetitions become part of the name that main() looks up.
BENCHMARK(BM_OursDirtyBranch)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_DirectBranch)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_OursTextRow)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_DirectTextRow)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    // The median of no samples is 0, so the checks for values above 0 below also skip a comparison
    // whose benchmark did not run.
    const auto ours = VelmoraBench::RunTimes::Median(times.Samples("BM_OursDirtyBranch/min_time:0.500/repeats:5"));
    const auto direct = VelmoraBench::RunTimes::Median(times.Samples("BM_DirectBranch/min_time:0.500/repeats:5"));
    World& w = Build();
    // 55 is neither of the two widths the benchmarks leave behind, so this is a change whichever
    // ran last. The statistics must be read right after this rebuild, as they describe the latest
    // one only.
    w.items[kChangedRow * kItems + kChangedItem]->SetPreferredWidth(55);
    LayoutRebuilder::RebuildDirty();
    const LayoutRebuilder::Stats stats = LayoutRebuilder::LastRebuild();
    std::printf("\nlayout: %d elements; one change rebuilt %d size calculations and %d controller runs (the item and its row, on the changed axis)\n",
                w.elements, stats.inputsCalculated, stats.controllersRun);
    if (ours > 0 && direct > 0)
        std::printf("layout: dirty-branch rebuild %.0f ns, direct computation of the branch %.0f ns: %.2fx (goal <= 1.5x)\n", ours, direct,
                    ours / direct);
    const auto textRow = VelmoraBench::RunTimes::Median(times.Samples("BM_OursTextRow/min_time:0.500/repeats:5"));
    const auto textDirect = VelmoraBench::RunTimes::Median(times.Samples("BM_DirectTextRow/min_time:0.500/repeats:5"));
    if (textRow > 0 && textDirect > 0)
        std::printf("layout: a text's change in a row of 12 texts %.0f ns, measuring only that text by hand %.0f ns: %.2fx\n", textRow,
                    textDirect, textRow / textDirect);
    return 0;
}
