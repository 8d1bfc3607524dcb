// The cost of the bound on native re-entry: string.gsub with a function
// replacement, coroutine.resume of a yielding coroutine and a coroutine.wrap
// iterator, each through the menu state's counted wrapper against the VM's
// own native (taken from the wrapper's upvalue) doing the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "luahost/StandInLuaObject.h"
#include "luahost/StandInLuaRuntime.h"
#include "luahost/StandInLuaStateService.h"

namespace
{
// Rounds per timed pass, handed to the script as n. A gsub round replaces 32 characters one by
// one, so 1000 rounds make 32,000 calls of the Lua function but count as 1000 items.
constexpr int kRounds = 1000;

// debug.getupvalue returns a name and a value, and select(2, ...) keeps the value. This relies on
// the wrappers holding the VM's native as their first upvalue. Both variants of a pair go through
// the same helper and differ just in the function passed in. The resume and wrap loops keep one
// endless coroutine, so creating it is paid once per run and not per round.
const char* const kSetup = R"(
    local vm_gsub = select(2, debug.getupvalue(string.gsub, 1))
    local vm_resume = select(2, debug.getupvalue(coroutine.resume, 1))
    local vm_wrap = select(2, debug.getupvalue(coroutine.wrap, 1))
    local subject = ('abcdefgh'):rep(4)
    local function upper(c) return c end
    local function counter() local i = 0 while true do i = i + 1 coroutine.yield(i) end end
    local function gsubs(gsub, n) local s = 0 for i = 1, n do s = s + select(2, gsub(subject, '.', upper)) end return s end
    local function resumes(resume, n)
        local co, s = coroutine.create(counter), 0
        for i = 1, n do local _, v = resume(co) s = s + v end
        return s
    end
    local function wraps(wrap, n) local f, s = wrap(counter), 0 for i = 1, n do s = s + f() end return s end
    bench = {
        gsub_bounded = function(n) return gsubs(string.gsub, n) end,
        gsub_vm = function(n) return gsubs(vm_gsub, n) end,
        resume_bounded = function(n) return resumes(coroutine.resume, n) end,
        resume_vm = function(n) return resumes(vm_resume, n) end,
        wrap_bounded = function(n) return wraps(coroutine.wrap, n) end,
        wrap_vm = function(n) return wraps(vm_wrap, n) end,
    }
)";

// One menu state with the script loaded. The callback is declared after the service and is
// therefore destroyed before it; rt is a plain pointer that this struct does not delete.
struct State
{
    State()
    {
        service = std::make_unique<StandInLuaStateService>(nullptr, nullptr);
        service->SetGcStress(false);
        rt = service->CreateLuaState(LuaRealm_Menu, false);
        // The callback is tied to the runtime before InitState hands it over, so it is ready for
        // errors from setup onwards.
        callback.Attach(rt);
        rt->InitState(&callback, false);
        rt->RunCode("bench", "", kSetup, true, true, true, true);
    }

    // Calls one function of the bench table. The stack grows by the globals, the table, the
    // function and its argument; the call replaces the last two with one result, hence Pop(3) at
    // the end.
    void Run(const char* name)
    {
        rt->GlobalTable()->Push();
        rt->GetField(-1, "bench");
        rt->GetField(-1, name);
        rt->PushNumber(kRounds);
        if (!rt->ProtectedCall(1, 1, true))
        {
            // The text comes from the callback's record and not from the stack. After a failure
            // just the globals and the table are left there, hence Pop(2). "?" stands in when
            // nothing was recorded.
            std::string message = callback.errors.empty() ? "?" : callback.errors.back().message;
            rt->Pop(2);
            throw std::runtime_error(message);
        }
        benchmark::DoNotOptimize(rt->ToNumber(-1));
        rt->Pop(3);
    }

    std::unique_ptr<StandInLuaStateService> service;
    RecordingLuaCallback callback;
    ILuaRuntime* rt = nullptr;
};

// The state is built before the loop, so loading the script is not timed. Items are rounds, which
// makes the time per item that of one gsub, resume or iterator call.
void Rounds(benchmark::State& bench, const char* name)
{
    State state;
    for (auto _ : bench)
        state.Run(name);
    bench.SetItemsProcessed(bench.iterations() * kRounds);
}

// The strings here must match the keys of the bench table in kSetup. Read the figures in pairs:
// bounded minus VM is the cost of the wrapper.
void BM_GsubBounded(benchmark::State& bench) { Rounds(bench, "gsub_bounded"); }
void BM_GsubVm(benchmark::State& bench) { Rounds(bench, "gsub_vm"); }
void BM_ResumeBounded(benchmark::State& bench) { Rounds(bench, "resume_bounded"); }
void BM_ResumeVm(benchmark::State& bench) { Rounds(bench, "resume_vm"); }
void BM_WrapBounded(benchmark::State& bench) { Rounds(bench, "wrap_bounded"); }
void BM_WrapVm(benchmark::State& bench) { Rounds(bench, "wrap_vm"); }
} // namespace

BENCHMARK(BM_GsubBounded);
BENCHMARK(BM_GsubVm);
BENCHMARK(BM_ResumeBounded);
BENCHMARK(BM_ResumeVm);
BENCHMARK(BM_WrapBounded);
BENCHMARK(BM_WrapVm);
