// The binding layer against hand-written plain Lua C API code doing the same work, in one run:
// a bound member call with two numbers, a bound property read, and a C++ call of a Lua
// function with two arguments and one result. Goal for each: at most 1.3x the plain code.
// The plain class has a method and a property, so its __index is a C function, as ours is;
// a methods-only plain class (__index = method table) is measured as a further reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/run_times.h"
#include "engine/lua/lua.h"

namespace {

struct Adder {
    double base = 0.5;
    double Add(double a, double b) const { return a + b + base; }
    double Value() const { return base; }
};

constexpr int kCallsPerIteration = 1000;

// ---- hand-written plain C API binding of the same class
constexpr const char* kPlainMeta = "PlainAdder";

int PlainAdd(lua_State* L) {
    auto* a = static_cast<Adder*>(luaL_checkudata(L, 1, kPlainMeta));
    const lua_Number x = luaL_checknumber(L, 2);
    const lua_Number y = luaL_checknumber(L, 3);
    lua_pushnumber(L, a->Add(x, y));
    return 1;
}

int PlainIndex(lua_State* L) {
    auto* a = static_cast<Adder*>(luaL_checkudata(L, 1, kPlainMeta));
    const char* key = luaL_checkstring(L, 2);
    if (std::strcmp(key, "Value") == 0) {
        lua_pushnumber(L, a->Value());
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));  // methods
    return 1;
}

void PushPlainAdder(lua_State* L) {
    new (lua_newuserdatauv(L, sizeof(Adder), 0)) Adder();
    if (luaL_newmetatable(L, kPlainMeta)) {
        lua_newtable(L);
        lua_pushcfunction(L, PlainAdd);
        lua_setfield(L, -2, "Add");
        lua_pushcclosure(L, PlainIndex, 1);
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

// The leanest plain form: methods only, __index is the method table itself.
constexpr const char* kLeanMeta = "LeanAdder";

int LeanAdd(lua_State* L) {
    auto* a = static_cast<Adder*>(luaL_checkudata(L, 1, kLeanMeta));
    lua_pushnumber(L, a->Add(luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
    return 1;
}

void PushLeanAdder(lua_State* L) {
    new (lua_newuserdatauv(L, sizeof(Adder), 0)) Adder();
    if (luaL_newmetatable(L, kLeanMeta)) {
        lua_newtable(L);
        lua_pushcfunction(L, LeanAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

void Bind() {
    static bool done = [] {
        Engine::Lua::Class<Adder>("Bench.Adder").Constructor<>().Method("Add", &Adder::Add).Property("Value", &Adder::Value);
        return true;
    }();
    (void)done;
}

const char* kCallLoop = R"(
    local obj = ...
    return function()
        local s = 0
        for i = 1, 1000 do s = s + obj:Add(1, 2) end
        return s
    end
)";
const char* kReadLoop = R"(
    local obj = ...
    return function()
        local s = 0
        for i = 1, 1000 do s = s + obj.Value end
        return s
    end
)";

// Runs the loop function kept at the top of L's stack once per iteration.
void RunLoop(benchmark::State& state, lua_State* L) {
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void LoopWithPlain(benchmark::State& state, const char* loop, void (*push)(lua_State*) = PushPlainAdder) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loadstring(L, loop);
    push(L);
    lua_call(L, 1, 1);
    RunLoop(state, L);
    lua_close(L);
}

void LoopWithBound(benchmark::State& state, const char* loop) {
    Bind();
    Engine::LuaEnv env;
    Engine::LuaFunction make = env.LoadString(loop);
    Engine::LuaFunction fn = make.Invoke<Engine::LuaFunction>(env.DoString("return CS.Bench.Adder()")[0]);
    lua_State* L = env.State();
    fn.Push(L);
    RunLoop(state, L);
    lua_settop(L, 0);
}

void BM_MethodCall_Bound(benchmark::State& s) { LoopWithBound(s, kCallLoop); }
void BM_MethodCall_PlainC(benchmark::State& s) { LoopWithPlain(s, kCallLoop); }
void BM_MethodCall_LeanC(benchmark::State& s) { LoopWithPlain(s, kCallLoop, PushLeanAdder); }
void BM_PropertyRead_Bound(benchmark::State& s) { LoopWithBound(s, kReadLoop); }
void BM_PropertyRead_PlainC(benchmark::State& s) { LoopWithPlain(s, kReadLoop); }

const char* kLuaAdd = "return function(a, b) return a + b end";

void BM_CallLua_Bound(benchmark::State& state) {
    Engine::LuaEnv env;
    Engine::LuaFunction add = env.DoString(kLuaAdd)[0].As<Engine::LuaFunction>();
    double x = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) x += add.Invoke<double>(1.0, 2.0);
    }
    benchmark::DoNotOptimize(x);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_CallLua_PlainC(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kLuaAdd);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    double x = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushnumber(L, 1.0);
            lua_pushnumber(L, 2.0);
            if (lua_pcall(L, 2, 1, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
            x += lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
    }
    benchmark::DoNotOptimize(x);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    lua_close(L);
}

BENCHMARK(BM_MethodCall_Bound);
BENCHMARK(BM_MethodCall_PlainC);
BENCHMARK(BM_MethodCall_LeanC);
BENCHMARK(BM_PropertyRead_Bound);
BENCHMARK(BM_PropertyRead_PlainC);
BENCHMARK(BM_CallLua_Bound);
BENCHMARK(BM_CallLua_PlainC);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    for (const char* figure : {"MethodCall", "PropertyRead", "CallLua"}) {
        const double ours = times["BM_" + std::string(figure) + "_Bound"];
        const double plain = times["BM_" + std::string(figure) + "_PlainC"];
        if (plain > 0)
            std::printf("%-13s bound %.1f ns vs plain C API %.1f ns per call: ratio %.2fx (goal <= 1.3x)\n", figure,
                        ours / kCallsPerIteration, plain / kCallsPerIteration, ours / plain);
    }
    const double lean = times["BM_MethodCall_LeanC"];
    if (lean > 0)
        std::printf("MethodCall    against a methods-only plain class (__index = method table) %.1f ns: ratio %.2fx\n",
                    lean / kCallsPerIteration, times["BM_MethodCall_Bound"] / lean);
    return 0;
}
