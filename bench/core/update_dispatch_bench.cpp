// Per-frame dispatch over 10,000 live behaviours against a plain loop of virtual calls over the
// same objects. The frame walks Update and LateUpdate, so the anchor calls both as well.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"

namespace {

// Both handlers add to the same counter, so a frame that calls each of them once raises updates by
// 2. GetType reports Behaviour's own type info, so Ticker has none of its own.
struct Ticker : Engine::Behaviour {
    const Engine::TypeInfo& GetType() const override { return Engine::Behaviour::StaticType(); }
    int updates = 0;
    void Update() override { ++updates; }
    void LateUpdate() override { ++updates; }
};

constexpr int kCount = 10000;

// Builds the same population for both benchmarks. The returned pointers are borrowed: the vector
// does not own the behaviours or their scene objects.
std::vector<Ticker*> Populate() {
    Engine::Runtime::Reset();
    Engine::Runtime::UseSimulatedClock(1.0 / 60.0);
    std::vector<Ticker*> tickers;
    for (int i = 0; i < kCount; ++i) tickers.push_back(Engine::SceneObject::Create("t")->AddComponent<Ticker>());
    // Stepping here keeps that first-frame work out of the timed loops.
    Engine::Runtime::Step();  // Start handlers run once
    return tickers;
}

void BM_FrameDispatch(benchmark::State& state) {
    auto tickers = Populate();
    for (auto _ : state) Engine::Runtime::Step();
    benchmark::DoNotOptimize(tickers.front()->updates);
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    auto tickers = Populate();
    // Held as base pointers, so the anchor pays for a virtual call on each object.
    std::vector<Engine::Behaviour*> objects(tickers.begin(), tickers.end());
    for (auto _ : state) {
        // Two full passes, not two calls per object, to follow the frame's order of Update before
        // LateUpdate.
        for (Engine::Behaviour* b : objects) b->Update();
        for (Engine::Behaviour* b : objects) b->LateUpdate();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tickers.front()->updates);
}

BENCHMARK(BM_FrameDispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    const double ours = times["BM_FrameDispatch"], anchor = times["BM_PlainVirtualLoop"];
    // A filter on the command line can leave the anchor out, and the ratio divides by it.
    if (anchor > 0)
        std::printf("update dispatch, 10000 behaviours: %.1f us per frame vs plain virtual loop %.1f us: ratio %.2fx (goal <= 1.5x)\n",
                    ours, anchor, ours / anchor);
    Engine::Runtime::Reset();
    return 0;
}
