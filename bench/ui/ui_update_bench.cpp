// A realistic UI load: 50 contexts of 8 views registered, one framework of 10 contexts awake with
// their views open, a Lua "Update" hook on every view and on 5 models. The per-frame cost of the
// model and UI managers' updates against calling the same Lua functions directly from C++
// through the binding layer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/lua/lua.h"
#include "engine/render/camera.h"
#include "framework/core/routine_host.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/lua_ui_context.h"
#include "framework/ui/lua_ui_view.h"
#include "framework/ui/models.h"
#include "framework/ui/ui_lua.h"
#include "framework/ui/ui_manager.h"

namespace {

using namespace Game::UISystem;
namespace fs = std::filesystem;

// A concrete component to attach to the root object and hand to RoutineHost. It reports the type
// info of its base and adds none of its own.
class Host : public Engine::Behaviour {
    const Engine::TypeInfo& GetType() const override { return Engine::Behaviour::StaticType(); }
};

// The listed names must match the module files written in TheWorld. The framework takes every
// fifth context, C5, C10 and so on up to C50, so ten of the fifty registered contexts belong to
// it. The global ticks is what the view and model hooks increment.
const char* kGame = R"(
UIConfig = {Contexts = {'BenchLoading', 'BenchContexts'}, Frameworks = {Bench = {}}}
for i = 1, 10 do UIConfig.Frameworks.Bench[i] = 'C' .. (i * 5) end
ModelConfig = {'BenchModels'}
ticks = 0
)";
// The two loading views are created and registered in the Init callback, not while the module
// itself is loading.
const char* kLoading = R"(
local l = CS.Game.UISystem.LoadingUIContext('Loading')
l:ConnectLua({Init = function(self)
  local full, tiny = CS.Game.UISystem.LuaUIView('Full'), CS.Game.UISystem.LuaUIView('Tiny')
  full:ConnectLua({}) tiny:ConnectLua({})
  self:RegisterLoadingView(full) self:RegisterTinyLoadingView(tiny)
end})
)";
// All 400 views (50 contexts of 8) share one tick function, so the hooks differ only in the object
// passed to them. The view names V1 to V8 repeat in each context.
const char* kContexts = R"(
local function tick(self) ticks = ticks + 1 end
for i = 1, 50 do
  local c = CS.Game.UISystem.LuaUIContext('C' .. i)
  c:ConnectLua({})
  for j = 1, 8 do
    local v = CS.Game.UISystem.LuaUIView('V' .. j)
    v:ConnectLua({Update = tick})
    c:RegisterView(v, true)
  end
end
)";
// The peer tables are also kept in the global modelPeers so that TheWorld can fetch the same
// Update functions for the direct calls. Entry i belongs to the model named M followed by i.
const char* kModels = R"(
modelPeers = {}
for i = 1, 5 do
  local m = CS.Game.UISystem.LuaModel('M' .. i)
  modelPeers[i] = {Update = function(self) ticks = ticks + 1 end}
  m:ConnectLua(modelPeers[i])
end
)";

struct World {
    fs::path dir;
    // What the anchor calls: each hook with the object the manager would pass.
    std::vector<std::pair<Engine::LuaFunction, LuaUIView*>> viewHooks;
    // The model pointers, like the view pointers above, are borrowed from the managers, so the
    // hooks are usable only while the managers keep those objects.
    std::vector<std::pair<Engine::LuaFunction, LuaModel*>> modelHooks;
};

// Builds the whole setup on the first call, outside the timed loops, and returns the same one
// afterwards. The World is never deleted, so its Lua function handles are not destroyed during
// static destruction at exit.
World& TheWorld() {
    static World* world = [] {
        auto* w = new World();
        Engine::Debug::SetConsoleOutput(false);
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(1.0 / 60.0);
        // The process id in the folder name keeps two runs at the same time from overwriting each
        // other's scripts.
        w->dir = fs::temp_directory_path() / ("velmora-bench-ui-" + std::to_string(::getpid()));
        fs::create_directories(w->dir);
        // The stream is a temporary, so each file is flushed and closed at the end of its
        // statement, before the script loader reads it.
        auto write = [&](const std::string& module, const char* text) { std::ofstream(w->dir / (module + ".lua.bytes")) << text; };
        write("Game", kGame);
        write("BenchLoading", kLoading);
        write("BenchContexts", kContexts);
        write("BenchModels", kModels);
        RegisterLuaClasses();
        // The source must be set before DoInit, so that the Lua manager finds the modules in the
        // folder just written.
        GameFramework::LuaRuntimeSystem::LuaManager::SetScriptSource(
            std::make_shared<GameFramework::LuaRuntimeSystem::FolderScriptSource>(w->dir.string()));
        Engine::SceneObject::Create("UICamera")->AddComponent<Engine::Camera>();
        GameFramework::RoutineHost::Set(Engine::SceneObject::Create("Root")->AddComponent<Host>());
        GameFramework::LuaRuntimeSystem::LuaManager::Instance()->DoInit();
        ModelManager::Instance().Load();
        UIManager::Instance().Init();
        UIManager::Instance().Start();
        UIManager::Instance().ChangeUIFramework("Bench");
        // Lets the framework change play out over simulated frames. The loop below collects only
        // contexts that are awake by then, so hooks would be missed if it ran too early.
        Engine::Runtime::RunFrames(3);
        ModelManager::Instance().Init();
        for (auto& c : UIManager::Instance().AllContexts()) {
            if (c->mState() != UIContextState::STATE_AWAKED) continue;
            for (auto& v : dynamic_cast<BaseUIContext&>(*c).allViews()) {
                // The cast is used unchecked, so every view in an awake context has to be a
                // LuaUIView. Ten awake contexts of eight views give 80 hooks, which the "views"
                // counter lets a reader confirm.
                auto* view = dynamic_cast<LuaUIView*>(v.get());
                w->viewHooks.emplace_back(view->PeerTable().GetFunction("Update"), view);
            }
        }
        Engine::LuaTable peers = GameFramework::LuaRuntimeSystem::LuaManager::Instance()->GetTable("modelPeers");
        // Lua arrays start at 1, so the index serves both the peer table and the model name: i = 3
        // pairs modelPeers[3] with M3.
        for (int64_t i = 1; i <= 5; ++i) {
            auto* model = dynamic_cast<LuaModel*>(ModelManager::Instance().GetModel("M" + std::to_string(i)).get());
            w->modelHooks.emplace_back(peers.GetTable(i).GetFunction("Update"), model);
        }
        return w;
    }();
    return *world;
}

// Calls the two managers directly rather than stepping the runtime, so the rest of an engine frame
// stays out of the figure.
void BM_ManagersUpdate(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        ModelManager::Instance().Update();
        UIManager::Instance().Update();
    }
    state.counters["views"] = static_cast<double>(w.viewHooks.size());
}

// The anchor goes through models first and views second, as the managers' side does, and passes
// each object as self.
void BM_DirectLuaCalls(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        for (auto& [fn, model] : w.modelHooks) fn.Invoke<void>(model);
        for (auto& [fn, view] : w.viewHooks) fn.Invoke<void>(view);
    }
}

BENCHMARK(BM_ManagersUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectLuaCalls)->Unit(benchmark::kMicrosecond);

// CPU time: the work is single-threaded, and on a shared machine wall time mostly measures the
// other processes.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Still prints the normal console table, and keeps the CPU time per iteration in the unit set
    // at registration, microseconds. The names are compared whole, so an option that adds a suffix
    // to them, such as MinTime, would stop the match.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.benchmark_name() == "BM_ManagersUpdate") ours = run.GetAdjustedCPUTime();
            if (run.benchmark_name() == "BM_DirectLuaCalls") anchor = run.GetAdjustedCPUTime();
        }
    }
    double ours = 0, anchor = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.anchor > 0)
        std::printf("UI update, 400 views registered, 80 open, 5 models: %.1f us CPU per frame vs direct Lua calls %.1f us: ratio %.2fx (goal <= 1.5x)\n",
                    reporter.ours, reporter.anchor, reporter.ours / reporter.anchor);
    std::error_code ec;
    // If a filter left both benchmarks out, this call builds the world first and then removes its
    // folder. The error_code overload keeps a failed removal from throwing.
    fs::remove_all(TheWorld().dir, ec);
    GameFramework::RoutineHost::Set(nullptr);
    Engine::Runtime::Reset();
    return 0;
}
