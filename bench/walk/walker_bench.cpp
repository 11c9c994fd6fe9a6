// 200 walkers with animators on a 256 x 256 map (20% blocked), each on a path of 30 to 60 cells,
// for 600 frames: the per-frame cost of their updates (the searches that start the walks are
// not timed) against the anchor, the same number of A* searches, in the same process. Goal:
// one frame of walking at most 0.5x the 200 searches, and no allocation per frame while walking.
// The paired figure alternates both on this thread's CPU time, so each ratio sees the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/animation/animator.h"
#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/grid/grid_layout.h"
#include "engine/math/quaternion.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "framework/core/singleton.h"
#include "framework/gridmap/astar.h"
#include "framework/gridmap/player_move_controll.h"

namespace {

using namespace Game::GridMapSystem;
using namespace Engine;

constexpr int kSide = 256;
constexpr int kWalkers = 200;
constexpr int kFrames = 600;

// The clip has an empty path, so it moves the object that holds the Animator. That is the child
// model, which leaves the walker's own position to its movement code. One loop lasts 0.5 s, or 30
// frames at 60 per second, with the height peaking at 0.2 halfway.
constexpr const char* kController = R"({
  "parameters": [{"name": "isWalking", "type": "bool"}],
  "defaultState": "idle",
  "states": [{"name": "idle"}, {"name": "walk", "clip": "walk"}],
  "transitions": [{"from": "idle", "to": "walk", "conditions": [{"parameter": "isWalking", "mode": "if"}]},
                  {"from": "walk", "to": "idle", "duration": 0.1, "conditions": [{"parameter": "isWalking", "mode": "ifNot"}]}],
  "clips": {"walk": {"length": 0.5, "loop": true,
            "curves": [{"path": "", "property": "localPosition.y", "keys": [[0, 0], [0.25, 0.2], [0.5, 0]]},
                       {"path": "", "property": "localScale.x", "keys": [[0, 1], [0.25, 1.1], [0.5, 1]]}]}}
})";

struct Trip {
    Vector3Int start, end;
};

// trips[i] is the trip of walkers[i]; the restart loops depend on the two lists keeping the same
// order and length. Construction and destruction both reset the runtime and the singletons, so
// only one World may exist at a time.
struct World {
    std::vector<Trip> trips;
    std::vector<PlayerMoveControll*> walkers;

    World() {
        Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        Runtime::UseSimulatedClock(1.0 / 60.0);
        auto* layout = SceneObject::Create("Map")->AddComponent<GridLayout>();
        layout->SetCellSwizzle(GridLayout::CellSwizzle::XZY);
        CellHandler& cells = CellHandler::Instance();
        cells.Init(kSide, kSide, layout, {kSide / 2.0f, 0, kSide / 2.0f});
        // The fixed seed gives every World the same map and trips, so the walking and the searches
        // are measured on the same work.
        RandomGenerator rng(20);
        for (int i = 0; i < kSide * kSide; ++i)
            if (rng.Value() < 0.2f) cells.SetCellBlock(i, true);
        // A camera over the middle: the walks start where they begin.
        SceneObject* cam = SceneObject::Create("Main Camera");
        cam->GetTransform()->SetPosition({kSide / 2.0f, 50, kSide / 2.0f});
        cam->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));
        auto* camera = cam->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = kSide;
        camera->isMain = true;
        // Trips of 30 to 60 cells with a path.
        while (static_cast<int>(trips.size()) < kWalkers) {
            const Vector3Int s{rng.Range(8, kSide - 8), rng.Range(8, kSide - 8), 0};
            const int len = rng.Range(30, 61);
            // The x offset is the full length either way, the y offset at most about half of it,
            // and both ends are clamped to the map. With s.x = 20 and a length of 40 to the left,
            // -20 becomes 0, which leaves only 20 columns; the path length check below then
            // rejects the trip unless its path is long enough.
            const Vector3Int e{std::clamp(s.x + (rng.Value() < 0.5f ? len : -len), 0, kSide - 1), std::clamp(s.y + rng.Range(-len / 2, len / 2), 0, kSide - 1), 0};
            // Blocked ends are dropped before the costlier search. The loop simply draws again
            // until 200 trips have passed.
            if (!cells.CheckCellCanUse(cells.PosToIndex(s.x, s.y)) || !cells.CheckCellCanUse(cells.PosToIndex(e.x, e.y))) continue;
            if (auto path = AstarMgr::Instance().GetAStarPathBetween2GirdPos(s, e, false); path && path->size() >= 30) trips.push_back({s, e});
        }
    }
    ~World() {
        Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
    }

    // Call this once per World: it appends to walkers, and a second call would make that list
    // longer than trips, which the loop at the end indexes with the same i.
    void StartWalks() {
        CellHandler& cells = CellHandler::Instance();
        for (const Trip& t : trips) {
            SceneObject* o = SceneObject::Create("Walker");
            o->GetTransform()->SetPosition(cells.GridMapToWorld(t.start));
            SceneObject* model = SceneObject::Create("Model", o->GetTransform());
            model->AddComponent<Animator>()->LoadController(kController, "walker");
            auto* w = o->AddComponent<PlayerMoveControll>();
            w->objPlayer = model;
            w->bCanRandomRun = false;
            walkers.push_back(w);
        }
        // The step has to come between creating the walkers and sending them off, since AStarRun
        // is meant for components whose Start has run.
        Runtime::Step();  // their Start
        for (std::size_t i = 0; i < walkers.size(); ++i) walkers[i]->AStarRun(trips[i].end, false);
    }

    // One call searches all 200 trips, the counterpart of one frame that moves all 200 walkers.
    void Searches() const {
        for (const Trip& t : trips) benchmark::DoNotOptimize(AstarMgr::Instance().GetAStarPathBetween2GirdPos(t.start, t.end, false));
    }
};

// The library may call this several times with different iteration counts, and each call builds
// its own World before the timed loop begins.
void BM_WalkersFrame(benchmark::State& state) {
    World world;
    world.StartWalks();
    int frame = 0;
    for (auto _ : state) {
        // Iterations 1 to 600 only step. Iteration 601 stops the clock, puts each walker back on
        // its start cell, sends it off again, sets the count to 1 and then takes its timed step.
        // The position comes first so that the new walk covers the same trip.
        if (++frame > kFrames) {  // a fresh set of walks, not timed
            state.PauseTiming();
            for (std::size_t i = 0; i < world.walkers.size(); ++i) {
                auto* w = world.walkers[i];
                w->GetTransform()->SetPosition(CellHandler::Instance().GridMapToWorld(world.trips[i].start));
                w->AStarRun(world.trips[i].end, false);
            }
            frame = 1;
            state.ResumeTiming();
        }
        Runtime::Step();
    }
}
BENCHMARK(BM_WalkersFrame)->Unit(benchmark::kMicrosecond);

void BM_SearchesAnchor(benchmark::State& state) {
    World world;
    for (auto _ : state) world.Searches();
}
BENCHMARK(BM_SearchesAnchor)->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The ratios hold one entry per round and come back sorted. The other two figures are taken in the
// first round only.
struct Paired {
    std::vector<double> ratios;
    long allocations = 0;
    int walking = 0;  // walkers still on their way in the last frame
};

// Each round: 600 frames of the 200 walks (per frame), then the 200 searches once, alternating.
Paired Pair(int rounds) {
    World world;
    world.StartWalks();
    Paired p;
    for (int r = 0; r < rounds; ++r) {
        // The first round uses the walks begun by StartWalks; later rounds must restart them, or
        // they would time walkers that have already arrived.
        if (r > 0)
            for (std::size_t i = 0; i < world.walkers.size(); ++i) {
                world.walkers[i]->GetTransform()->SetPosition(CellHandler::Instance().GridMapToWorld(world.trips[i].start));
                world.walkers[i]->AStarRun(world.trips[i].end, false);
            }
        Runtime::Step();  // the first frame of each walk settles its first segment
        const long before = VelmoraBench::AllocationCount();
        const double t0 = CpuSeconds();
        // Counts from 1 because the untimed step above was the first frame, leaving 599 frames in
        // the measurement.
        for (int f = 1; f < kFrames; ++f) Runtime::Step();
        const double t1 = CpuSeconds();
        // Runs after t1 is read, so the counting is not timed as walking. The number still walking
        // shows whether the measured frames really contained movement up to the end.
        if (r == 0) {
            p.allocations = VelmoraBench::AllocationCount() - before;
            p.walking = static_cast<int>(std::count_if(world.walkers.begin(), world.walkers.end(), [](auto* w) { return w->bStartMove; }));
        }
        world.Searches();
        const double t2 = CpuSeconds();
        // Frame time is averaged over the 599 timed steps and divided by one pass of searches. If
        // the steps take 59.9 ms and the searches 1 ms, a frame costs 0.1 ms and the ratio is 0.1.
        p.ratios.push_back(((t1 - t0) / (kFrames - 1)) / (t2 - t1));
    }
    std::sort(p.ratios.begin(), p.ratios.end());
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double walk = reporter.Time("BM_WalkersFrame"), anchor = reporter.Time("BM_SearchesAnchor");
    if (walk > 0 && anchor > 0)
        std::printf("%d walkers, one frame: %.1f us vs %d A* searches %.1f us: %.3fx (goal <= 0.5x)\n", kWalkers, walk, kWalkers, anchor,
                    walk / anchor);
    // By now the benchmarks' own Worlds are destroyed, so Pair can build a new one. The round
    // count is repeated as text in the message below and has to be changed with it.
    const Paired p = Pair(15);
    // Reads the percentiles by index from the sorted ratios: with 15 rounds these are entries 7, 1
    // and 13, counted from 0.
    std::printf("paired on CPU time, 15 rounds of %d frames and %d searches: median %.3fx (10%%: %.3fx, 90%%: %.3fx) (goal <= 0.5x)\n",
                kFrames, kWalkers, p.ratios[p.ratios.size() / 2], p.ratios[p.ratios.size() / 10], p.ratios[p.ratios.size() * 9 / 10]);
    std::printf("allocations in %d frames of walking: %ld (goal 0); %d of %d walkers still walking at the end\n", kFrames - 1, p.allocations,
                p.walking, kWalkers);
    return 0;
}
