// 10,000 short TweenUtils float tweens started from one Lua chunk and run to completion, each
// calling its script's OnUpdate every frame and its OnComplete at the end, against the same
// tweens made directly through the tween library from C++ (the same Lua functions called from
// C++ callbacks): the price of the script-facing facade. Goal: at most 3x per tween. For the
// record also against tweens with C++ callbacks only, and allocations per tween after warm-up,
// on the C++ heap and in the Lua allocator (goal 0 on the C++ side). Whole simulated frames, with the Lua environment's per-frame step as
// the game runs it; on a busy machine read the paired figures (the sides in alternation on this
// thread's CPU time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/lua/lua.h"
#include "engine/tween/tween.h"
#include "framework/ui/ui_lua.h"

namespace {

using namespace Engine;

constexpr int kCount = 10000;
constexpr double kStep = 1.0 / 60.0;
constexpr float kDuration = 0.05f;  // three frames

// Blocks the Lua allocator hands out (new blocks and growths), which operator new does not see.
struct LuaAllocations {
    lua_Alloc inner = nullptr;
    void* innerData = nullptr;
    long count = 0;
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
        auto* self = static_cast<LuaAllocations*>(ud);
        if (nsize > 0 && (!ptr || nsize > osize)) ++self->count;
        return self->inner(self->innerData, ptr, osize, nsize);
    }
};

// One Lua environment with the script's callbacks, shared by every side.
struct Script {
    LuaEnv env;
    LuaAllocations luaAllocations;
    LuaFunction startAll, update, complete;
    LuaTable owner;
    Script() {
        luaAllocations.inner = lua_getallocf(env.State(), &luaAllocations.innerData);
        lua_setallocf(env.State(), &LuaAllocations::Alloc, &luaAllocations);
        env.DoString(R"(
TU = CS.Game.UISystem.TweenUtils
sum, done = 0, 0
function Upd(self, v) sum = sum + v end
function Fin(self) done = done + 1 end
Owner = {}
function StartAll(n, d)
  local upd, fin, owner = Upd, Fin, Owner
  for i = 1, n do TU.TweenFloat(0, 1, d, upd, fin, owner) end
end)");
        startAll = env.Global().GetFunction("StartAll");
        update = env.Global().GetFunction("Upd");
        complete = env.Global().GetFunction("Fin");
        owner = env.GetTable("Owner");
    }
    void RunToEnd() {
        for (int i = 0; i < 10 && Tweens::ActiveCount() > 0; ++i) {
            Runtime::Step();
            env.Tick();
        }
    }
};

Script& TheScript() {
    static Script* script = new Script();
    return *script;
}

// TweenUtils.TweenFloat from Lua.
void FromLua() {
    Script& s = TheScript();
    s.startAll.Invoke<void>(kCount, kDuration);
    s.RunToEnd();
    s.env.DoString("collectgarbage()");  // the garbage it made (the tween handles) is its own cost
}

// The same tweens through the library from C++, calling the same Lua functions.
void FromCppWithLuaCallbacks() {
    Script& s = TheScript();
    for (int i = 0; i < kCount; ++i) {
        Tween::To(std::function<float()>([] { return 0.0f; }),
                  std::function<void(float)>([&s](float v) { s.update.Invoke<void>(s.owner, v); }), 1.0f, kDuration)
            .From(0.0f)
            .SetEase(Ease::Linear)
            .OnComplete([&s] { s.complete.Invoke<void>(s.owner); });
    }
    s.RunToEnd();
}

// For the record: tweens whose callbacks stay in C++.
double cppSum = 0;
int cppDone = 0;
void FromCppOnly() {
    for (int i = 0; i < kCount; ++i) {
        Tween::To(std::function<float()>([] { return 0.0f; }), std::function<void(float)>([](float v) { cppSum += v; }), 1.0f,
                  kDuration)
            .From(0.0f)
            .SetEase(Ease::Linear)
            .OnComplete([] { ++cppDone; });
    }
    TheScript().RunToEnd();
}

void Reset() {
    Runtime::Reset();
    Runtime::UseSimulatedClock(kStep);
    Debug::SetConsoleOutput(false);
}

template <void (*Run)()>
void BM_Side(benchmark::State& state) {
    Reset();
    for (auto _ : state) Run();
    if (Tweens::ActiveCount() != 0) state.SkipWithError("tweens left running");
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK_TEMPLATE(BM_Side, FromLua)->Name("BM_TweenUtilsFromLua")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Side, FromCppWithLuaCallbacks)->Name("BM_TweensFromCpp")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Side, FromCppOnly)->Name("BM_TweensFromCppCppCallbacks")->Unit(benchmark::kMillisecond);

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sorted ratios of `ours` over `anchor`, one per round, the two run back to back, after a
// round of each that grows the pools and tables (steady state, as a running game is).
std::vector<double> Paired(void (*ours)(), void (*anchor)(), int rounds) {
    ours();
    anchor();
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = CpuSeconds();
        ours();
        const double t1 = CpuSeconds();
        anchor();
        const double t2 = CpuSeconds();
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

struct PerTween {
    double heap, lua;  // operator new; the Lua allocator
};
PerTween AllocationsPerTween(void (*run)()) {
    run();  // warm-up: pools and tables grown
    const long heap = VelmoraBench::AllocationCount(), lua = TheScript().luaAllocations.count;
    run();
    return {static_cast<double>(VelmoraBench::AllocationCount() - heap) / kCount,
            static_cast<double>(TheScript().luaAllocations.count - lua) / kCount};
}

void PrintPaired(const char* what, const std::vector<double>& r) {
    std::printf("paired on CPU time, %zu rounds: %s median %.2fx (10%%: %.2fx, 90%%: %.2fx)\n", r.size(), what, r[r.size() / 2],
                r[r.size() / 10], r[r.size() * 9 / 10]);
}

}  // namespace

int main(int argc, char** argv) {
    Game::UISystem::RegisterLuaClasses();
    benchmark::Initialize(&argc, argv);
    VelmoraBench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double lua = reporter.Time("BM_TweenUtilsFromLua"), cpp = reporter.Time("BM_TweensFromCpp"),
                 plain = reporter.Time("BM_TweensFromCppCppCallbacks");
    if (lua > 0 && cpp > 0 && plain > 0)
        std::printf("%d short tweens started and completed, per tween (separate runs, load-sensitive; the paired figure below is the measure): TweenUtils from Lua %.0f ns, the library from C++ "
                    "with the same Lua callbacks %.0f ns: %.2fx; with C++ callbacks %.0f ns (%.2fx)\n",
                    kCount, lua * 1e6 / kCount, cpp * 1e6 / kCount, lua / cpp, plain * 1e6 / kCount, lua / plain);
    Reset();
    PrintPaired("TweenUtils from Lua / the library from C++ (goal <= 3x)", Paired(FromLua, FromCppWithLuaCallbacks, 40));
    PrintPaired("TweenUtils from Lua / C++ callbacks only (for the record)", Paired(FromLua, FromCppOnly, 40));
    const PerTween cppOnly = AllocationsPerTween(FromCppOnly);
    const PerTween cppLua = AllocationsPerTween(FromCppWithLuaCallbacks);
    const PerTween fromLua = AllocationsPerTween(FromLua);
    std::printf("allocations per tween after warm-up (C++ heap + Lua allocator): the library from C++ %.2f + %.2f "
                "(%.2f + %.2f with Lua callbacks; goal 0 on the heap), TweenUtils from Lua %.2f + %.2f (the tween handle)\n",
                cppOnly.heap, cppOnly.lua, cppLua.heap, cppLua.lua, fromLua.heap, fromLua.lua);
    Runtime::Reset();
    return 0;
}
