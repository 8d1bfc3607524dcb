// A docked tree of 2,000 and of 20,000 script panels (groups docked TOP in one
// container, 19 children docked LEFT in each, every panel with a script
// Paint): one full layout pass (every panel laid out at once, top down) and
// one paint traversal of the tree, against the same number of calls of the
// Paint function made from native code. Compare the medians of the
// interleaved repetitions (the defaults of main below): the larger tree at
// most 11 times the smaller, and a panel's paint at most 3 script calls.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "harness/Host.h"
#include "lua/ILuaObject.h"
#include "lua/ILuaRuntime.h"
#include "vgui_controls/Panel.h"

namespace
{
// Both trees in one menu, each under a container of its own on the root.
struct Tree
{
    vgui::VPANEL container = 0;
    std::vector<vgui::Panel*> panels;
};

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
        // A screen tall enough that no panel of either tree is clipped away.
        host->engine.surface.screenTall = 8 * 1000;
        std::string code =
            "paints = 0 function BenchPaint(self, w, h) paints = paints + 1 end "
            "function BenchTree(name, groups) "
            "  local container = vgui.Create('Panel', nil, name) container:SetSize(1280, 8 * groups) "
            "  container.Paint = BenchPaint "
            "  for g = 1, groups do "
            "    local group = vgui.Create('Panel', container) group:Dock(4) group:SetSize(1280, 8) group.Paint = BenchPaint "
            "    for i = 1, 19 do local p = vgui.Create('Panel', group) p:Dock(2) p:SetSize(3, 8) p.Paint = BenchPaint end "
            "  end "
            "  return container "
            "end "
            "small = BenchTree('Bench2000', 100) large = BenchTree('Bench20000', 1000)";
        if (!host->RunLua(code))
            throw std::runtime_error("the panels were not made");
        for (auto [tree, name] : {std::pair{&small, "Bench2000"}, std::pair{&large, "Bench20000"}})
        {
            tree->container = host->engine.vgui.FindByName(name).at(0);
            host->engine.panels.SetParent(tree->container, host->engine.vgui.RootPanel());
        }
        host->engine.surface.recording = false;
        // The first frames apply schemes and dock everything.
        host->Frames(3);
        for (Tree* tree : {&small, &large})
            for (vgui::HPanel handle : host->engine.vgui.SnapshotTree(host->engine.vgui.Node(tree->container)))
                if (vgui::Panel* panel =
                        host->engine.panels.GetPanel(host->engine.vgui.HandleToPanel(handle), "FOYER"))
                    tree->panels.push_back(panel);
        lua = host->MenuState();
        function = lua->CreateObject();
        lua->GlobalTable()->GetMember("BenchPaint", function);
        value = lua->CreateObject();
        lua->GlobalTable()->GetMember("small", value);
    }

    Tree& Of(int panels) { return panels == 2000 ? small : large; }

    TempDir dir;
    std::unique_ptr<Harness::Host> host;
    Tree small, large;
    ILuaRuntime* lua = nullptr;
    ILuaObject* function = nullptr;
    ILuaObject* value = nullptr;
};

World& TheWorld()
{
    static World* s_World = new World();
    return *s_World;
}

void BM_LayoutPass(benchmark::State& state)
{
    Tree& tree = TheWorld().Of(int(state.range(0)));
    for (auto _ : state)
        for (vgui::Panel* panel : tree.panels)
            panel->InvalidateLayout(true, false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tree.panels.size()));
}

void BM_PaintTraversal(benchmark::State& state)
{
    World& world = TheWorld();
    Tree& tree = world.Of(int(state.range(0)));
    for (auto _ : state)
        world.host->engine.surface.PaintPanelTree(tree.container, false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tree.panels.size()));
}

void BM_NativeCallsOfPaint(benchmark::State& state)
{
    World& world = TheWorld();
    ILuaRuntime* lua = world.lua;
    const size_t count = world.Of(int(state.range(0))).panels.size();
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            world.function->Push();
            world.value->Push();
            lua->PushNumber(3);
            lua->PushNumber(8);
            lua->Call(3, 0);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
} // namespace

BENCHMARK(BM_LayoutPass)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTraversal)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeCallsOfPaint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Interleaved repetitions with medians unless the command line says otherwise.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=9";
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
