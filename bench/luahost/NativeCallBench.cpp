// A script loop calling a registered native function that binds the state
// through the runtime lookup, reads two numbers and pushes one, against a
// raw lua_CFunction doing the same work.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>

#include "luahost/StandInLuaObject.h"
#include "luahost/StandInLuaRuntime.h"
#include "luahost/StandInLuaStateService.h"

namespace
{
// A plain lua_CFunction receives nothing but its lua_State, so the lookup is kept here. The State
// constructor sets it before any script can call NativeAdd.
LuaRuntimeLookupFn g_lookup = nullptr;

// Binding has to come before the reads: ToNumber and PushNumber take no lua_State and work on the
// one bound last.
int NativeAdd(lua_State* L)
{
    ILuaRuntime* rt = g_lookup(L);
    rt->BindState(L);
    rt->PushNumber(rt->ToNumber(1) + rt->ToNumber(2));
    return 1;
}

int RawAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

constexpr int kCallsPerRun = 10000;

// Holds a fresh menu state with both functions and their loops. The jit flag goes straight to
// InitState.
struct State
{
    explicit State(bool jit)
    {
        service = std::make_unique<StandInLuaStateService>(nullptr, nullptr);
        service->SetGcStress(false);
        g_lookup = service->GetRuntimeLookup();
        rt = service->CreateLuaState(LuaRealm_Menu, false);
        callback.Attach(rt);
        rt->InitState(&callback, jit);
        // Both functions are registered in the same way, so the difference between the loops lies
        // in the function bodies.
        rt->PushCFunction(NativeAdd);
        rt->GlobalTable()->SetMember("native_add");
        rt->PushCFunction(RawAdd);
        rt->GlobalTable()->SetMember("raw_add");
        // The global is read once into a local, which leaves little but the call inside the loop.
        // Feeding s back in makes each call depend on the one before; 10,000 calls add up to
        // 50,005,000.
        rt->RunCode("bench", "", R"(
            function loop_native(n) local f, s = native_add, 0 for i = 1, n do s = f(s, i) end return s end
            function loop_raw(n) local f, s = raw_add, 0 for i = 1, n do s = f(s, i) end return s end
        )", true, true, true, true);
    }

    void Run(const char* loop)
    {
        rt->GlobalTable()->Push();
        rt->GetField(-1, loop);
        // Drops the globals from beneath the function, so that after the call the result is the
        // one value left and a single Pop restores the stack.
        rt->Remove(-2);
        rt->PushNumber(kCallsPerRun);
        rt->ProtectedCall(1, 1, true);
        benchmark::DoNotOptimize(rt->ToNumber(-1));
        rt->Pop();
    }

    std::unique_ptr<StandInLuaStateService> service;
    RecordingLuaCallback callback;
    ILuaRuntime* rt = nullptr;
};

void Loop(benchmark::State& bench, const char* loop, bool jit)
{
    State state(jit);
    for (auto _ : bench)
        state.Run(loop);
    // Counts calls and not passes, so the time per item is that of one native call including its
    // share of the loop.
    bench.SetItemsProcessed(bench.iterations() * kCallsPerRun);
}

void BM_RuntimeNative(benchmark::State& bench) { Loop(bench, "loop_native", false); }
void BM_RawCFunction(benchmark::State& bench) { Loop(bench, "loop_raw", false); }
// The same two loops with the jit flag on, to be compared with each other as well as with the runs
// above.
void BM_RuntimeNativeJit(benchmark::State& bench) { Loop(bench, "loop_native", true); }
void BM_RawCFunctionJit(benchmark::State& bench) { Loop(bench, "loop_raw", true); }
} // namespace

BENCHMARK(BM_RuntimeNative);
BENCHMARK(BM_RawCFunction);
BENCHMARK(BM_RuntimeNativeJit);
BENCHMARK(BM_RawCFunctionJit);
BENCHMARK_MAIN();
