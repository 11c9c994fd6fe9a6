// A screen of 200 elements under a UIMaterialHelperEx switching greyscale on and off: the switch
// and the material rebuild the toolkit then does for every element, against re-marking the same
// elements' materials dirty (and rebuilding them) without helpers. Also counts the materials the
// cache makes: they stay at its bound however often the screen switches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "framework/ui/ui_material_helper.h"

namespace {

using namespace Game::UISystem;
constexpr int kElements = 200;

// Borrowed pointers only: nothing here deletes the canvas or its images, and a Screen must not be
// used once the scene objects behind it are gone.
struct Screen {
    Engine::SceneObject* root = nullptr;
    std::vector<Engine::Image*> images;
};

Screen Make(const char* name) {
    Screen s;
    Engine::SceneObject* canvas = Engine::SceneObject::Create(name);
    canvas->AddComponent<Engine::RectTransform>();
    canvas->AddComponent<Engine::Canvas>();
    s.root = canvas;
    for (int i = 0; i < kElements; ++i) {
        // Rows of ten under panels: a realistic depth.
        Engine::Transform* parent = canvas->GetTransform();
        if (i % 10 == 0) {
            Engine::SceneObject* row = Engine::SceneObject::Create("Row", parent);
            row->AddComponent<Engine::RectTransform>();
        }
        // The last child of the canvas is the newest row, because items go under rows and never
        // straight under the canvas. Items 0 to 9 land in the first row, i = 10 adds the second,
        // and 200 items give 20 rows. Without the row made at i = 0 there would be no child to
        // fetch.
        parent = parent->GetChild(parent->ChildCount() - 1);
        Engine::SceneObject* o = Engine::SceneObject::Create("Item", parent);
        o->AddComponent<Engine::RectTransform>();
        s.images.push_back(o->AddComponent<Engine::Image>());
    }
    return s;
}

// Both benchmarks end each iteration with this, so fetching the render materials weighs equally on
// the two sides of the ratio. DoNotOptimize keeps the calls although their result is otherwise
// unused.
void Rebuild(const Screen& s) {
    for (Engine::Image* image : s.images) benchmark::DoNotOptimize(image->MaterialForRendering());
}

// Built on the first call and shared by every later run and repetition, so building the tree is
// never timed. Init runs once, on the finished tree.
Screen& Helped() {
    static Screen s = [] {
        Engine::Debug::SetConsoleOutput(false);
        Screen made = Make("Helped");
        UIMaterialHelperEx::Get(made.root)->Init();
        return made;
    }();
    return s;
}

Screen& Plain() {
    static Screen s = Make("Plain");
    return s;
}

void BM_GreyscaleSwitchWithHelper(benchmark::State& state) {
    Screen& s = Helped();
    auto* group = s.root->GetComponent<UIMaterialHelperEx>();
    bool on = false;
    for (auto _ : state) {
        // Flipping the flag makes each call in the loop ask for the opposite of the one before, so
        // no iteration repeats the mode just set.
        on = !on;
        group->SetGrayMode(on, false);
        Rebuild(s);
    }
    state.counters["materials"] = UIMaterialHelper::CreatedMaterialCount();
}

void BM_MarkDirtyWithoutHelper(benchmark::State& state) {
    Screen& s = Plain();
    for (auto _ : state) {
        for (Engine::Image* image : s.images) image->SetMaterialDirty();
        Rebuild(s);
    }
}

// The minimum time and repetition count become part of the reported benchmark name. The lookup
// strings in main spell them out as "/min_time:0.500/repeats:5", so a change here must be made
// there too.
BENCHMARK(BM_GreyscaleSwitchWithHelper)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_MarkDirtyWithoutHelper)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    const double ours = VelmoraBench::RunTimes::Median(times.Samples("BM_GreyscaleSwitchWithHelper/min_time:0.500/repeats:5"));
    const double anchor = VelmoraBench::RunTimes::Median(times.Samples("BM_MarkDirtyWithoutHelper/min_time:0.500/repeats:5"));
    // Skips the summary unless both medians are positive, which also keeps the division valid.
    if (ours > 0 && anchor > 0) {
        std::printf("ui materials: %d elements, greyscale switch %.1f us vs re-marking dirty %.1f us: %.2fx (goal <= 2x)\n", kElements,
                    ours, anchor, ours / anchor);
        std::printf("ui materials: materials the cache made: %d (bound: 5 per base material and queue)\n",
                    UIMaterialHelper::CreatedMaterialCount());
    }
    return 0;
}
