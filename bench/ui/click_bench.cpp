// One click (a press and a release, two frames) over a screen canvas of 2,000 graphics: the UI
// event system's ray cast and dispatch against a hand-written loop over the same rectangles with
// the same rules (every graphic: live, a ray target, the screen point on its rectangle's plane
// and inside it; the topmost wins; the handler is looked up the hierarchy), in the same frames.
// Goal: at most 2x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"

namespace {

using namespace Engine;

constexpr int kCols = 50, kRows = 40;  // 2,000 cells of 25 x 18 pixels

class Cell : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
    VELMORA_TYPE(Cell, Behaviour)
public:
    void OnPointerDown(PointerEventData&) override { ++downs; }
    void OnPointerUp(PointerEventData&) override { ++ups; }
    void OnPointerClick(PointerEventData&) override { ++clicks; }
    // Totals over all cells, kept for the whole process and not reset between runs, so a reader
    // has to compare against an earlier reading.
    static inline long downs = 0, ups = 0, clicks = 0;
};
VELMORA_DEFINE_TYPE(Cell, "Bench.Cell") {}

struct World {
    Canvas* canvas = nullptr;
    std::vector<std::pair<Graphic*, RectTransform*>> graphics;  // in drawing order
};

// Builds the canvas once; both benchmarks then click on the same 2,000 cells. Cells are stored in
// the order they are created, which HandCast relies on to find the topmost.
World& Build() {
    static World* w = [] {
        auto* world = new World();
        Debug::SetConsoleOutput(false);
        Runtime::UseSimulatedClock(1.0 / 60);
        Screen::width = 1280;
        Screen::height = 720;
        Screen::dpi = 96;
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        SceneObject* root = SceneObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        world->canvas = root->AddComponent<Canvas>();
        root->AddComponent<GraphicRaycaster>();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                SceneObject* o = SceneObject::Create("cell", root->GetTransform());
                auto* rt = o->AddComponent<RectTransform>();
                rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
                // One pixel less than the 25 x 18 step each way, so neighbours never overlap and a
                // point hits one cell at most.
                rt->sizeDelta = {24, 17};
                rt->SetAnchoredPosition({10.0f + 25.0f * static_cast<float>(c), 10.0f + 18.0f * static_cast<float>(r)});
                world->graphics.emplace_back(o->AddComponent<Image>(), rt);
                o->AddComponent<Cell>();
            }
        Runtime::RunFrames(2);
        return world;
    }();
    return *w;
}

// Column 24 spans x from 10 + 25 * 24 = 610 to 634, and row 20 starts at y = 10 + 18 * 20 = 370.
// Changes to the grid's origin, step or cell size have to keep this point on a cell.
const Vector2 kAt{622, 370};  // a cell in the middle

// Only feeds the event; the Runtime::Step that follows each call is the frame in which it is
// handled.
void Touch(InputEventKind kind) {
    InputEvent e;
    e.kind = kind;
    e.position = kAt;
    Input::Feed(e);
}

void BM_EventSystemClick(benchmark::State& state) {
    Build();
    const long before = Cell::clicks;
    for (auto _ : state) {
        Touch(InputEventKind::TouchDown);
        Runtime::Step();
        Touch(InputEventKind::TouchUp);
        Runtime::Step();
    }
    // Each iteration has to produce exactly one click, so 1,000 iterations must raise the total by
    // 1,000. A run marked with an error is left out of the samples by RunTimes.
    if (Cell::clicks - before != static_cast<long>(state.iterations())) state.SkipWithError("clicks went missing");
}

// The same rules by hand: every graphic tested, the last drawn hit wins.
Graphic* HandCast(const World& w, Vector2 at) {
    const Canvas& root = *w.canvas;
    // The matrix and the ray are the same for every graphic, so they are worked out once per cast.
    const Matrix4x4 toDraw = RectTransformUtility::CanvasDrawMatrix(root, nullptr);
    const Ray ray = RectTransformUtility::ScreenRay(root, at, nullptr);
    Graphic* top = nullptr;
    // There is no early exit: a later graphic is drawn over an earlier one, so each hit replaces
    // the one before.
    for (auto [g, rt] : w.graphics) {
        if (!g->IsActiveAndEnabled() || !g->raycastTarget) continue;
        Vector2 local;
        if (RectTransformUtility::RayToLocalPlane(ray, toDraw * g->GetTransform()->LocalToWorldMatrix(), local) && rt->GetRect().Contains(local))
            top = g;
    }
    return top;
}

// Searches the object itself first, then each parent up to the root, and returns the first
// component that implements H. A null object gives null.
template <typename H>
H* HandlerUp(SceneObject* o) {
    for (Transform* t = o ? o->GetTransform() : nullptr; t; t = t->Parent())
        for (const auto& c : t->GetSceneObject()->Components())
            if (auto* h = dynamic_cast<H*>(c.get())) return h;
    return nullptr;
}

// Steps the same two frames per click as the event system's benchmark but feeds no touch, so the
// cast and the handler calls are done by the code here.
void BM_HandWrittenClick(benchmark::State& state) {
    World& w = Build();
    PointerEventData data(EventSystem::Current());
    for (auto _ : state) {
        Runtime::Step();
        Graphic* pressed = HandCast(w, kAt);
        if (auto* h = HandlerUp<IPointerDownHandler>(pressed ? pressed->GetSceneObject() : nullptr)) h->OnPointerDown(data);
        Runtime::Step();
        Graphic* released = HandCast(w, kAt);
        // The release goes to the graphic that was pressed, whatever lies under the pointer now. A
        // click follows only if both casts found the same graphic; when both found nothing,
        // HandlerUp returns null and no handler is called.
        if (auto* h = HandlerUp<IPointerUpHandler>(pressed ? pressed->GetSceneObject() : nullptr)) h->OnPointerUp(data);
        if (released == pressed)
            if (auto* h = HandlerUp<IPointerClickHandler>(released ? released->GetSceneObject() : nullptr)) h->OnPointerClick(data);
    }
}

BENCHMARK(BM_EventSystemClick)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_HandWrittenClick)->Unit(benchmark::kMicrosecond)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    // The suffix comes from Repetitions(7) and has to change with it, or the samples come back
    // empty and the comparison is not printed.
    const auto ours = times.CpuSamples("BM_EventSystemClick/repeats:7");
    const auto hand = times.CpuSamples("BM_HandWrittenClick/repeats:7");
    if (!ours.empty() && !hand.empty()) {
        const double o = VelmoraBench::RunTimes::Median(ours), h = VelmoraBench::RunTimes::Median(hand);
        std::printf("One click over %d graphics (press and release frames): event system %.1f us CPU (%.1f..%.1f) vs hand-written loop %.1f us "
                    "(%.1f..%.1f): ratio %.2fx (goal <= 2x)\n",
                    kCols * kRows, o, ours.front(), ours.back(), h, hand.front(), hand.back(), o / h);
    }
    Runtime::Reset();
    return 0;
}
