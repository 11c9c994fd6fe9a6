// A nested layout of 500 elements (a column of 20 rows, each a row group of 24 items) after one
// item changes its preferred width: the rebuilder finds and lays out the dirty branch only,
// against a hand-written computation of that branch's rectangles (the row's items placed by the
// same rules, both axes). The rebuild's work is counted and printed.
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

namespace {

using namespace Engine;
constexpr int kRows = 20, kItems = 24;

struct World {
    std::vector<RectTransform*> rows;
    std::vector<LayoutElement*> items;
    int elements = 0;
};

World& Build() {
    static World* w = [] {
        auto* world = new World();
        Debug::SetConsoleOutput(false);
        Runtime::UseSimulatedClock(1.0 / 60);
        auto* root = SceneObject::Create("Column")->AddComponent<RectTransform>();
        root->SetSizeDelta({1200, 600});
        auto* column = root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
        column->childControlWidth = column->childControlHeight = false;
        column->childForceExpandWidth = column->childForceExpandHeight = false;
        column->spacing = 4;
        for (int r = 0; r < kRows; ++r) {
            auto* row = SceneObject::Create("Row", root->GetTransform())->AddComponent<RectTransform>();
            row->SetSizeDelta({1100, 20});
            auto* group = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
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
        wide = !wide;
        changed->SetPreferredWidth(wide ? 40.0f : 30.0f);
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
        changed->preferredWidth = wide ? 40.0f : 30.0f;
        const Rect rect = row->GetRect();
        float x = 0;
        for (int i = 0; i < t->ChildCount(); ++i) {
            SceneObject* o = t->GetChild(i)->GetSceneObject();
            auto* rt = RectTransform::Of(*o);
            const auto* e = o->GetComponent<LayoutElement>();
            const float width = e->preferredWidth;
            rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x, width, rect);
            rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 0, rect.height, rect);
            x += width;
        }
        benchmark::DoNotOptimize(x);
    }
}

BENCHMARK(BM_OursDirtyBranch)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_DirectBranch)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    const auto ours = VelmoraBench::RunTimes::Median(times.Samples("BM_OursDirtyBranch/min_time:0.500/repeats:5"));
    const auto direct = VelmoraBench::RunTimes::Median(times.Samples("BM_DirectBranch/min_time:0.500/repeats:5"));
    World& w = Build();
    w.items[kChangedRow * kItems + kChangedItem]->SetPreferredWidth(55);
    LayoutRebuilder::RebuildDirty();
    const LayoutRebuilder::Stats stats = LayoutRebuilder::LastRebuild();
    std::printf("\nlayout: %d elements; one change rebuilt %d size calculations and %d controller runs (the item and its row, on the changed axis)\n",
                w.elements, stats.inputsCalculated, stats.controllersRun);
    if (ours > 0 && direct > 0)
        std::printf("layout: dirty-branch rebuild %.0f ns, direct computation of the branch %.0f ns: %.2fx (goal <= 1.5x)\n", ours, direct,
                    ours / direct);
    return 0;
}
