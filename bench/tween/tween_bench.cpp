// 10,000 concurrent eased float tweens advanced by one frame, against a plain loop that computes
// the same eased values into the same setters (std::function, as every tween has). Goal: at most
// 2x the loop, and no allocation per frame once the tweens have started. Ours runs as the frame's
// tween step (Manual update, so the rest of the frame is not measured) and, for the record, as a
// whole simulated frame. On a busy machine read the paired figure: both sides in alternation on
// this thread's CPU time, so that each ratio is taken under the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/core/runtime.h"
#include "engine/tween/tween.h"

namespace {

using namespace Engine;

constexpr int kCount = 10000;
constexpr float kStep = 1.0f / 60.0f;
// The mix a screen full of UI tweens has; the anchor evaluates the same ease per value.
constexpr Ease kEases[] = {Ease::OutQuad, Ease::Linear, Ease::InOutSine, Ease::OutBack, Ease::OutCubic};

struct Values {
    std::vector<float> out = std::vector<float>(kCount);
    std::vector<std::function<void(float)>> setters;
    Values() {
        setters.reserve(kCount);
        for (int i = 0; i < kCount; ++i) setters.emplace_back([this, i](float v) { out[static_cast<std::size_t>(i)] = v; });
    }
};

// Long enough never to end however many frames the measurement takes (a day of frames).
float Duration(int i) { return 100000.0f + static_cast<float>(i % 97); }

void Start(Values& values, UpdateType type) {
    Runtime::Reset();
    Runtime::UseSimulatedClock(kStep);
    for (int i = 0; i < kCount; ++i) {
        Tween::To([] { return 0.0f; }, values.setters[static_cast<std::size_t>(i)], 100.0f + static_cast<float>(i), Duration(i))
            .SetEase(kEases[i % 5])
            .SetUpdate(type);
    }
    if (type == UpdateType::Manual) Tweens::ManualUpdate(0, 0);  // the first step: start values read
    else Runtime::Step();
}

void BM_Tweens(benchmark::State& state) {
    Values values;
    Start(values, UpdateType::Manual);
    for (auto _ : state) {
        Tweens::ManualUpdate(kStep, kStep);
        benchmark::DoNotOptimize(values.out.data());
    }
    if (Tweens::ActiveCount() != kCount) state.SkipWithError("tweens ended during the measurement");
    Runtime::Reset();
}
BENCHMARK(BM_Tweens)->Unit(benchmark::kMicrosecond);

void BM_TweensInAFrame(benchmark::State& state) {
    Values values;
    Start(values, UpdateType::Normal);
    for (auto _ : state) {
        Runtime::Step();
        benchmark::DoNotOptimize(values.out.data());
    }
    Runtime::Reset();
}
BENCHMARK(BM_TweensInAFrame)->Unit(benchmark::kMicrosecond);

// The anchor: the same eased values into the same setters, from plain arrays.
struct PlainLoop {
    Values values;
    std::vector<float> start = std::vector<float>(kCount, 0.0f), change = std::vector<float>(kCount),
                       duration = std::vector<float>(kCount), elapsed = std::vector<float>(kCount, 0.0f);
    std::vector<Ease> ease = std::vector<Ease>(kCount);
    PlainLoop() {
        for (int i = 0; i < kCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            change[k] = 100.0f + static_cast<float>(i);
            duration[k] = Duration(i);
            ease[k] = kEases[i % 5];
        }
    }
    void Frame() {
        for (std::size_t k = 0; k < kCount; ++k) {
            elapsed[k] += kStep;
            values.setters[k](start[k] + change[k] * Evaluate(ease[k], elapsed[k] / duration[k]));
        }
        benchmark::DoNotOptimize(values.out.data());
    }
};

void BM_PlainLoop(benchmark::State& state) {
    PlainLoop loop;
    for (auto _ : state) loop.Frame();
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

// Heap allocations in 600 frames of 10,000 running tweens.
long AllocationsPerFrame() {
    Values values;
    Start(values, UpdateType::Normal);
    const long before = VelmoraBench::AllocationCount();
    for (int i = 0; i < 600; ++i) Runtime::Step();
    const long after = VelmoraBench::AllocationCount();
    Runtime::Reset();
    return after - before;
}


double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Ours and the anchor in alternation, ten frames each per round, on this thread's CPU time: the
// ratio of each round is measured under the same load. Returns the sorted ratios.
std::vector<double> PairedRatios(int rounds) {
    Values values;
    Start(values, UpdateType::Manual);
    PlainLoop loop;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = CpuSeconds();
        for (int f = 0; f < 10; ++f) Tweens::ManualUpdate(kStep, kStep);
        const double t1 = CpuSeconds();
        for (int f = 0; f < 10; ++f) loop.Frame();
        const double t2 = CpuSeconds();
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    Runtime::Reset();
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_Tweens"), frame = reporter.Time("BM_TweensInAFrame"),
                 anchor = reporter.Time("BM_PlainLoop");
    if (ours > 0 && anchor > 0)
        std::printf(
            "%d eased float tweens, one frame: ours %.1f us (%.1f us as a whole frame) vs a plain loop %.1f us: "
            "%.2fx the loop (goal <= 2x)\n",
            kCount, ours, frame, anchor, ours / anchor);
    const std::vector<double> r = PairedRatios(200);
    std::printf("paired on CPU time, 200 rounds of 10 frames each: ours / loop median %.2fx (10%%: %.2fx, 90%%: %.2fx) "
                "(goal <= 2x)\n",
                r[r.size() / 2], r[r.size() / 10], r[r.size() * 9 / 10]);
    std::printf("allocations in 600 frames after start: %ld (goal 0)\n", AllocationsPerFrame());
    return 0;
}
