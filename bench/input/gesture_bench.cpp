// The gesture system's frame with 10 touches and the four recognisers registered, against the
// same system with no gesture registered (the collection step alone). Goal: at most 1.5x. The
// touches move every frame and lift and press again every 30 frames, so the recognisers go
// through tracking, failing and resetting. Only the system's own frame is timed (the engine's
// input step before it is not); the paired figure alternates both sides on this thread's CPU
// time so that each ratio is taken under the same load. The input step's own allocations are
// counted apart (goal: none once warm).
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
    // The engine's input step of a frame (not timed).
    void Input() {
        fingers.Feed();
        Engine::Input::BeginFrame();
    }
    // The system's frame: collection and dispatch.
    void Collect() {
        system->Update();
        benchmark::DoNotOptimize(system->TouchesMoved().data());
    }
};

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds of `frames` system frames, the input steps between them left out.
double TimeFrames(System& s, int frames) {
    double total = 0;
    for (int f = 0; f < frames; ++f) {
        s.Input();
        const double t0 = CpuSeconds();
        s.Collect();
        total += CpuSeconds() - t0;
    }
    return total;
}

void BM_GesturesRegistered(benchmark::State& state) {
    System s(true);
    for (auto _ : state) state.SetIterationTime(TimeFrames(s, 1));
}
BENCHMARK(BM_GesturesRegistered)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CollectionOnly(benchmark::State& state) {
    System s(false);
    for (auto _ : state) state.SetIterationTime(TimeFrames(s, 1));
}
BENCHMARK(BM_CollectionOnly)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Two systems cannot live at once (one per process): each round sets one up, runs 3000 frames,
// and the other the same, on this thread's CPU time.
std::vector<double> PairedRatios(int rounds) {
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double ours = 0, anchor = 0;
        {
            System s(true);
            ours = TimeFrames(s, 3000);
        }
        {
            System s(false);
            anchor = TimeFrames(s, 3000);
        }
        ratios.push_back(ours / anchor);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

long AllocationsIn600Frames(bool gestures) {
    System s(gestures);
    for (int f = 0; f < 60; ++f) {  // every id seen once
        s.Input();
        s.Collect();
    }
    long count = 0;
    for (int f = 0; f < 600; ++f) {
        s.Input();
        const long before = VelmoraBench::AllocationCount();
        s.Collect();
        count += VelmoraBench::AllocationCount() - before;
    }
    return count;
}

// The engine's input step alone (ten touches fed and taken in), after one warm-up cycle.
long AllocationsIn600InputSteps() {
    System s(false);
    for (int f = 0; f < 60; ++f) s.Input();
    const long before = VelmoraBench::AllocationCount();
    for (int f = 0; f < 600; ++f) s.Input();
    return VelmoraBench::AllocationCount() - before;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_GesturesRegistered/manual_time"), anchor = reporter.Time("BM_CollectionOnly/manual_time");
    if (ours > 0 && anchor > 0)
        std::printf("%d touches, four recognisers: %.3f us per frame vs the collection alone %.3f us: %.2fx (goal <= 1.5x)\n",
                    kTouches, ours, anchor, ours / anchor);
    const std::vector<double> r = PairedRatios(40);
    std::printf("paired on CPU time, 40 rounds of 3000 frames each: median %.2fx (10%%: %.2fx, 90%%: %.2fx) (goal <= 1.5x)\n",
                r[r.size() / 2], r[r.size() / 10], r[r.size() * 9 / 10]);
    std::printf("allocations in 600 system frames: %ld with four recognisers, %ld with none\n", AllocationsIn600Frames(true),
                AllocationsIn600Frames(false));
    std::printf("allocations in 600 input steps of %d moving touches: %ld (goal 0)\n", kTouches, AllocationsIn600InputSteps());
    return 0;
}
