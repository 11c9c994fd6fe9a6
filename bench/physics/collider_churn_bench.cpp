// Many colliders made, placed and destroyed at once, as loading or leaving a map does: objects
// are made at the origin (a template's instance) and moved to their cells before any query. The
// cost per collider must stay flat as their number grows: the run prints the CPU time per
// object of each phase for 2,000 and 16,000 objects and their ratio (goal: at most 3x; a cost per
// collider growing with their number would show 8x and more). The same objects without colliders,
// made and destroyed in the same run, show what the objects themselves cost: memory caches and
// the allocator make their own teardown grow too.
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

// CPU seconds per object of each phase, by object count, one entry per repetition; with
// colliders and (the anchor) without.
std::map<int, std::vector<double>> g_perCollider[kPhases], g_perObject[kPhases];

void BM_Churn(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool query = state.range(1) != 0;
    const bool colliders = state.range(2) != 0;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 256);
    for (auto _ : state) {
        double t[kPhases] = {};
        double start = CpuSeconds();
        SceneObject* parent = SceneObject::Create("Objects");
        for (int i = 0; i < count; ++i) {
            SceneObject* o = SceneObject::Create("o", parent->GetTransform());
            if (colliders) o->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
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
            for (int p = 0; p < kPhases; ++p) (colliders ? g_perCollider : g_perObject)[p][count].push_back(t[p] / count);
    }
}

// {objects, a query before the destruction, colliders}
BENCHMARK(BM_Churn)
    ->Args({2000, 1, 1})
    ->Args({16000, 1, 1})
    ->Args({16000, 0, 1})
    ->Args({2000, 1, 0})
    ->Args({16000, 1, 0})
    ->Iterations(1)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Runtime::Reset();
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    for (int p = 0; p < kPhases; ++p) {
        const double small = Median(g_perCollider[p][2000]), large = Median(g_perCollider[p][16000]);
        if (small <= 0 || large <= 0) continue;
        const double alone2k = Median(g_perObject[p][2000]), alone16k = Median(g_perObject[p][16000]);
        std::printf("%s: %.2f us per object for 2,000, %.2f us for 16,000 (CPU, medians of 7): %.2fx (goal <= 3x)", kPhaseNames[p],
                    small * 1e6, large * 1e6, large / small);
        // Objects without colliders have nothing to sync.
        if (alone2k * 1e6 >= 0.01)
            std::printf("; objects without colliders %.2f us and %.2f us (%.2fx)", alone2k * 1e6, alone16k * 1e6, alone16k / alone2k);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
