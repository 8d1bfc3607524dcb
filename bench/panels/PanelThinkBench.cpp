// One frame of the panel system over 2,000 script panels that each have a
// Think function, against 2,000 calls of that same function made from native
// code through the runtime (push, push the panel, Call), and against a script
// loop making the 2,000 calls itself. Compare the medians of the interleaved
// repetitions (the defaults of main below).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "harness/Host.h"
#include "lua/ILuaRuntime.h"
#include "lua/ILuaObject.h"

namespace
{
constexpr int kPanels = 2000;

// The menu, with the panels under one container on the panel tree.
struct World
{
    World()
    {
        std::filesystem::copy(FOYER_SAMPLE_CONTENT, dir.Path(), std::filesystem::copy_options::recursive);
        host = std::make_unique<Harness::Host>(dir.Path());
        std::string error;
        if (!host->LoadModule(&error) || !host->Init())
            throw std::runtime_error("the module did not start: " + error);
        host->StartLua();
        std::string code =
            "thinks = 0 function BenchThink(self) thinks = thinks + 1 end "
            "container = vgui.Create('Panel', nil, 'BenchContainer') "
            "for i = 1, " + std::to_string(kPanels) + " do "
            "  local p = vgui.Create('Panel', container) p.Think = BenchThink end "
            "function BenchLoop(p) for i = 1, " + std::to_string(kPanels) + " do BenchThink(p) end end";
        if (!host->RunLua(code))
            throw std::runtime_error("the panels were not made");
        auto found = host->engine.vgui.FindByName("BenchContainer");
        host->engine.panels.SetParent(found.at(0), host->engine.vgui.RootPanel());
        // The first frame applies schemes and lays the panels out.
        host->engine.vgui.RunFrame();
        lua = host->MenuState();
        function = lua->CreateObject();
        lua->GlobalTable()->GetMember("BenchThink", function);
        loop = lua->CreateObject();
        lua->GlobalTable()->GetMember("BenchLoop", loop);
        panel = lua->CreateObject();
        lua->GlobalTable()->GetMember("container", panel);
    }

    TempDir dir;
    std::unique_ptr<Harness::Host> host;
    ILuaRuntime* lua = nullptr;
    ILuaObject* function = nullptr;
    ILuaObject* loop = nullptr;
    ILuaObject* panel = nullptr;
};

World& TheWorld()
{
    static World* s_World = new World();
    return *s_World;
}

void BM_PanelFrameThink(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
        world.host->engine.vgui.RunFrame();
    state.SetItemsProcessed(int64_t(state.iterations()) * kPanels);
}

void BM_NativeCallsOfTheSameFunction(benchmark::State& state)
{
    World& world = TheWorld();
    ILuaRuntime* lua = world.lua;
    for (auto _ : state)
    {
        for (int i = 0; i < kPanels; ++i)
        {
            world.function->Push();
            world.panel->Push();
            lua->Call(1, 0);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPanels);
}

void BM_ScriptLoopOfTheSameFunction(benchmark::State& state)
{
    World& world = TheWorld();
    ILuaRuntime* lua = world.lua;
    for (auto _ : state)
    {
        world.loop->Push();
        world.panel->Push();
        lua->Call(1, 0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPanels);
}
} // namespace

BENCHMARK(BM_PanelFrameThink)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeCallsOfTheSameFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptLoopOfTheSameFunction)->Unit(benchmark::kMicrosecond);

// Interleaved repetitions with medians unless the command line says otherwise.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=12";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given)
    {
        args.push_back(interleave.data());
        args.push_back(repetitions.data());
        args.push_back(aggregates.data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
