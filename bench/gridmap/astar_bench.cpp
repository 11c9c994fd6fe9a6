// Our bounded A* against a textbook A* (std::priority_queue, std::unordered_map open and closed
// sets, lazy deletion, unbounded) on the same 256 x 256 grids with the same neighbour rule and
// Euclidean estimate, searching in the same direction (from the end back to the start).
// Also reports how much longer our paths are than the textbook's optimal ones, and counts heap
// allocations of a warmed-up search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/grid/grid_layout.h"
#include "engine/math/random.h"
#include "framework/core/singleton.h"
#include "framework/gridmap/astar.h"

namespace {

using namespace Game::GridMapSystem;
using Engine::Vector3Int;

constexpr int kSide = 256;
constexpr int kPairs = 1000;

// Cell indices, not positions. Both searches run from end to start.
struct Pair {
    int start, end;
};

// Unbounded, optimal under the same graph: origin = end, goal = start, as ours without
// partial paths. Returns the path cost, or nothing.
std::optional<float> TextbookAStar(const CellHandler& cells, int origin, int goal, std::vector<int>* path = nullptr) {
    using Entry = std::pair<float, int>;
    // std::greater turns the queue into a min-heap on cost so far plus estimate. Equal estimates
    // fall back to the smaller cell index, so the search is deterministic.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::unordered_map<int, float> g;       // open set: best cost so far
    std::unordered_map<int, int> parent;
    std::unordered_map<int, bool> closed;
    const Vector3Int goalPos = cells.IndexToPos(goal);
    g[origin] = 0.0f;
    open.push({(cells.IndexToPos(origin) - goalPos).Magnitude(), origin});
    while (!open.empty()) {
        const int n = open.top().second;
        open.pop();
        // A cell whose cost improved is pushed again and its older entry stays in the heap. The
        // cheapest entry comes out first and closes the cell, so the later ones are dropped here.
        if (closed.contains(n)) continue;
        // The goal is tested when it is taken out, not when it is first reached, because a cheaper
        // way to it may still be found while it waits in the heap.
        if (n == goal) {
            if (path) {
                path->clear();
                // Follows the parents from the goal back to the origin. The origin has no parent
                // entry, so the loop must stop before looking one up. As callers pass the path's
                // end as origin, the list comes out in order from start to end.
                for (int c = n;; c = parent[c]) {
                    path->push_back(c);
                    if (c == origin) break;
                }
            }
            return g[n];
        }
        closed[n] = true;
        const float gn = g[n];
        const Vector3Int pn = cells.IndexToPos(n);
        // The neighbours come from the cell handler itself, so the anchor searches the grid that
        // the handler currently holds.
        cells.IndexToStruct(n).ForEachAround(cells, 3, goal, [&](int k) {
            if (closed.contains(k)) return;
            const Vector3Int pk = cells.IndexToPos(k);
            // A step costs its Euclidean length: 1 for a straight neighbour, about 1.414 for a
            // diagonal one.
            const float cost = gn + (pk - pn).Magnitude();
            auto it = g.find(k);
            // An equal cost is also turned away, which keeps the first parent found and avoids a
            // useless heap entry.
            if (it != g.end() && it->second <= cost) return;
            g[k] = cost;
            parent[k] = n;
            open.push({cost + (pk - goalPos).Magnitude(), k});
        });
    }
    return std::nullopt;
}

struct World {
    std::vector<Pair> pairs;
    int density = 0;
};

// Created by the first Build and reused by the later ones, so the runtime must not be reset
// between builds.
Engine::GridLayout* g_layout = nullptr;

// The grid of one density, with pairs 10 to 40 cells apart that have a path.
World Build(int density) {
    if (!g_layout) g_layout = Engine::SceneObject::Create("Map")->AddComponent<Engine::GridLayout>();
    CellHandler& cells = CellHandler::Instance();
    cells.Init(kSide, kSide, g_layout, {kSide / 2.0f, kSide / 2.0f, 0});
    // The seed depends on the density alone, 1020 for 20 and 1035 for 35. Building a density again
    // therefore gives the same obstacles and the same pairs, which WorldFor relies on.
    Engine::RandomGenerator rng(1000 + density);
    for (int i = 0; i < kSide * kSide; ++i)
        if (rng.Value() * 100.0f < static_cast<float>(density)) cells.SetCellBlock(i, true);
    World w;
    w.density = density;
    // Draws until enough pairs pass, with no limit on the attempts, so a density must leave plenty
    // of connected cells. The distance test also rejects a pair whose two cells are the same.
    while (static_cast<int>(w.pairs.size()) < kPairs) {
        const int s = rng.Range(0, kSide * kSide), e = rng.Range(0, kSide * kSide);
        if (!cells.CheckCellCanUse(s) || !cells.CheckCellCanUse(e)) continue;
        const float d = (cells.IndexToPos(s) - cells.IndexToPos(e)).Magnitude();
        if (d < 10.0f || d > 40.0f) continue;
        // Only pairs the unbounded search can solve are kept, so a null from our search later
        // means that it gave up, not that no path exists.
        if (!TextbookAStar(cells, e, s)) continue;
        w.pairs.push_back({s, e});
    }
    return w;
}

// Returns the pairs of a density and makes sure that the handler holds the matching grid. Asking
// for 20, then 35, then 20 again builds three times. A rebuild erases the old entry, so a
// reference to that density from before it is no longer valid.
World& WorldFor(int density) {
    static std::map<int, World> worlds;
    static int current = -1;
    auto it = worlds.find(density);
    if (it == worlds.end()) {
        it = worlds.emplace(density, Build(density)).first;
        current = density;
    } else if (current != density) {
        worlds.erase(it);  // rebuild the grid of this density (the handler holds one grid)
        it = worlds.emplace(density, Build(density)).first;
        current = density;
    }
    return it->second;
}

void BM_Ours(benchmark::State& state) {
    World& w = WorldFor(static_cast<int>(state.range(0)));
    AstarMgr& astar = AstarMgr::Instance();
    long found = 0;
    // One iteration covers 1000 pairs, so a time in milliseconds reads directly as microseconds
    // per search.
    for (auto _ : state)
        for (const Pair& p : w.pairs) {
            auto path = astar.GetAStarPathBetween2CellIndex(p.start, p.end, false);
            found += path.has_value();
            benchmark::DoNotOptimize(path);
        }
    benchmark::DoNotOptimize(found);
}

void BM_Textbook(benchmark::State& state) {
    World& w = WorldFor(static_cast<int>(state.range(0)));
    // The handler is shared, so WorldFor has to run first to put the right grid in it.
    const CellHandler& cells = CellHandler::Instance();
    for (auto _ : state)
        for (const Pair& p : w.pairs) {
            auto cost = TextbookAStar(cells, p.end, p.start);
            benchmark::DoNotOptimize(cost);
        }
}

BENCHMARK(BM_Ours)->Arg(20)->Arg(35)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Textbook)->Arg(20)->Arg(35)->Unit(benchmark::kMillisecond);

struct Quality {
    int both = 0, oursNull = 0;
    double meanExcess = 0, worstExcess = 0;
    long allocations = 0, expanded = 0, searches = 0, paths = 0;
};

Quality Measure(int density) {
    World& w = WorldFor(density);
    const CellHandler& cells = CellHandler::Instance();
    AstarMgr& astar = AstarMgr::Instance();
    AStarHelp& help = AStarHelp::Instance();
    Quality q;
    for (const Pair& p : w.pairs) astar.GetAStarPathBetween2CellIndex(p.start, p.end, false);  // warm-up
    for (const Pair& p : w.pairs) {
        // The two readings enclose our search alone; the many allocations of the textbook search
        // below stay out of the count.
        const long before = VelmoraBench::AllocationCount();
        auto ours = astar.GetAStarPathBetween2CellIndex(p.start, p.end, false);
        q.allocations += VelmoraBench::AllocationCount() - before;
        // Read right after our search, before the next one can replace the count.
        q.expanded += help.GetCloseLength();
        ++q.searches;
        const auto best = TextbookAStar(cells, p.end, p.start);
        if (!ours) {
            ++q.oursNull;
            continue;
        }
        ++q.both;
        ++q.paths;
        // The extra length relative to the optimum: a path of 11.0 against 10.0 gives 0.10,
        // printed as 10.00%. Pairs without a path from ours do not enter the mean.
        const double excess = best && *best > 0 ? astar.GetPathAllLenght(*ours) / *best - 1.0 : 0.0;
        q.meanExcess += excess;
        q.worstExcess = std::max(q.worstExcess, excess);
    }
    if (q.both) q.meanExcess /= q.both;
    return q;
}

}  // namespace

int main(int argc, char** argv) {
    Engine::Runtime::Reset();
    benchmark::Initialize(&argc, argv);
    VelmoraBench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int density : {20, 35}) {
        char oursName[32], anchorName[32];
        std::snprintf(oursName, sizeof oursName, "BM_Ours/%d", density);
        std::snprintf(anchorName, sizeof anchorName, "BM_Textbook/%d", density);
        const double ours = reporter.Time(oursName), anchor = reporter.Time(anchorName);
        // Skips the density if a filter left out either benchmark, which also avoids a division by
        // zero.
        if (ours <= 0 || anchor <= 0) continue;
        const Quality q = Measure(density);
        // Each returned path is counted as one allocation and the rest are shown as others: 1005
        // allocations with 990 paths leave 15.
        std::printf(
            "A* %dx%d, %d%% obstacles, %d pairs 10-40 cells apart: ours %.2f ms vs textbook %.2f ms: %.2fx faster "
            "(goal >= 2x)\n"
            "  paths: %d by both, %d null from ours (search bounds); ours longer than optimal by %.2f%% mean, %.2f%% "
            "worst\n"
            "  allocations after warm-up: %ld in %ld searches over %ld expanded nodes: %ld for the returned paths, "
            "%ld others (%.5f per expanded node)\n",
            kSide, kSide, density, kPairs, ours, anchor, anchor / ours, q.both, q.oursNull, q.meanExcess * 100,
            q.worstExcess * 100, q.allocations, q.searches, q.expanded, q.paths, q.allocations - q.paths,
            q.expanded ? static_cast<double>(q.allocations - q.paths) / q.expanded : 0.0);
    }
    GameFramework::ResetSingletonsForTests();
    Engine::Runtime::Reset();
    return 0;
}
