// util.TableToJSON and util.JSONToTable against lua-cjson (Debian's
// lua-cjson, loaded into a plain LuaJIT state) on the same mixed tables and
// the same documents of about 1 MB and 10 MB; util.Decompress of a FastLZ
// block against fastlz_decompress into a buffer that is already the right size.
//
// Compare medians of interleaved repetitions:
//   util_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "fastlz.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"
#include "luahost/StandInLuaStateService.h"
#include "services/EngineGlobals.h"

// Times JSON encoding, JSON decoding and FastLZ unpacking through the util library and through a
// reference for each. A JSON benchmark takes its text from DocumentText, opens a fresh Lua state,
// lets Prepare define doc, text, encode and decode there, and has Measure call one of those
// globals by name. Both setup scripts define the same names, so one path serves both libraries.
// DocumentText and FastLzBlock keep their results in static strings, so the inputs are built once
// and shared, while the Lua states are not.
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
// Builds doc: records of mixed tables (ints, doubles, strings, booleans,
// arrays and nested objects) until its JSON is about the given size.
const char* const kDocument = R"lua(
function make_doc(bytes)
    math.randomseed(11)
    local doc, size, i = {}, 0, 0
    while size < bytes do
        i = i + 1
        local r = {
            id = i, name = "item " .. i, price = math.random() * 1000, count = math.random(0, 100000),
            active = (i % 3 == 0), ratio = i / 7,
            tags = {"red", "green", "blue", "tag" .. (i % 17)},
            position = {x = math.random(-1000, 1000), y = math.random() * 10, z = -i},
            history = {i, i * 2, i * 3, i * 4.5, i * 5},
            note = (i % 5 == 0) and "a \"quoted\" line\nwith a tab\t and unicode \226\130\172" or "plain",
        }
        doc[i] = r
        size = size + 330
    end
    return doc
end
)lua";

// encode and decode look up the globals doc and text when called, not when defined, so Prepare can
// run this script before it sets either one.
const char* const kCjsonSetup = R"lua(
package.cpath = "/usr/lib/x86_64-linux-gnu/lua/5.1/?.so;" .. package.cpath
cjson = require("cjson")
cjson.encode_max_depth(3000)
cjson.decode_max_depth(5000)
function encode() return cjson.encode(doc) end
function decode() return cjson.decode(text) end
)lua";

const char* const kUtilSetup = R"lua(
function encode() return util.TableToJSON(doc) end
function decode() return util.JSONToTable(text) end
)lua";

// The menu state with every registry published, as StartLua leaves it.
struct MenuState
{
    MenuState()
    {
        // The process-wide pointers are filled in as the state comes up, so that g_pMenuLua
        // already names the runtime when InitState runs. They hold one runtime at a time, so two
        // MenuState objects must not be alive together.
        g_pEngineGlobals = &globals;
        service = std::make_unique<StandInLuaStateService>(nullptr, nullptr);
        service->SetGcStress(false);
        g_LuaRuntimeLookup = service->GetRuntimeLookup();
        rt = service->CreateLuaState(LuaRealm_Menu, false);
        g_pMenuLua = rt;
        rt->InitState(&g_LuaMenuCallback, true);
        rt->SetRealm(LuaRealm_Menu);
        PushLuaUsers(rt);
        InitLuaClasses(rt);
        // The plain lua_State lets Prepare, CallOnce and Measure treat this state and a CjsonState
        // alike.
        L = rt->GetLuaState();
    }
    ~MenuState()
    {
        ++g_LuaGeneration;
        service->CloseLuaState(rt);
        g_pMenuLua = nullptr;
    }
    EngineGlobals globals;
    std::unique_ptr<StandInLuaStateService> service;
    ILuaRuntime* rt = nullptr;
    lua_State* L = nullptr;
};

struct CjsonState
{
    CjsonState()
    {
        L = luaL_newstate();
        // The setup scripts need the standard libraries: make_doc uses math, and loading cjson
        // uses package and require.
        luaL_openlibs(L);
    }
    ~CjsonState() { lua_close(L); }
    lua_State* L;
};

bool Run(lua_State* L, const char* code)
{
    // A compile error and a runtime error each leave one message on the stack, which is popped
    // below, so the stack is level on both outcomes.
    if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Sets doc (about bytes of JSON) and text, the document cjson writes of it.
bool Prepare(lua_State* L, const char* setup, double bytes, const std::string& text)
{
    if (!Run(L, kDocument) || !Run(L, setup))
        return false;
    // make_doc counts 330 bytes per record, so 1,000,000 bytes gives 3,031 records: 3,030 reach
    // only 999,900. Its fixed random seed makes the tables repeatable.
    lua_getglobal(L, "make_doc");
    lua_pushnumber(L, bytes);
    if (lua_pcall(L, 1, 1, 0) != 0)
        return false;
    lua_setglobal(L, "doc");
    lua_pushlstring(L, text.data(), text.size());
    lua_setglobal(L, "text");
    return true;
}

// One call of the named global; the size of its string result, or -1.
double CallOnce(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    if (lua_pcall(L, 0, 1, 0) != 0)
    {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return -1;
    }
    // A table counts as success with size 0, which is what decode returns. Anything else that is
    // not a string, such as nil, gives -1 and is treated as a failed call.
    double size = lua_type(L, -1) == LUA_TSTRING ? double(lua_objlen(L, -1)) : (lua_istable(L, -1) ? 0 : -1);
    lua_pop(L, 1);
    return size;
}

// The document both sides read: cjson's text of the tables.
const std::string& DocumentText(double bytes)
{
    static std::string texts[2];
    // Two sizes are cached: 1e6 falls in slot 0 and 1e7 in slot 1. An empty slot means not built
    // yet.
    std::string& text = texts[bytes > 2e6 ? 1 : 0];
    if (text.empty())
    {
        CjsonState cjson;
        Prepare(cjson.L, kCjsonSetup, bytes, "");
        lua_getglobal(cjson.L, "encode");
        lua_pcall(cjson.L, 0, 1, 0);
        size_t length = 0;
        const char* out = lua_tolstring(cjson.L, -1, &length);
        // The characters belong to the Lua state, so they are copied before cjson closes it at the
        // end of this block.
        text.assign(out ? out : "", length);
    }
    return text;
}

void Measure(benchmark::State& bench, lua_State* L, const char* name, size_t bytes)
{
    // Collects the garbage left by building the document, so the first timed calls do not pay for
    // it.
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (auto _ : bench)
    {
        if (CallOnce(L, name) < 0)
        {
            bench.SkipWithError("the call failed");
            return;
        }
    }
    // For both JSON directions bytes is the length of cjson's text, so the rates of the two
    // libraries share one base.
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(bytes));
}

void BM_TableToJSON_Util(benchmark::State& bench)
{
    double bytes = double(bench.range(0)) * 1e6;
    const std::string& text = DocumentText(bytes);
    MenuState state;
    if (!Prepare(state.L, kUtilSetup, bytes, text))
        return bench.SkipWithError("no document");
    Measure(bench, state.L, "encode", text.size());
}

void BM_TableToJSON_Cjson(benchmark::State& bench)
{
    double bytes = double(bench.range(0)) * 1e6;
    const std::string& text = DocumentText(bytes);
    CjsonState state;
    if (!Prepare(state.L, kCjsonSetup, bytes, text))
        return bench.SkipWithError("no document");
    Measure(bench, state.L, "encode", text.size());
}

void BM_JSONToTable_Util(benchmark::State& bench)
{
    double bytes = double(bench.range(0)) * 1e6;
    const std::string& text = DocumentText(bytes);
    MenuState state;
    if (!Prepare(state.L, kUtilSetup, bytes, text))
        return bench.SkipWithError("no document");
    Measure(bench, state.L, "decode", text.size());
}

void BM_JSONToTable_Cjson(benchmark::State& bench)
{
    double bytes = double(bench.range(0)) * 1e6;
    const std::string& text = DocumentText(bytes);
    CjsonState state;
    if (!Prepare(state.L, kCjsonSetup, bytes, text))
        return bench.SkipWithError("no document");
    Measure(bench, state.L, "decode", text.size());
}

// A FastLZ block of about 4 MB of the document's text.
const std::string& FastLzBlock(std::string* raw)
{
    static std::string packed, original;
    if (packed.empty())
    {
        original = DocumentText(1e6);
        // Doubling stops at the first size of 4,000,000 or more: 1,100,000 bytes would become
        // 2,200,000 and then 4,400,000.
        while (original.size() < 4000000)
            original += original;
        // FastLZ writes through a bare pointer and cannot grow the string, so it gets worst-case
        // room first and is then cut to the length actually written.
        packed.resize(FASTLZ_BOUND(original.size()));
        packed.resize(size_t(fastlz_compress_level(2, original.data(), int(original.size()), packed.data())));
    }
    if (raw)
        *raw = original;
    return packed;
}

void BM_Decompress_FastLZ_Util(benchmark::State& bench)
{
    std::string raw;
    const std::string& block = FastLzBlock(&raw);
    MenuState state;
    lua_pushlstring(state.L, block.data(), block.size());
    lua_setglobal(state.L, "block");
    Run(state.L, "function decompress() return util.Decompress(block) end");
    // One untimed call checks the unpacked length. It also catches a decompress function that
    // failed to load, since CallOnce then returns -1.
    if (CallOnce(state.L, "decompress") != double(raw.size()))
        return bench.SkipWithError("util.Decompress did not unpack the block");
    Measure(bench, state.L, "decompress", raw.size());
}

void BM_Decompress_FastLZ_Codec(benchmark::State& bench)
{
    std::string raw;
    const std::string& block = FastLzBlock(&raw);
    // Allocated once at the full unpacked size, so the loop times the codec without any
    // allocation.
    std::string out(raw.size(), '\0');
    for (auto _ : bench)
    {
        int produced = fastlz_decompress(block.data(), int(block.size()), out.data(), int(out.size()));
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(raw.size()));
}
} // namespace

// The arguments are millions of bytes of JSON, which each benchmark multiplies by 1e6.
BENCHMARK(BM_TableToJSON_Util)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableToJSON_Cjson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONToTable_Util)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONToTable_Cjson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_FastLZ_Util)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_FastLZ_Codec)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
