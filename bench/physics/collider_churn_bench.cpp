// Many colliders made, placed and destroyed at once, as loading or leaving a map does: objects
// are made at the origin (a template's instance) and moved to their cells before any query. The
// cost per collider must stay flat as their number grows: the run prints the CPU time per
// collider of each phase for 1,000 and 16,000 colliders and their ratio (goal: at most 2x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"

namespace {

using namespace Engine;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

enum Phase { kMake, kFirstQuery, kDestroy, kPhases };
const char* const kPhaseNames[kPhases] = {"make and place", "first query", "destroy"};

// CPU seconds per collider of each phase, by collider count, one entry per repetition.
std::map<int, std::vector<double>> g_perCollider[kPhases];

void BM_Churn(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool query = state.range(1) != 0;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 256);
    for (auto _ : state) {
        double t[kPhases] = {};
        double start = CpuSeconds();
        SceneObject* parent = SceneObject::Create("Objects");
        for (int i = 0; i < count; ++i) {
            SceneObject* o = SceneObject::Create("o", parent->GetTransform());
            o->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
            o->GetTransform()->SetPosition({u(rng), 0.5f, u(rng)});
        }
        t[kMake] = CpuSeconds() - start;
        start = CpuSeconds();
        if (query) {
            RaycastHit hit;
            benchmark::DoNotOptimize(Physics::Raycast(Ray({128, 10, 128}, {0, -1, 0}), hit));
        }
        t[kFirstQuery] = CpuSeconds() - start;
        start = CpuSeconds();
        Object::DestroyImmediate(parent);
        t[kDestroy] = CpuSeconds() - start;
        if (query)
            for (int p = 0; p < kPhases; ++p) g_perCollider[p][count].push_back(t[p] / count);
    }
}

BENCHMARK(BM_Churn)->Args({1000, 1})->Args({16000, 1})->Args({16000, 0})->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Runtime::Reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (int p = 0; p < kPhases; ++p) {
        const double small = Median(g_perCollider[p][1000]), large = Median(g_perCollider[p][16000]);
        if (small <= 0 || large <= 0) continue;
        std::printf("%s: %.2f us per collider for 1,000, %.2f us for 16,000: %.2fx (goal <= 2x)\n",
                    kPhaseNames[p], small * 1e6, large * 1e6, large / small);
    }
    benchmark::Shutdown();
    return 0;
}
