// A 64 MiB file written and read in 64 KiB blocks: by a menu script through
// File:Write and File:Read (the loaded module over the stand-in engine file
// system), and by C++ through fwrite and fread. Repetitions of the four are
// interleaved; compare the medians of each pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness/Host.h"
#include "standin/Tier0Control.h"

namespace
{
// The script in Menu writes this size out as 65536, both for its block and for its reads. Change
// them together, or the script and C++ sides no longer do the same work.
constexpr size_t kBlock = 64 * 1024;
// 1024 blocks of 65,536 bytes make 67,108,864 bytes per pass.
constexpr int kBlocks = 1024;  // 64 MiB

// The running menu that the four benchmarks share, in a temporary directory of its own. A failed
// step in its setup aborts the program, since no figure would mean anything without it.
struct Menu
{
    Menu()
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/foyer-file-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        // The host runs on a copy, so files written under data do not end up in the source
        // content.
        std::filesystem::copy(FILE_BENCH_CONTENT, dir, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(dir + "/data");
        // Echo and call logging are switched off before the host starts, so their output does not
        // add to the measured times.
        StandIn::SetConsoleEcho(false);
        StandIn::SetCallLogging(false);
        Harness::Host::SetCommandLine({"-withjit"});
        host = std::make_unique<Harness::Host>(dir);
        std::string error;
        // Init is reached only if the module loaded, since || stops at the first failure.
        if (!host->LoadModule(&error) || !host->Init())
            std::abort();
        host->StartLua();
        // Defines globals that stay in the Lua state, so a timed pass runs just a short call by
        // name. The block is 16 characters repeated 4096 times, which is 65,536 bytes.
        if (!host->RunLua(R"(
            block = string.rep("0123456789abcdef", 65536 / 16)
            function writeAll(n)
                local f = file.Open("bench.dat", "wb", "DATA")
                for i = 1, n do f:Write(block) end
                f:Close()
            end
            function readAll(n)
                local f = file.Open("bench.dat", "rb", "DATA")
                local got = 0
                for i = 1, n do got = got + #f:Read(65536) end
                f:Close()
                return got
            end
        )"))
            std::abort();
        // The path by which C++ opens the file that the scripts call bench.dat; BM_CppRead relies
        // on both names meaning one file.
        path = dir + "/data/bench.dat";
    }
    // The host is shut down and destroyed before its directory is removed, so it is not left
    // running on deleted files.
    ~Menu()
    {
        host->Shutdown();
        host.reset();
        std::filesystem::remove_all(dir);
    }

    std::string dir;
    std::string path;
    std::unique_ptr<Harness::Host> host;
};

// Built by whichever benchmark runs first and kept until the program exits, so the startup cost
// stays outside the timed loops.
Menu& TheMenu()
{
    static Menu menu;
    return menu;
}

void BM_ScriptWrite(benchmark::State& state)
{
    Menu& menu = TheMenu();
    for (auto _ : state)
        if (!menu.host->RunLua("writeAll(" + std::to_string(kBlocks) + ")"))
            state.SkipWithError("script failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * int64_t(kBlock));
}

void BM_CppWrite(benchmark::State& state)
{
    Menu& menu = TheMenu();
    // The same 65,536 bytes as the script's block, put together before timing starts.
    std::string block;
    for (size_t i = 0; i < kBlock / 16; ++i)
        block += "0123456789abcdef";
    for (auto _ : state)
    {
        // Mode "wb" empties the file, so each pass writes it from the start. Opening and closing
        // are timed here, as they are inside writeAll.
        FILE* f = fopen(menu.path.c_str(), "wb");
        for (int i = 0; i < kBlocks; ++i)
            fwrite(block.data(), 1, kBlock, f);
        fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * int64_t(kBlock));
}

void BM_ScriptRead(benchmark::State& state)
{
    Menu& menu = TheMenu();
    // Writes the file first, untimed, because the benchmarks can run in any order and the file may
    // not exist yet.
    menu.host->RunLua("writeAll(" + std::to_string(kBlocks) + ")");
    for (auto _ : state)
    {
        std::string got;
        menu.host->Eval("readAll(" + std::to_string(kBlocks) + ")", &got);
        // Eval hands the script's total back as text, so it is compared with "67108864"; a lower
        // total marks the run as failed.
        if (got != std::to_string(kBlocks * kBlock))
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * int64_t(kBlock));
}

void BM_CppRead(benchmark::State& state)
{
    Menu& menu = TheMenu();
    menu.host->RunLua("writeAll(" + std::to_string(kBlocks) + ")");
    std::vector<char> buffer(kBlock);
    for (auto _ : state)
    {
        FILE* f = fopen(menu.path.c_str(), "rb");
        size_t got = 0;
        // Adds up what fread returned, so a block that comes up short shows in the total checked
        // below.
        for (int i = 0; i < kBlocks; ++i)
            got += fread(buffer.data(), 1, kBlock, f);
        fclose(f);
        benchmark::DoNotOptimize(got);
        if (got != kBlocks * kBlock)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlocks * int64_t(kBlock));
}
} // namespace

BENCHMARK(BM_ScriptWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CppWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CppRead)->Unit(benchmark::kMillisecond);

// Interleaved repetitions with medians unless the command line says otherwise.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    // These strings are named locals because args keeps pointers into them, which must stay valid
    // while the library reads the arguments.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=12";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    bool given = false;
    // rfind with position 0 can match only at the start, so this tests for a prefix:
    // "--benchmark_repetitions=3" counts as given.
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    // The three defaults go in together or not at all. A caller who sets the repetitions must also
    // ask for interleaving and aggregates if they are wanted.
    if (!given)
    {
        args.push_back(interleave.data());
        args.push_back(repetitions.data());
        args.push_back(aggregates.data());
    }
    int count = int(args.size());
    // Initialize takes out the flags it recognises and lowers the count to match, so it needs the
    // address of a variable.
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
