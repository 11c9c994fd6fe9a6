// The gesture system's frame with 10 touches and the four recognisers registered, against the
// same system with no gesture registered (the collection step alone). Goal: at most 1.5x. The
// touches move every frame and lift and press again every 30 frames, so the recognisers go
// through tracking, failing and resetting. Both sides run the same input step; the paired figure
// alternates them on this thread's CPU time so that each ratio is taken under the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "framework/input/any_input_system.h"
#include "framework/input/gesture_kinds.h"

namespace {

using namespace Engine;
constexpr int kTouches = 10;

// Ten fingers: down at frame 0 of every 30, lifted at frame 29, moving in between.
struct Fingers {
    int frame = 0;
    void Feed() {
        const int phase = frame % 30;
        for (int i = 0; i < kTouches; ++i) {
            InputEvent e;
            e.kind = phase == 0 ? InputEventKind::TouchDown : (phase == 29 ? InputEventKind::TouchUp : InputEventKind::TouchMove);
            e.finger = i;
            e.position = {100.0f + 60.0f * static_cast<float>(i) + 3.0f * static_cast<float>(phase), 200.0f + 2.0f * static_cast<float>(phase)};
            Input::Feed(e);
        }
        ++frame;
    }
};

struct System {
    AnyInput::AnyInputSystem* system = nullptr;
    Fingers fingers;
    explicit System(bool gestures) {
        Runtime::Reset();
        Runtime::UseSimulatedClock(1.0 / 60.0);
        Screen::dpi = 200;
        system = AnyInput::AnyInputSystem::Instance();
        if (gestures) {
            auto scale = std::make_shared<AnyInput::ScaleGesture>();
            system->AddGesture(std::make_shared<AnyInput::TapGesture>());
            system->AddGesture(std::make_shared<AnyInput::PanGesture>());
            system->AddGesture(scale);
            system->AddGesture(std::make_shared<AnyInput::LongPressGesture>());
        }
    }
    ~System() { Runtime::Reset(); }
    // One frame of the system: the input step, then its collection and dispatch.
    void Frame() {
        fingers.Feed();
        Input::BeginFrame();
        system->Update();
        benchmark::DoNotOptimize(system->TouchesMoved().data());
    }
};

void BM_GesturesRegistered(benchmark::State& state) {
    System s(true);
    for (auto _ : state) s.Frame();
}
BENCHMARK(BM_GesturesRegistered)->Unit(benchmark::kMicrosecond);

void BM_CollectionOnly(benchmark::State& state) {
    System s(false);
    for (auto _ : state) s.Frame();
}
BENCHMARK(BM_CollectionOnly)->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Two systems cannot live at once (one per process): each round sets one up, runs 3000 frames,
// and the other the same, on this thread's CPU time.
std::vector<double> PairedRatios(int rounds) {
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double ours = 0, anchor = 0;
        {
            System s(true);
            const double t0 = CpuSeconds();
            for (int f = 0; f < 3000; ++f) s.Frame();
            ours = CpuSeconds() - t0;
        }
        {
            System s(false);
            const double t0 = CpuSeconds();
            for (int f = 0; f < 3000; ++f) s.Frame();
            anchor = CpuSeconds() - t0;
        }
        ratios.push_back(ours / anchor);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

long AllocationsIn600Frames(bool gestures) {
    System s(gestures);
    for (int f = 0; f < 60; ++f) s.Frame();  // every id seen once
    const long before = VelmoraBench::AllocationCount();
    for (int f = 0; f < 600; ++f) s.Frame();
    return VelmoraBench::AllocationCount() - before;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_GesturesRegistered"), anchor = reporter.Time("BM_CollectionOnly");
    if (ours > 0 && anchor > 0)
        std::printf("%d touches, four recognisers: %.3f us per frame vs the collection alone %.3f us: %.2fx (goal <= 1.5x)\n",
                    kTouches, ours, anchor, ours / anchor);
    const std::vector<double> r = PairedRatios(40);
    std::printf("paired on CPU time, 40 rounds of 3000 frames each: median %.2fx (10%%: %.2fx, 90%%: %.2fx) (goal <= 1.5x)\n",
                r[r.size() / 2], r[r.size() / 10], r[r.size() * 9 / 10]);
    std::printf("allocations in 600 frames: %ld with four recognisers, %ld with none\n", AllocationsIn600Frames(true),
                AllocationsIn600Frames(false));
    return 0;
}
