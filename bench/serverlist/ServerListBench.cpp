// One serverlist query over 5,000 and 50,000 servers through the stand-in
// (every server answers at once, one after the other, and reaches an empty
// script Callback with its 17 values), against the same number of calls of
// the empty Lua callback from native code through the runtime's call entry.
//
// Compare medians of interleaved repetitions:
//   serverlist_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//                    --benchmark_report_aggregates_only=true
// Goals: the 5,000-server query at most 3 times the 5,000 calls, and the
// 50,000-server query at most 11 times the 5,000-server one.
#include <benchmark/benchmark.h>

#include <memory>

#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"
#include "luahost/StandInLuaStateService.h"
#include "serverlist/ServerQueries.h"
#include "services/EngineGlobals.h"
#include "standin/SteamMatchmaking.h"
#include "standin/Tier0Control.h"

ISharedServices* g_pSharedServices = nullptr;
ILuaRuntime* g_pMenuLua = nullptr;
EngineGlobals* g_pEngineGlobals = nullptr;
uint32_t g_LuaGeneration = 0;
LuaRuntimeLookupFn g_LuaRuntimeLookup = nullptr;

CLuaClass& LuaPanelClass()
{
    static CLuaClass s_Class("Panel", LuaType_Panel);
    return s_Class;
}

namespace
{
const char* const kScript = R"lua(
calls = 0
function empty() end
query = {Type = "internet", Callback = empty, Finished = function() calls = calls + 1 end}
)lua";

struct State
{
    explicit State(int serverCount)
    {
        StandIn::SetCallLogging(false);
        StandIn::Steam::ResetMatchmaking();
        auto& servers = StandIn::Steam::ScriptedSteamMatchMakingServers();
        for (int i = 0; i < serverCount; ++i)
        {
            gameserveritem_t record = StandIn::Steam::MakeServer(0x0A000000u + uint32_t(i), uint16_t(27015 + i % 7),
                                                                 27015, "A Korvane server",
                                                                 "gm:sandbox loc:eu gmws:123456 ver:2024", "Sandbox",
                                                                 "gm_construct");
            record.m_steamID = CSteamID((1ull << 56) | (3ull << 52) | (1ull << 32) | uint64_t(i + 1));
            servers.servers.push_back(record);
        }
        service = std::make_unique<StandInLuaStateService>(nullptr, nullptr);
        service->SetGcStress(false);
        g_LuaRuntimeLookup = service->GetRuntimeLookup();
        rt = service->CreateLuaState(LuaRealm_Menu, false);
        g_pMenuLua = rt;
        rt->InitState(&g_LuaMenuCallback, true);
        rt->SetRealm(LuaRealm_Menu);
        rt->RunCode("bench", "", kScript, true, true, true, true);
        rt->PushSpecial(0);
        rt->GetField(-1, "query");
        queryRef = rt->RegistryRef();
        rt->GetField(-1, "empty");
        emptyRef = rt->RegistryRef();
        rt->Pop();
    }

    ~State()
    {
        rt->RegistryUnref(queryRef);
        rt->RegistryUnref(emptyRef);
        ++g_LuaGeneration;
        service->CloseLuaState(rt);
        g_pMenuLua = nullptr;
        StandIn::Steam::ResetMatchmaking();
    }

    // One query: started from its table, every server answers, the refresh ends.
    void Query()
    {
        auto& servers = StandIn::Steam::ScriptedSteamMatchMakingServers();
        rt->PushRegistryRef(queryRef);
        CServerQuery::Start(rt, rt->GetTop());
        rt->Pop();
        HServerListRequest request = servers.LastRequest();
        const int count = int(servers.servers.size());
        for (int i = 0; i < count; ++i)
            servers.Respond(request, i);
        servers.RefreshComplete(request);
        rt->Cycle();
    }

    double Finished()
    {
        rt->PushSpecial(0);
        rt->GetField(-1, "calls");
        const double value = rt->ToNumber(-1);
        rt->Pop(2);
        return value;
    }

    std::unique_ptr<StandInLuaStateService> service;
    ILuaRuntime* rt = nullptr;
    int queryRef = -1;
    int emptyRef = -1;
};

void BM_QueryServers(benchmark::State& bench)
{
    State state(int(bench.range(0)));
    for (auto _ : bench)
        state.Query();
    if (state.Finished() != double(bench.iterations()) ||
        StandIn::Steam::ScriptedSteamMatchMakingServers().OpenRequestCount() != 0 ||
        !StandIn::Steam::ScriptedSteamMatchMakingServers().violations.empty())
        bench.SkipWithError("the queries did not each end once");
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}
BENCHMARK(BM_QueryServers)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The reference: the empty callback called as often, with no arguments.
void BM_EmptyCallbacks(benchmark::State& bench)
{
    State state(0);
    const int count = int(bench.range(0));
    for (auto _ : bench)
    {
        for (int i = 0; i < count; ++i)
        {
            state.rt->PushRegistryRef(state.emptyRef);
            state.rt->Call(0, 0);
        }
        state.rt->Cycle();
    }
    bench.SetItemsProcessed(bench.iterations() * count);
}
BENCHMARK(BM_EmptyCallbacks)->Arg(5000)->Unit(benchmark::kMillisecond);

// Where the time goes: the empty callback called as often with the 17 values
// of one server each time (no Steam, no parsing, no deduplication).
void BM_EmptyCallbacksWithSeventeenValues(benchmark::State& bench)
{
    State state(0);
    const ServerEntry entry = MakeServerEntry(StandIn::Steam::MakeServer(
        0x0A000001, 27015, 27015, "A Korvane server", "gm:sandbox loc:eu gmws:123456 ver:2024", "Sandbox", "gm_construct"));
    const int count = int(bench.range(0));
    for (auto _ : bench)
    {
        for (int i = 0; i < count; ++i)
        {
            state.rt->PushRegistryRef(state.emptyRef);
            PushServerEntry(state.rt, entry);
            state.rt->Call(17, 1);
            state.rt->Pop();
        }
        state.rt->Cycle();
    }
    bench.SetItemsProcessed(bench.iterations() * count);
}
BENCHMARK(BM_EmptyCallbacksWithSeventeenValues)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
