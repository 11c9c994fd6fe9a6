// The extra cost of one full-screen UI blur: a 1280x720 frame (a camera's full-screen picture and
// an overlay canvas of panels) drawn by the GL renderer, with the blur at full strength over all
// of it, against the same frame without the blur, and with the blur present but at 0 (which must
// cost nothing). Each frame's GPU work is finished inside it, and its time is the CPU time of the
// whole process: llvmpipe rasterises on threads of its own, and on a busy machine their CPU time
// holds where wall-clock time swings with the load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_blur.h"
#include "engine/ui/ui_types.h"

namespace {

using namespace Engine;

// Adds up the CPU time of all the process's threads; only the difference between two readings is
// used.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct World {
    UIBlur* blur = nullptr;
};

// Builds the scene on the first call and returns that same one afterwards, so the three benchmarks
// draw the same objects and differ only in the blur's state.
World& TheWorld() {
    static World* w = [] {
        auto* world = new World();
        // The last argument, 0, keeps a value already set in the environment. This has to come
        // before StartHeadless, as llvmpipe reads the thread count when it starts.
        setenv("LP_NUM_THREADS", "2", 0);
        RegisterUITypes();
        Runtime::UseSimulatedClock(1.0 / 60);
        Screen::width = 1280;
        Screen::height = 720;
        RenderSystem::StartHeadless();
        auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 5;
        camera->GetTransform()->SetPosition({0, 0, -10});
        std::vector<uint8_t> px;
        // Red grows with x, green with y, and blue is a checkerboard of 8-pixel squares: at (8, 0)
        // it is 1 % 2 * 255 = 255, at (8, 8) it is 2 % 2 * 255 = 0.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                px.insert(px.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>((x / 8 + y / 8) % 2 * 255), 255});
        auto texture = std::make_shared<Texture2D>("picture", 256, 256, std::move(px));
        auto* picture = SceneObject::Create("picture")->AddComponent<SpriteRenderer>();
        picture->SetSprite(std::make_shared<Sprite>("picture", texture, SpriteRect{0, 0, 256, 256}, 0.5f, 0.5f));
        picture->GetTransform()->SetLocalScale({18.0f / 256 * 100, 10.0f / 256 * 100, 1});

        SceneObject* canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
        // The pointer argument is null in each call and serves only to name the component type,
        // which decltype takes from it.
        const auto add = [&](auto* type, const char* name, Vector2 at, Vector2 size) {
            SceneObject* o = SceneObject::Create(name, canvasObject->GetTransform());
            auto* rt = o->AddComponent<RectTransform>();
            rt->SetSizeDelta(size);
            rt->SetAnchoredPosition(at);
            return o->AddComponent<std::remove_pointer_t<decltype(type)>>();
        };
        // Six columns by four rows, 200 x 160 apart, which leaves 20 pixels between panels. Panel
        // 8 is in column 2, row 1: x = 400 - 500 = -100, y = 160 - 240 = -80.
        for (int i = 0; i < 24; ++i)
            add(static_cast<Image*>(nullptr), "panel", {static_cast<float>(i % 6 * 200 - 500), static_cast<float>(i / 6 * 160 - 240)}, {180, 140})
                ->SetColor({0.2f + 0.03f * static_cast<float>(i), 0.5f, 0.7f, 1});
        // Created between the panels and the dialog, which sets its place among the canvas's
        // children.
        world->blur = add(static_cast<UIBlur*>(nullptr), "blur", {0, 0}, {1280, 720});
        add(static_cast<Image*>(nullptr), "dialog", {0, 0}, {480, 300})->SetColor({0.95f, 0.9f, 0.8f, 1});
        Runtime::Step();
        Debug::SetConsoleOutput(false);
        return world;
    }();
    return *w;
}

// Sets both the enabled flag and the strength each time, since the run before left its own state
// in the shared blur. One untimed frame then keeps the cost of the switch out of the figures.
void Frames(benchmark::State& state, bool blurOn, float strength) {
    UIBlur* blur = TheWorld().blur;
    blur->SetEnabled(blurOn);
    blur->SetIntensity(strength);
    blur->ApplyIntensity();
    Runtime::Step();
    RenderSystem::Finish();
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        Runtime::Step();
        RenderSystem::Finish();
        // Finish has to come before this reading, or GPU work still queued would fall into a later
        // frame. The value is used because the benchmarks are registered with UseManualTime.
        state.SetIterationTime(ProcessCpuSeconds() - start);
    }
    state.counters["blurs"] = static_cast<double>(RenderSystem::LastFrame().backdropBlurs);
}

void BM_FrameWithoutBlur(benchmark::State& state) { Frames(state, false, 0); }
void BM_FrameWithFullScreenBlur(benchmark::State& state) { Frames(state, true, 1); }
void BM_FrameWithBlurAtZero(benchmark::State& state) { Frames(state, true, 0); }

BENCHMARK(BM_FrameWithoutBlur)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->UseManualTime();
BENCHMARK(BM_FrameWithFullScreenBlur)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->UseManualTime();
BENCHMARK(BM_FrameWithBlurAtZero)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes t;
    benchmark::RunSpecifiedBenchmarks(&t);
    using VelmoraBench::RunTimes;
    // The library appends these options to a benchmark's name, so the text must follow the
    // registrations above. If they differ, Samples finds nothing and no figures are printed.
    const char* options = "/min_time:0.500/repeats:5/manual_time";
    const auto without = t.Samples(std::string("BM_FrameWithoutBlur") + options);
    const auto with = t.Samples(std::string("BM_FrameWithFullScreenBlur") + options);
    const auto zero = t.Samples(std::string("BM_FrameWithBlurAtZero") + options);
    // A filter on the command line can leave a benchmark out, and front() and back() need at least
    // one sample. The samples come sorted, so these two are the lowest and highest times.
    if (!without.empty() && !with.empty()) {
        const double base = RunTimes::Median(without), blurred = RunTimes::Median(with);
        std::printf("ui blur: 1280x720 frame %.0f us without a blur, %.0f us with one full-screen blur: +%.0f us, %.2fx (process CPU time, medians of %zu runs; "
                    "spread %.0f-%.0f us and %.0f-%.0f us)\n",
                    base, blurred, blurred - base, blurred / base, without.size(), without.front(), without.back(), with.front(), with.back());
        if (!zero.empty())
            std::printf("ui blur: present at strength 0 %.0f us, %.3fx the frame without it (goal: nothing extra)\n", RunTimes::Median(zero),
                        RunTimes::Median(zero) / base);
    }
    Runtime::Reset();
    RenderSystem::Stop();
    return 0;
}
