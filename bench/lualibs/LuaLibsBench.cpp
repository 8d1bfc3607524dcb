// One Timer::Cycle over 10,000 pending named timers of which 100 are due,
// against 100 plain Lua calls of the same functions (and, to show where the
// time goes, the cycle over the 100 due timers alone and the 100 functions
// called from native code through the runtime's protected call);
// Vector addition in a script loop against the same arithmetic on three Lua
// numbers (and against a raw lua_CFunction addition of userdata blocks: the
// floor of any native vector type here).
//
// Compare medians of interleaved repetitions:
//   lualibs_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//                 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"
#include "lua/Timer.h"
#include "luahost/StandInLuaStateService.h"
#include "services/EngineGlobals.h"

ISharedServices* g_pSharedServices = nullptr;
ILuaRuntime* g_pMenuLua = nullptr;
EngineGlobals* g_pEngineGlobals = nullptr;
uint32_t g_LuaGeneration = 0;
LuaRuntimeLookupFn g_LuaRuntimeLookup = nullptr;

// Vector's class is built after Panel's; the panel code is not part of this run.
CLuaClass& LuaPanelClass()
{
    static CLuaClass s_Class("Panel", LuaType_Panel);
    return s_Class;
}

namespace
{
// The least a native vector addition costs here: a raw lua_CFunction __add
// that allocates the result block and gives it the metatable, with no checks.
int RawVectorAdd(lua_State* L)
{
    const float* a = static_cast<const float*>(lua_touserdata(L, 1));
    const float* b = static_cast<const float*>(lua_touserdata(L, 2));
    float* c = static_cast<float*>(lua_newuserdata(L, 3 * sizeof(float)));
    c[0] = a[0] + b[0];
    c[1] = a[1] + b[1];
    c[2] = a[2] + b[2];
    lua_getmetatable(L, 1);
    lua_setmetatable(L, -2);
    return 1;
}

int RawVector(lua_State* L)
{
    float* v = static_cast<float*>(lua_newuserdata(L, 3 * sizeof(float)));
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(lua_tonumber(L, i + 1));
    lua_getfield(L, LUA_REGISTRYINDEX, "RawVectorMeta");
    lua_setmetatable(L, -2);
    return 1;
}

constexpr int kPendingTimers = 10000;
constexpr int kDueTimers = 100;
constexpr int kAdditionsPerRun = 10000;

const char* const kScript = R"lua(
count = 0
fns = {}
for i = 1, 100 do fns[i] = function() count = count + 1 end end
function call_all() for i = 1, 100 do fns[i]() end end
function make_timers(idle)
    idle = idle or (10000 - 100)
    for i = 1, idle do timer.Create(string.format("idle%05d", i), 1e9, 0, fns[i % 100 + 1]) end
    -- The due ones are spread among the idle ones in name order.
    for i = 1, 100 do timer.Create(string.format("idle%05d.due", i * 99), 0, 0, fns[i]) end
end
function raw_vector_add(n) local a, b = RawVector(1, 2, 3), RawVector(4, 5, 6) local c for i = 1, n do c = a + b end return c end
function vector_add(n) local a, b = Vector(1, 2, 3), Vector(4, 5, 6) local c for i = 1, n do c = a + b end return c end
function number_add(n)
    local ax, ay, az, bx, by, bz = 1, 2, 3, 4, 5, 6
    local cx, cy, cz
    for i = 1, n do cx, cy, cz = ax + bx, ay + by, az + bz end
    return cx + cy + cz
end
)lua";

struct State
{
    explicit State(bool jit)
    {
        globals.realtime = 1000.0f;
        g_pEngineGlobals = &globals;
        service = std::make_unique<StandInLuaStateService>(nullptr, nullptr);
        service->SetGcStress(false);
        g_LuaRuntimeLookup = service->GetRuntimeLookup();
        rt = service->CreateLuaState(LuaRealm_Menu, false);
        g_pMenuLua = rt;
        rt->InitState(&g_LuaMenuCallback, jit);
        rt->SetRealm(LuaRealm_Menu);
        PushLuaUsers(rt);
        InitLuaClasses(rt);
        lua_State* L = rt->GetLuaState();
        lua_newtable(L);
        lua_pushcfunction(L, RawVectorAdd);
        lua_setfield(L, -2, "__add");
        lua_setfield(L, LUA_REGISTRYINDEX, "RawVectorMeta");
        lua_pushcfunction(L, RawVector);
        lua_setglobal(L, "RawVector");
        rt->RunCode("bench", "", kScript, true, true, true, true);
    }

    ~State()
    {
        ++g_LuaGeneration;
        service->CloseLuaState(rt);
        g_pMenuLua = nullptr;
        ShutdownTimers();
        g_pEngineGlobals = nullptr;
    }

    // Calls a script global with one number and drops its result.
    void Call(const char* name, double argument = 0)
    {
        rt->PushSpecial(0);
        rt->GetField(-1, name);
        rt->Remove(-2);
        rt->PushNumber(argument);
        rt->ProtectedCall(1, 1, true);
        benchmark::DoNotOptimize(rt->ToNumber(-1));
        rt->Pop();
    }

    double Count()
    {
        rt->PushSpecial(0);
        rt->GetField(-1, "count");
        double value = rt->ToNumber(-1);
        rt->Pop(2);
        return value;
    }

    EngineGlobals globals;
    std::unique_ptr<StandInLuaStateService> service;
    ILuaRuntime* rt = nullptr;
};

void BM_TimerCycle(benchmark::State& bench)
{
    State state(false);
    state.Call("make_timers", kPendingTimers - kDueTimers);
    state.rt->Cycle();
    double before = state.Count();
    for (auto _ : bench)
        Timer::Cycle();
    if (state.Count() - before != double(bench.iterations()) * kDueTimers)
        bench.SkipWithError("the due timers did not run once per cycle");
    bench.SetItemsProcessed(bench.iterations() * kDueTimers);
}

void BM_TimerCycleDueOnly(benchmark::State& bench)
{
    State state(false);
    state.Call("make_timers", 0);
    for (auto _ : bench)
        Timer::Cycle();
}

// The same 100 functions called one by one from native code through the
// runtime's protected call, as the cycle calls them.
void BM_NativeProtectedCalls(benchmark::State& bench)
{
    State state(false);
    int references[kDueTimers];
    for (int i = 0; i < kDueTimers; ++i)
    {
        state.rt->PushSpecial(0);
        state.rt->GetField(-1, "fns");
        state.rt->Remove(-2);
        state.rt->PushNumber(i + 1);
        state.rt->GetTable(-2);
        references[i] = state.rt->RegistryRef();
        state.rt->Pop();
    }
    double before = state.Count();
    for (auto _ : bench)
    {
        for (int reference : references)
        {
            state.rt->PushRegistryRef(reference);
            state.rt->ProtectedCall(0, 0, true);
        }
    }
    if (state.Count() - before != double(bench.iterations()) * kDueTimers)
        bench.SkipWithError("the functions did not run");
    for (int reference : references)
        state.rt->RegistryUnref(reference);
    bench.SetItemsProcessed(bench.iterations() * kDueTimers);
}

void BM_PlainLuaCalls(benchmark::State& bench)
{
    State state(false);
    double before = state.Count();
    for (auto _ : bench)
        state.Call("call_all");
    if (state.Count() - before != double(bench.iterations()) * kDueTimers)
        bench.SkipWithError("the functions did not run");
    bench.SetItemsProcessed(bench.iterations() * kDueTimers);
}

void VectorLoop(benchmark::State& bench, const char* loop, bool jit)
{
    State state(jit);
    for (auto _ : bench)
        state.Call(loop, kAdditionsPerRun);
    bench.SetItemsProcessed(bench.iterations() * kAdditionsPerRun);
}

void BM_VectorAdd(benchmark::State& b) { VectorLoop(b, "vector_add", false); }
void BM_NumberAdd(benchmark::State& b) { VectorLoop(b, "number_add", false); }
void BM_RawUserdataAdd(benchmark::State& b) { VectorLoop(b, "raw_vector_add", false); }
void BM_VectorAddJit(benchmark::State& b) { VectorLoop(b, "vector_add", true); }
void BM_NumberAddJit(benchmark::State& b) { VectorLoop(b, "number_add", true); }
} // namespace

BENCHMARK(BM_TimerCycle);
BENCHMARK(BM_TimerCycleDueOnly);
BENCHMARK(BM_PlainLuaCalls);
BENCHMARK(BM_NativeProtectedCalls);
BENCHMARK(BM_VectorAdd);
BENCHMARK(BM_NumberAdd);
BENCHMARK(BM_RawUserdataAdd);
BENCHMARK(BM_VectorAddJit);
BENCHMARK(BM_NumberAddJit);
BENCHMARK_MAIN();
