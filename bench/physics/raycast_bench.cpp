// 100,000 ray casts into 5,000 box colliders: the world's tree against testing every box with the
// same exact test (the anchor), in one run, answers compared ray by ray. Goal: at least 20x. The
// anchor takes every 50th ray (it would need minutes for all); figures compare CPU time per ray.
//   taps:   rays from the map camera's angle through random points of a 256 x 256 map
//   random: rays from random points in random directions through the same boxes
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/detail/shapes.h"
#include "engine/physics/physics.h"

namespace {

using namespace Engine;
using PhysicsDetail::WorldShape;

constexpr int kBoxes = 5000;
constexpr int kRays = 100000;
constexpr int kAnchorStride = 50;
constexpr float kMapSize = 256;

struct Scene {
    std::vector<BoxCollider*> boxes;
    std::vector<WorldShape> shapes;  // the anchor's copy of each box
    std::vector<Ray> taps, random;
};

Scene& TheScene() {
    static Scene scene = [] {
        Runtime::Reset();
        Scene s;
        std::mt19937 rng(7);
        auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        for (int i = 0; i < kBoxes; ++i) {
            SceneObject* o = SceneObject::Create("b" + std::to_string(i));
            const Vector3 size{u(0.5f, 3), u(0.5f, 6), u(0.5f, 3)};
            const Vector3 position{u(0, kMapSize), size.y / 2, u(0, kMapSize)};
            const Quaternion yaw = Quaternion::Euler(0, u(0, 360), 0);
            o->GetTransform()->SetPosition(position);
            o->GetTransform()->SetRotation(yaw);
            auto* box = o->AddComponent<BoxCollider>();
            box->SetSize(size);
            s.boxes.push_back(box);
            WorldShape shape;
            shape.center = position;
            shape.axes[0] = yaw * Vector3::Right();
            shape.axes[1] = yaw * Vector3::Up();
            shape.axes[2] = yaw * Vector3::Forward();
            shape.halfExtents = size * 0.5f;
            s.shapes.push_back(shape);
        }
        const Vector3 cameraOffset{-42, 60, -42};  // the top-down camera looks at the map from here
        for (int i = 0; i < kRays; ++i) {
            const Vector3 ground{u(0, kMapSize), 0, u(0, kMapSize)};
            s.taps.emplace_back(ground + cameraOffset, -cameraOffset);
            s.random.emplace_back(Vector3{u(-20, kMapSize + 20), u(0, 10), u(-20, kMapSize + 20)},
                                  Vector3{u(-1, 1), u(-0.3f, 0.3f), u(-1, 1)});
        }
        Physics::SyncTransforms();
        return s;
    }();
    return scene;
}

const std::vector<Ray>& RaysOf(int which) { return which == 0 ? TheScene().taps : TheScene().random; }

// The anchor: every box, the nearest entry wins (the older box on a tie, as the world does).
int EveryBox(const Ray& ray, float& distance) {
    const Scene& s = TheScene();
    int best = -1;
    for (int i = 0; i < kBoxes; ++i) {
        float d = 0;
        Vector3 normal;
        if (PhysicsDetail::RayHit(s.shapes[static_cast<std::size_t>(i)], ray.origin, ray.direction,
                                  std::numeric_limits<float>::infinity(), d, normal) &&
            (best < 0 || d < distance)) {
            best = i;
            distance = d;
        }
    }
    return best;
}

void BM_World(benchmark::State& state) {
    const auto& rays = RaysOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Ray& ray : rays) {
            RaycastHit hit;
            benchmark::DoNotOptimize(Physics::Raycast(ray, hit));
            benchmark::DoNotOptimize(hit);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}

void BM_EveryBox(benchmark::State& state) {
    const auto& rays = RaysOf(static_cast<int>(state.range(0)));
    int64_t cast = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < rays.size(); i += kAnchorStride, ++cast) {
            float distance = 0;
            benchmark::DoNotOptimize(EveryBox(rays[i], distance));
            benchmark::DoNotOptimize(distance);
        }
    }
    state.SetItemsProcessed(cast);
}

// Ours and the anchor alternate repetition by repetition (random interleaving, set in main), so
// load on the machine falls on both.
constexpr int kRepetitions = 7;
BENCHMARK(BM_World)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryBox)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

// Keeps the CPU time per ray of every repetition, by benchmark name and argument ("BM_World/0").
class PerRay : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double rays = run.run_name.function_name == "BM_World" ? kRays : (kRays + kAnchorStride - 1) / kAnchorStride;
            // Adjusted times are per iteration, in the benchmark's unit (ms): microseconds per ray.
            times[run.run_name.function_name + "/" + run.run_name.args].push_back(run.GetAdjustedCPUTime() * 1000 / rays);
        }
    }
    std::map<std::string, std::vector<double>> times;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Every ray: the same box, at the same distance.
int Mismatches(int which) {
    const Scene& s = TheScene();
    std::map<const Collider*, int> index;
    for (int i = 0; i < kBoxes; ++i) index[s.boxes[static_cast<std::size_t>(i)]] = i;
    int wrong = 0;
    for (const Ray& ray : RaysOf(which)) {
        RaycastHit hit;
        const bool found = Physics::Raycast(ray, hit);
        float distance = 0;
        const int expected = EveryBox(ray, distance);
        if (found != (expected >= 0) || (found && (index[hit.collider] != expected || hit.distance != distance))) ++wrong;
    }
    return wrong;
}

}  // namespace

int main(int argc, char** argv) {
    TheScene();
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    PerRay reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* names[] = {"taps from the map camera", "random rays"};
    for (int which = 0; which < 2; ++which) {
        const auto& ours = reporter.times["BM_World/" + std::to_string(which)];
        const auto& anchor = reporter.times["BM_EveryBox/" + std::to_string(which)];
        if (ours.empty() || anchor.empty()) continue;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(ours.size(), anchor.size()); ++i) ratios.push_back(anchor[i] / ours[i]);
        std::sort(ratios.begin(), ratios.end());
        std::printf("%d ray casts into %d boxes, %s: world %.2f us vs every box %.1f us CPU per ray (medians of %zu): "
                    "%.0fx faster (goal >= 20x); repetitions %.0fx to %.0fx; answers that differ: %d of %d\n",
                    kRays, kBoxes, names[which], Median(ours), Median(anchor), ours.size(), Median(anchor) / Median(ours),
                    ratios.front(), ratios.back(), Mismatches(which), kRays);
    }
    benchmark::Shutdown();
    return 0;
}
