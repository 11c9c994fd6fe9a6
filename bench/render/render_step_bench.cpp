// The render step's share of a sample-game frame. The frame: the sample game's main and shop
// screens (packed from game/ and instantiated from their templates) drawn by the GL renderer at
// 1280x720. Against it: the same frame headless with the null renderer (no render step at all),
// and the render step when there is nothing to draw (the screens hidden, the camera still there).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/scene_description.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_types.h"
#include "tools/pack/packer.h"

namespace {

using namespace Engine;
namespace fs = std::filesystem;

struct World {
    fs::path dir;
    std::vector<std::shared_ptr<AssetBundle>> bundles;
    std::vector<std::shared_ptr<SceneObjectTemplate>> templates;
    std::vector<SceneObject*> screens;
};

World& TheWorld() {
    static World* w = [] {
        auto* world = new World();
        setenv("LP_NUM_THREADS", "2", 0);
        RegisterUITypes();
        Runtime::UseSimulatedClock(1.0 / 60);
        Screen::width = 1280;
        Screen::height = 720;
        world->dir = fs::temp_directory_path() / ("velmora-bench-render-step-" + std::to_string(::getpid()));
        VelmoraPack::PackOptions options;
        options.gameDir = std::string(VELMORA_SOURCE_DIR) + "/game";
        options.outDir = world->dir.string();
        VelmoraPack::Pack(options);
        for (const char* name : {"fonts", "ui/common", "ui/login", "ui/main", "ui/shop"}) {
            // Past the 256-byte shell header in front of every bundle file.
            auto bundle = AssetBundle::LoadFromFile((world->dir / "GameRes" / (std::string(name) + ".abws")).string(), 256);
            if (!bundle) throw std::runtime_error(std::string("cannot open the bundle ") + name);
            bundle->SetName(name);  // templates refer to each other's bundles by these names
            world->bundles.push_back(std::move(bundle));
        }
        SceneObject::Create("UICamera")->AddComponent<Camera>();
        for (auto [bundle, name] : {std::pair{3, "MainPanel"}, std::pair{4, "ShopPanel"}}) {
            auto t = world->bundles[static_cast<size_t>(bundle)]->LoadAsset<SceneObjectTemplate>(name);
            if (!t) throw std::runtime_error(std::string("cannot load the template ") + name);
            world->screens.push_back(SceneObject::Instantiate(*t->GetRoot()));
            world->templates.push_back(std::move(t));
        }
        Runtime::Step();
        Debug::SetConsoleOutput(false);
        return world;
    }();
    return *w;
}

void Show(bool visible) {
    for (SceneObject* s : TheWorld().screens) s->SetActive(visible);
}

// Headless frames run first; then one context serves the drawn frames.
void StartDrawing() {
    if (!RenderSystem::IsDrawing()) RenderSystem::StartHeadless();
}

void BM_FrameDrawn(benchmark::State& state) {
    TheWorld();
    StartDrawing();
    Show(true);
    for (auto _ : state) {
        Runtime::Step();
        state.PauseTiming();
        RenderSystem::Finish();
        state.ResumeTiming();
    }
}

void BM_FrameNullRenderer(benchmark::State& state) {
    TheWorld();
    Show(true);
    for (auto _ : state) Runtime::Step();
}

void BM_FrameNothingToDraw(benchmark::State& state) {
    TheWorld();
    StartDrawing();
    Show(false);
    // Only a clear per frame: llvmpipe's own queue bounds the work in flight, and pausing the
    // clock for a finish each frame would cost more than the frame.
    for (auto _ : state) Runtime::Step();
    RenderSystem::Finish();
}

void BM_FrameNothingNullRenderer(benchmark::State& state) {
    TheWorld();
    Show(false);
    for (auto _ : state) Runtime::Step();
}

BENCHMARK(BM_FrameNullRenderer)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_FrameNothingNullRenderer)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_FrameDrawn)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FrameNothingToDraw)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes t;
    benchmark::RunSpecifiedBenchmarks(&t);
    const double drawn = t.Cpu("BM_FrameDrawn"), null = t.Cpu("BM_FrameNullRenderer");
    const double nothing = t.Cpu("BM_FrameNothingToDraw"), nothingNull = t.Cpu("BM_FrameNothingNullRenderer");
    if (drawn > 0 && nothing > 0) {
        std::printf("render step: sample-game frame drawn %.1f us CPU; headless with the null renderer %.1f us (its render step: none)\n", drawn, null);
        std::printf("render step: with nothing to draw %.1f us vs %.1f us without the step: %.1f us, %.2f%% of the drawn frame (goal < 2%%)\n",
                    nothing, nothingNull, nothing - nothingNull, 100.0 * (nothing - nothingNull) / drawn);
    }
    std::error_code ec;
    fs::remove_all(TheWorld().dir, ec);
    Runtime::Reset();
    RenderSystem::Stop();
    return 0;
}
