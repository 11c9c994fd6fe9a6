// The map world's two speed goals, each against its anchor in the same run, repetitions of ours
// and the anchor interleaved at random so that load on the machine falls on both:
// - loading a 256 x 256 map with 5,000 objects of 20 templates from the player's saved copy, the
//   templates already loaded, fixed-step frames back to back, against reading the same file,
//   nlohmann's plain parse and instantiating the 5,000 objects directly (goal: at most 2x, CPU);
// - the nearest object with a matching id among 5,000 spread uniformly, a quarter of them
//   matching, against a linear scan that applies the same bucket-distance rule (goal: at least
//   10x; every answer checked to be the same object).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/asset.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/core/transform.h"
#include "engine/grid/grid_layout.h"
#include "engine/math/random.h"
#include "engine/platform/platform.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/core/singleton.h"
#include "framework/gridmap/cell_handler.h"
#include "framework/gridmap/grid_group_data.h"
#include "framework/gridmap/map_base.h"
#include "framework/gridmap/map_file.h"
#include "framework/gridmap/object_base.h"
#include "framework/storage/storeable_manager.h"
#include "tools/pack/packer.h"

namespace {

using namespace Game::GridMapSystem;
using namespace Engine;
using GameFramework::AssetSystem::AssetBundleManager;
using GameFramework::AssetSystem::AssetManager;
using GameFramework::StoreableSystem::StoreableManager;

constexpr int kSide = 256;
constexpr int kObjects = 5000;
constexpr int kTemplates = 20;
// Must equal the name written into bundle.json below, since the templates are requested and the
// saved objects refer to them by it.
constexpr const char* kBundle = "bench/objects";
constexpr const char* kKey = "BenchMap";

// One frame of the game loop. Waiting for the workers first means that background work already
// queued is finished when the frame starts, so the number of frames a load takes depends less on
// thread timing.
void Frame() {
    WorkerPool::WaitIdle();
    Runtime::Step();
    AssetBundleManager::GetInstance().Update();
    AssetManager::GetInstance().Update();
}

// ---- the load --------------------------------------------------------------------------------

struct LoadWorld {
    // The constructor writes a small game folder here, packs it, starts the asset system on the
    // result and saves the map. The order matters, as each stage reads what the one before
    // produced.
    std::filesystem::path dir;
    // Holding these visitors for the life of the world keeps the templates available, so the
    // benchmarks do not time their first load.
    std::vector<std::shared_ptr<GameFramework::AssetSystem::AssetVisitor<SceneObjectTemplate>>> templates;
    std::string savePath;
    int frames = 0;

    LoadWorld() {
        // The random suffix gives each run its own folder, so runs at the same time do not
        // overwrite or delete each other's files.
        dir = std::filesystem::temp_directory_path() / ("velmora-map-bench-" + std::to_string(std::random_device{}()));
        const auto game = dir / "game";
        std::filesystem::create_directories(game / "bundles/objects");
        std::ofstream(game / "bundles/objects/bundle.json") << R"({"name": "bench/objects"})";
        for (int t = 0; t < kTemplates; ++t) {
            // Footprints cycle through six sizes, from 1 x 1 to 3 x 2. For t = 4 the width is 1 +
            // 4 % 3 = 2 and the height 1 + (4 / 3) % 2 = 2.
            const int w = 1 + t % 3, h = 1 + (t / 3) % 2;
            std::ofstream(game / "bundles/objects" / ("T" + std::to_string(t) + ".prefab.json"))
                << R"({"name": "T)" << t << R"(", "components": [
                     {"type": "Game.GridMapSystem.ObjectBase", "fields": {"type": )" << (1 + t % 2) << R"(, "id": )" << t << R"(}},
                     {"type": "Game.GridMapSystem.GridGroupData", "fields": {"width": )" << w << R"(, "height": )" << h << R"(}},
                     {"type": "Engine.BoxCollider", "fields": {"size": [)" << w << ", 1, " << h << R"(]}}],
                   "children": [{"name": "1", "components": []}, {"name": "2", "components": []}]})";
        }
        VelmoraPack::PackOptions options;
        options.gameDir = game.string();
        options.outDir = (dir / "out").string();
        VelmoraPack::Pack(options);
        PlatformSettings s;
        // The packer's output folder becomes the assets folder, so packing must come before this
        // and before the bundle manager starts.
        s.assetsFolder = dir / "out";
        s.writableDataFolder = dir / "data";
        Platform::Configure(s);
        auto manifest = AssetBundleManager::GetInstance().Initialize();
        // Gives up waiting after 10 frames, so a failed start cannot hang the benchmark here. The
        // manifest steps below follow in a fixed order: load, wait, set, and only then the asset
        // manager.
        for (int i = 0; i < 10 && !manifest->IsDone(); ++i) Frame();
        manifest->LoadAssetBundleManifestAsync();
        for (int i = 0; i < 10 && !manifest->IsAssetBundleManifestReady(); ++i) Frame();
        manifest->DoSetAssetBundleManifest();
        AssetManager::GetInstance().Init();
        for (int t = 0; t < kTemplates; ++t)
            templates.push_back(AssetManager::GetInstance().GetSceneObjectVisitor("T" + std::to_string(t), kBundle));

        StoreableManager::SetSaveDataPath((dir / "save").string() + "/");
        MapData data;
        // The fixed seed places the objects identically in each run.
        RandomGenerator rng(11);
        for (int i = 0; i < kObjects; ++i) {
            ObjectData o;
            o.uniqueId = "o" + std::to_string(i);
            // Objects take the templates in turn, so each of the 20 is used 250 times.
            o.assetName = "T" + std::to_string(i % kTemplates);
            o.assetBundleName = kBundle;
            o.mark = i % 4 == 0 ? "gold" : "";
            o.layerIndex = 1 + i % 2;
            // Coordinates start at -128 and stop about four cells short of the upper edge: 0.5
            // gives 126 - 128 = -2.
            o.gridGroupSaveData.position = {static_cast<int>(rng.Value() * (kSide - 4)) - kSide / 2,
                                            static_cast<int>(rng.Value() * (kSide - 4)) - kSide / 2, 0};
            // Each object moves its child "1", a name that the templates above define, so the load
            // also has an override to apply for each of the 5000 objects.
            o.overrides.push_back({"1", {{0, 0.1f, 0}, Quaternion::Identity(), {1, 1, 1}}});
            data.objectDatas.push_back(std::move(o));
        }
        // Saved under the key that BM_Load passes to Init, while the anchor reads the same file
        // through savePath.
        StoreableManager::Instance().SaveJsonText(kKey, MapFile::Write(data));
        savePath = StoreableManager::Instance().GetSavePath(kKey).string();
    }
    ~LoadWorld() {
        // The templates are let go before their files are removed. The error code overload is used
        // so that a failed removal does not throw out of the destructor.
        templates.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Built on the first call. The benchmarks call it before their timed loops, so packing and saving
// are not measured.
LoadWorld& TheLoadWorld() {
    static LoadWorld world;
    return world;
}

MapBase* MakeMap() {
    SceneObject* o = SceneObject::Create("Map");
    // With this swizzle the grid's y runs along the world's z, which is why the anchor below
    // writes p["y"] into the third coordinate.
    o->AddComponent<GridLayout>()->SetCellSwizzle(GridLayout::CellSwizzle::XZY);
    auto* map = o->AddComponent<MapBase>();
    map->width = kSide;
    map->height = kSide;
    return map;
}

void BM_Load(benchmark::State& state) {
    LoadWorld& world = TheLoadWorld();
    for (auto _ : state) {
        MapBase* map = MakeMap();
        int frames = 0;
        // Init is a routine that the frames below carry forward. The loop ends when the map is
        // loaded, when it reports failure or after 1000 frames, so a stuck load still returns.
        map->StartRoutine(map->Init(kKey));
        while (!map->IsLoaded() && !map->LoadFailed() && frames < 1000) {
            Frame();
            ++frames;
        }
        // The check and the teardown are not part of a load, so they run with the timer paused.
        state.PauseTiming();
        // Comparing the number of objects catches a failure, a timeout and a partly filled map
        // alike. The benchmark is then marked as failed and CpuTimes leaves it out.
        if (map->GetObjects().size() != static_cast<std::size_t>(kObjects)) state.SkipWithError("the map did not load");
        world.frames = frames;
        Object::DestroyImmediate(map->GetSceneObject());
        state.ResumeTiming();
    }
}

// Returns an empty string if the file cannot be opened, and the parse in the benchmark then
// throws.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_ParseAndInstantiate(benchmark::State& state) {
    LoadWorld& world = TheLoadWorld();
    std::map<std::string, SceneObject*> roots;
    // The lookup table is filled before timing. The asset names must match the saved assetName
    // values, because operator[] would add a null root for an unknown name.
    for (auto& v : world.templates) roots[v->Asset()->GetName()] = v->Asset()->GetRoot();
    for (auto _ : state) {
        // One parent for the instances lets a single destroy call remove them after the timed
        // part.
        SceneObject* parent = SceneObject::Create("Objects");
        // The file is read and parsed again in each iteration, since reading it is part of the
        // load being compared.
        const nlohmann::json j = nlohmann::json::parse(ReadFile(world.savePath));
        for (const auto& o : j["objectDatas"]) {
            SceneObject* instance = SceneObject::Instantiate(*roots[o["assetName"].get<std::string>()], parent->GetTransform());
            const auto& p = o["gridGroupSaveData"]["position"];
            instance->GetTransform()->SetPosition({p["x"].get<float>(), 0, p["y"].get<float>()});
        }
        state.PauseTiming();
        Object::DestroyImmediate(parent);
        state.ResumeTiming();
    }
}

// ---- the nearest object ----------------------------------------------------------------------

struct NearestWorld {
    MapBase* map = nullptr;
    std::vector<ObjectBase*> objects;  // in add order
    std::vector<Vector3Int> centres;
    std::vector<int> ids{3};           // a quarter of the objects have id 3
    GridLayout* grid = nullptr;

    // The load benchmark sets the grid up for its own maps: take it back.
    void Use() { CellHandler::Instance().Init(kSide, kSide, grid, Vector3::Zero()); }

    NearestWorld() {
        SceneObject* o = SceneObject::Create("NearMap");
        auto* layout = o->AddComponent<GridLayout>();
        layout->SetCellSwizzle(GridLayout::CellSwizzle::XZY);
        map = o->AddComponent<MapBase>();
        grid = layout;
        // The grid has to be in place before the objects below are initialised and added to the
        // map.
        Use();
        RandomGenerator rng(5);
        for (int i = 0; i < kObjects; ++i) {
            SceneObject* s = SceneObject::Create("O", o->GetTransform());
            auto* group = s->AddComponent<GridGroupData>();
            group->position = {static_cast<int>(rng.Value() * kSide) - kSide / 2, static_cast<int>(rng.Value() * kSide) - kSide / 2, 0};
            auto* obj = s->AddComponent<ObjectBase>();
            // Gives ids 0 to 3 with equal chance; only 3 is searched for.
            obj->id = static_cast<int>(rng.Value() * 4);
            obj->Init(true);
            map->AddObject(obj);
            // Must follow the order of the AddObject calls, because the linear scan settles its
            // last ties by position in this list.
            objects.push_back(obj);
        }
        for (int i = 0; i < 1000; ++i)
            centres.push_back({static_cast<int>(rng.Value() * kSide) - kSide / 2, static_cast<int>(rng.Value() * kSide) - kSide / 2, 0});
    }
};

NearestWorld& TheNearestWorld() {
    static NearestWorld world;
    return world;
}

// Every object, the same rule: the nearest ring of 10 x 10-cell buckets that holds a match, the
// nearest bucket in it, ties to the bucket the ring walk reaches first, then to the id's place in
// the list and the order the objects were added.
ObjectBase* LinearScan(const NearestWorld& w, const Vector3Int& centre) {
    int cx = 0, cy = 0;
    // Turns the centre into bucket coordinates. The objects below go through the same function, so
    // both sides of the comparison use the same buckets.
    MapBase::GetObjectDistanceKeyByGirdPos(centre, cx, cy);
    ObjectBase* best = nullptr;
    // Tuples compare from left to right: ring, distance between buckets, place in the ring walk,
    // place of the id in the list.
    std::tuple<int, float, int, int> bestKey{INT32_MAX, 0.0f, 0, 0};
    for (ObjectBase* o : w.objects) {
        const auto idAt = std::find(w.ids.begin(), w.ids.end(), o->id);
        if (idAt == w.ids.end()) continue;
        int x = 0, y = 0;
        MapBase::GetObjectDistanceKeyByGirdPos(o->RootGroup()->GetCenterGridPos(), x, y);
        // The ring is the larger of the two offsets. For dx = 2, dy = -1 it is 2, while the bucket
        // distance is the square root of 5, about 2.24.
        const int dx = x - cx, dy = y - cy, ring = std::max(std::abs(dx), std::abs(dy));
        const int side = 2 * ring + 1;
        // The walk takes the four sides in the order of the tests below, each side numbered after
        // the one before. For dx = 2, dy = -1 the side length is 5 and only the last test applies:
        // 3 * 5 - 1 + 2 = 16. A corner lies on two sides and keeps the smaller number: dx = dy =
        // -1 gives min(0, 3) = 0. On any ring at least one test applies.
        int walk = INT32_MAX;  // where the ring walk first reaches the bucket
        if (dy == -ring) walk = std::min(walk, dx + ring);
        if (dx == -ring) walk = std::min(walk, side + dy + ring);
        if (dy == ring) walk = std::min(walk, 2 * side + dx + ring);
        if (dx == ring) walk = std::min(walk, 3 * side + dy + ring);
        const std::tuple<int, float, int, int> key{ring, std::sqrt(static_cast<float>(dx * dx + dy * dy)), walk,
                                                   static_cast<int>(idAt - w.ids.begin())};
        // The strict comparison lets the object added first win when the keys are equal.
        if (!best || key < bestKey) {
            best = o;
            bestKey = key;
        }
    }
    return best;
}

void BM_Nearest(benchmark::State& state) {
    NearestWorld& w = TheNearestWorld();
    // Needed on each run, because with random interleaving a load may have just set up the shared
    // handler for its own map.
    w.Use();
    for (auto _ : state)
        for (const Vector3Int& c : w.centres) benchmark::DoNotOptimize(w.map->GetNearObjAround(c, w.ids, ""));
}

void BM_LinearScan(benchmark::State& state) {
    NearestWorld& w = TheNearestWorld();
    w.Use();
    // One iteration answers 1000 centres, as in BM_Nearest, so the two times compare directly.
    for (auto _ : state)
        for (const Vector3Int& c : w.centres) benchmark::DoNotOptimize(LinearScan(w, c));
}

constexpr int kRepetitions = 7;
// Each repetition is a single load. Process CPU time includes the worker threads, so work moved
// off the main thread still counts against the load.
BENCHMARK(BM_Load)->Iterations(1)->Repetitions(kRepetitions)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndInstantiate)->Iterations(1)->Repetitions(kRepetitions)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nearest)->Iterations(3)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearScan)->Iterations(3)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

// Prints like the console reporter and also keeps the CPU time of each repetition, which Print
// needs for its medians and its spread.
class CpuTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Failed runs are dropped, and so are the aggregate rows that the library adds for
        // repetitions. The key is the bare function name, without the suffixes for iterations and
        // repeats.
        for (const auto& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) times[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
    }
    std::map<std::string, std::vector<double>> times;
};

// Takes a copy, so sorting does not disturb the order by repetition that Print pairs up. An even
// count gives the upper of the two middle values, and an empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ratio of the medians, and the spread of the per-repetition ratios.
void Print(const CpuTimes& r, const char* ours, const char* anchor, bool oursSlower, const std::string& what) {
    auto a = r.times.find(ours), b = r.times.find(anchor);
    // Prints nothing if a filter or an error left one side without times. Past this point both
    // lists hold at least one value, so the ratios below are not empty.
    if (a == r.times.end() || b == r.times.end()) return;
    std::vector<double> ratios;
    // Pairs the repetitions by index, up to the shorter list if some of them failed.
    for (std::size_t i = 0; i < std::min(a->second.size(), b->second.size()); ++i)
        ratios.push_back(oursSlower ? a->second[i] / b->second[i] : b->second[i] / a->second[i]);
    std::sort(ratios.begin(), ratios.end());
    // The direction follows the goal: 180 ms against 100 ms prints 1.80x the anchor's time for the
    // load, while 3 ms against 30 ms prints 10.00x faster for the search.
    const double m = oursSlower ? Median(a->second) / Median(b->second) : Median(b->second) / Median(a->second);
    std::printf("%s: ours %.2f ms vs anchor %.2f ms CPU (medians of %zu): %.2fx%s; repetitions %.2fx to %.2fx\n", what.c_str(),
                Median(a->second), Median(b->second), a->second.size(), m, oursSlower ? " the anchor's time" : " faster",
                ratios.front(), ratios.back());
}

}  // namespace

int main(int argc, char** argv) {
    Runtime::Reset();
    Runtime::UseSimulatedClock(1.0 / 30);
    Debug::SetConsoleOutput(false);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name and before the user's own arguments, so the same flag
    // given on the command line is parsed later and takes effect.
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    CpuTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The label calls TheLoadWorld even when a filter skipped the load; the world is then built
    // here and reports 0 frames.
    Print(reporter, "BM_Load", "BM_ParseAndInstantiate", true,
          "Load of a 256x256 map, 5000 objects of 20 templates from the saved copy in " + std::to_string(TheLoadWorld().frames) +
              " frame(s), vs read + plain parse + 5000 instantiations (goal <= 2x)");
    NearestWorld& w = TheNearestWorld();
    // The last benchmark to run may have been a load, so the grid is taken back before the answers
    // are compared.
    w.Use();
    int differ = 0;
    // Compares object pointers outside the timed runs, so any disagreement in the tie rules
    // counts, even between two equally near objects.
    for (const Vector3Int& c : w.centres)
        if (w.map->GetNearObjAround(c, w.ids, "") != LinearScan(w, c)) ++differ;
    Print(reporter, "BM_Nearest", "BM_LinearScan", false,
          "Nearest of 5000 objects (a quarter matching) for 1000 centres, vs a linear scan with the bucket rule (goal >= 10x), "
          "answers that differ: " + std::to_string(differ) + " of 1000");
    benchmark::Shutdown();
    return 0;
}
