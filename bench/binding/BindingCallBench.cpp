// A script loop calling a native function that reads two numbers and pushes
// their sum: registered through the framework as a library function and as a
// class method (object read back through CLuaClass::Get), against raw
// lua_CFunctions doing the same work (the method one checking its object's
// metatable, the least a raw binding does).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>

#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"
#include "luahost/StandInLuaRuntime.h"
#include "luahost/StandInLuaStateService.h"

ISharedServices* g_pSharedServices = nullptr;
ILuaRuntime* g_pMenuLua = nullptr;
uint32_t g_LuaGeneration = 0;
LuaRuntimeLookupFn g_LuaRuntimeLookup = nullptr;

namespace
{
constexpr int kBenchTypeId = 70;
constexpr int kCallsPerRun = 10000;

struct Counter
{
    double bias = 0;
};

int LibraryAdd(ILuaRuntime* lua)
{
    lua->PushNumber(lua->ToNumber(1) + lua->ToNumber(2));
    return 1;
}

int MethodAdd(ILuaRuntime* lua);

// The same work written by hand against the runtime, without the framework:
// what the framework's shape must not add to.
int HandNativeAdd(lua_State* L)
{
    ILuaRuntime* lua = g_LuaRuntimeLookup(L);
    lua->BindState(L);
    lua->PushNumber(lua->ToNumber(1) + lua->ToNumber(2));
    return 1;
}

// Without the lookup (the menu runtime taken from its global): shows what the
// runtime's lookup of a state's runtime costs.
int NoLookupAdd(lua_State* L)
{
    ILuaRuntime* lua = g_pMenuLua;
    lua->BindState(L);
    lua->PushNumber(lua->ToNumber(1) + lua->ToNumber(2));
    return 1;
}

// A method written by hand against the runtime: the same checks as
// CLuaClass::Get, without the framework's entry and counter.
int HandMethodAdd(lua_State* L)
{
    ILuaRuntime* lua = g_LuaRuntimeLookup(L);
    lua->BindState(L);
    if (!lua->IsTypeAt(1, kBenchTypeId))
        lua->TypeError("BindingBench", 1);
    TypedUserData* block = lua->ToUserdata(1);
    if (!block || !block->data || block->typeId != kBenchTypeId)
        lua->RaiseError("Tried to use a NULL BindingBench!");
    auto* counter = static_cast<Counter*>(block->data);
    lua->PushNumber(lua->ToNumber(2) + lua->ToNumber(3) + counter->bias);
    return 1;
}

int RawAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

// The raw method checks that its object carries the class metatable.
int RawMethodAdd(lua_State* L)
{
    auto* block = static_cast<TypedUserData*>(lua_touserdata(L, 1));
    if (!block || !lua_getmetatable(L, 1))
        return luaL_error(L, "bad self");
    lua_getfield(L, LUA_REGISTRYINDEX, "BindingBenchRawMeta");
    bool same = lua_rawequal(L, -1, -2);
    lua_settop(L, -3);
    if (!same)
        return luaL_error(L, "bad self");
    auto* counter = static_cast<Counter*>(block->data);
    lua_pushnumber(L, lua_tonumber(L, 2) + lua_tonumber(L, 3) + counter->bias);
    return 1;
}
}

CLuaClass& LuaBindingBenchClass()
{
    static CLuaClass s_Class("BindingBench", kBenchTypeId);
    return s_Class;
}

namespace
{
int MethodAdd(ILuaRuntime* lua)
{
    auto* counter = LuaBindingBenchClass().GetChecked<Counter>(lua, 1);
    lua->PushNumber(lua->ToNumber(2) + lua->ToNumber(3) + counter->bias);
    return 1;
}
}

LUA_LIBRARY(bindingbench);
LUA_FUNCTION(bindingbench, Add, LibraryAdd);
LUA_METHOD(BindingBench, Add, MethodAdd);

namespace
{
struct State
{
    explicit State(bool jit)
    {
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
        // The object, and a raw twin of its class with a raw method.
        LuaBindingBenchClass().Push(rt, &counter);
        rt->GlobalTable()->SetMember("obj");
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, RawMethodAdd);
        lua_setfield(L, -2, "Add");
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "BindingBenchRawMeta");
        auto* raw = static_cast<TypedUserData*>(lua_newuserdata(L, sizeof(TypedUserData)));
        raw->data = &counter;
        raw->typeId = kBenchTypeId;
        lua_insert(L, -2);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawobj");
        lua_pushcfunction(L, RawAdd);
        lua_setglobal(L, "raw_add");
        LuaBindingBenchClass().metatable.SetMemberFunction("HandAdd", HandMethodAdd);
        rt->PushCFunction(HandNativeAdd);
        rt->GlobalTable()->SetMember("hand_add");
        rt->PushCFunction(NoLookupAdd);
        rt->GlobalTable()->SetMember("nolookup_add");

        rt->RunCode("bench", "", R"(
            function loop_raw(n) local f, s = raw_add, 0 for i = 1, n do s = f(s, i) end return s end
            function loop_hand(n) local f, s = hand_add, 0 for i = 1, n do s = f(s, i) end return s end
            function loop_nolookup(n) local f, s = nolookup_add, 0 for i = 1, n do s = f(s, i) end return s end
            function loop_library(n) local f, s = bindingbench.Add, 0 for i = 1, n do s = f(s, i) end return s end
            function loop_raw_method(n) local o, s = rawobj, 0 for i = 1, n do s = o:Add(s, i) end return s end
            function loop_hand_method(n) local o, s = obj, 0 for i = 1, n do s = o:HandAdd(s, i) end return s end
            function loop_method(n) local o, s = obj, 0 for i = 1, n do s = o:Add(s, i) end return s end
        )", true, true, true, true);
    }

    ~State()
    {
        ++g_LuaGeneration;
        service->CloseLuaState(rt);
        g_pMenuLua = nullptr;
    }

    void Run(const char* loop)
    {
        rt->PushSpecial(0);
        rt->GetField(-1, loop);
        rt->Remove(-2);
        rt->PushNumber(kCallsPerRun);
        rt->ProtectedCall(1, 1, true);
        benchmark::DoNotOptimize(rt->ToNumber(-1));
        rt->Pop();
    }

    Counter counter;
    std::unique_ptr<StandInLuaStateService> service;
    ILuaRuntime* rt = nullptr;
};

void Loop(benchmark::State& bench, const char* loop, bool jit)
{
    State state(jit);
    for (auto _ : bench)
        state.Run(loop);
    bench.SetItemsProcessed(bench.iterations() * kCallsPerRun);
}

void BM_RawCFunction(benchmark::State& b) { Loop(b, "loop_raw", false); }
void BM_HandNative(benchmark::State& b) { Loop(b, "loop_hand", false); }
void BM_NoLookupNative(benchmark::State& b) { Loop(b, "loop_nolookup", false); }
void BM_LibraryFunction(benchmark::State& b) { Loop(b, "loop_library", false); }
void BM_RawMethod(benchmark::State& b) { Loop(b, "loop_raw_method", false); }
void BM_HandMethod(benchmark::State& b) { Loop(b, "loop_hand_method", false); }
void BM_ClassMethod(benchmark::State& b) { Loop(b, "loop_method", false); }
void BM_RawCFunctionJit(benchmark::State& b) { Loop(b, "loop_raw", true); }
void BM_LibraryFunctionJit(benchmark::State& b) { Loop(b, "loop_library", true); }
void BM_RawMethodJit(benchmark::State& b) { Loop(b, "loop_raw_method", true); }
void BM_ClassMethodJit(benchmark::State& b) { Loop(b, "loop_method", true); }
} // namespace

BENCHMARK(BM_RawCFunction);
BENCHMARK(BM_HandNative);
BENCHMARK(BM_NoLookupNative);
BENCHMARK(BM_LibraryFunction);
BENCHMARK(BM_RawMethod);
BENCHMARK(BM_HandMethod);
BENCHMARK(BM_ClassMethod);
BENCHMARK(BM_RawCFunctionJit);
BENCHMARK(BM_LibraryFunctionJit);
BENCHMARK(BM_RawMethodJit);
BENCHMARK(BM_ClassMethodJit);
BENCHMARK_MAIN();
