// Menu scripts that try to crash, hang or escape the menu state. Each case
// runs in a process of its own (one test per case): the script runs, frames
// go on, the module shuts down normally, and what the script did is refused
// or reported with a clear message. The sanitizer and GC-stress builds run
// the same cases.
#include "MenuFixture.h"

#include <ostream>

#include "standin/Tier0Control.h"

namespace
{
struct SafetyCase
{
    const char* name;
    const char* script;   // run once in the menu state; it may raise
    const char* console;  // text the console must show afterwards, or null
    const char* check;    // Lua expression that must be true after the frames, or null
};

void PrintTo(const SafetyCase& c, std::ostream* out)
{
    *out << c.name;
}

const SafetyCase kCases[] = {
    // A native function's upvalues: the VM reads them unchecked.
    {"SetupvalueOnMathRandom", "debug.setupvalue(math.random, 1, 1.5)",
     "cannot change the upvalues of a native function", "math.random() < 1"},
    {"SetupvalueOnRandomseedWithAString",
     "s = ('x'):rep(64) ok = pcall(debug.setupvalue, math.randomseed, 1, s) math.randomseed(42)", nullptr,
     "ok == false and s == ('x'):rep(64)"},
    {"SetupvalueOnRandomseedWithTheRuntimeAddress",
     "for _, v in pairs(debug.getregistry()) do\n"
     "  if type(v) == 'userdata' then address = tonumber(tostring(v):match('0x%x+')) end\n"
     "end\n"
     "ok = pcall(debug.setupvalue, math.randomseed, 1, (address or 4096) - 48)\n"
     "math.randomseed(42)",
     nullptr, "ok == false"},
    {"SetupvalueOnAGmatchIterator",
     "it = ('abcd'):gmatch('....') ok = pcall(debug.setupvalue, it, 1, { 1, 2, 3, 4 })\n"
     "ok2 = pcall(debug.setupvalue, it, 1, 1e300)",
     nullptr, "ok == false and ok2 == false and it() == 'abcd'"},
    {"SetupvalueOnAWrappedCoroutine",
     "local co = coroutine.wrap(function() coroutine.yield(1) end)\n"
     "debug.setupvalue(co, 1, 12345.678)\n"
     "co()",
     "cannot change the upvalues of a native function", nullptr},
    {"SetupvalueOnTypePairsAndIpairs",
     "for _, f in ipairs({ type, pairs, ipairs }) do\n"
     "  for i = 1, 14 do pcall(debug.setupvalue, f, i, 12.5) end\n"
     "end\n"
     "text = tostring(type(nil))\n"
     "for _ in pairs({ 1 }) do end for _ in ipairs({ 1 }) do end",
     nullptr, "text == 'nil'"},

    // A native function's stack slots, from a callback it runs.
    {"SetlocalFreesTheChunkNameOfLoad",
     "local calls = 0\n"
     "local function reader()\n"
     "  calls = calls + 1\n"
     "  if calls == 1 then debug.setlocal(2, 2, 0) collectgarbage() collectgarbage() return 'return 1' end\n"
     "end\n"
     "f, e = load(reader, ('n'):rep(4 * 1024 * 1024) .. 'x')",
     nullptr, "f == nil and e:find('cannot change the locals of a native function', 1, true) ~= nil"},
    {"SetlocalReplacesTheTableOfSort",
     "t = { 3, 1, 2 }\n"
     "ok, e = pcall(table.sort, t, function(a, b) debug.setlocal(2, 1, 5) return a < b end)",
     nullptr, "ok == false and type(t) == 'table' and e:find('native function', 1, true) ~= nil"},
    {"SetlocalFreesTheSubjectOfGsub",
     "ok, e = pcall(string.gsub, ('y'):rep(100) .. 'x', 'x', function()\n"
     "  debug.setlocal(2, 1, 0) collectgarbage() return 'z' end)",
     nullptr, "ok == false and e:find('native function', 1, true) ~= nil"},
    {"SetlocalOnAnotherThreadsNativeLevel",
     "co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co)\n"
     "ok = pcall(debug.setlocal, co, 0, 1, 5)",
     nullptr, "ok == false and coroutine.resume(co) == true"},

    // Error reports that start while another is being made or delivered.
    {"HookWithAReportingIndex",
     "hook = setmetatable({}, { __index = function(t, k) ErrorNoHalt('missing hook.' .. k) end })",
     "missing hook.Call", nullptr},
    {"GlobalsWithAReportingIndex",
     "hook = nil\n"
     "setmetatable(_G, { __index = function(t, k) ErrorNoHalt('undefined global ' .. tostring(k)) end })",
     "undefined global hook", nullptr},
    {"GlobalsWithAnIndexThatReportsForHook",
     "hook = nil\n"
     "setmetatable(_G, { __index = function(t, k) if k == 'hook' then Error('x') end end })",
     "Error during OnLuaError on menu!", nullptr},
    {"ErrorInTheTostringOfErrorsArgument",
     "local mt = {} mt.__tostring = function(t) Error(t) return 's' end\n"
     "Error(setmetatable({}, mt))",
     "Error while reporting an error on menu!", nullptr},
    {"ProtectedErrorInTheTostringOfErrorsArgument",
     "local mt = {} mt.__tostring = function(self) Error(self) return 'x' end\n"
     "ok = pcall(Error, setmetatable({}, mt))",
     "Error() tostring ERROR", "ok == true"},
    {"GlobalTostringThatReports",
     "saved = tostring\n"
     "tostring = function(v) Error(v) return 'x' end\n"
     "pcall(Error, 'a')\n"
     "tostring = saved",
     "Error while reporting an error on menu!", nullptr},
    {"ErrorNoHaltWithStackInItsOwnTostring",
     "local mt = {} mt.__tostring = function(t) ErrorNoHaltWithStack(t) return 's' end\n"
     "ErrorNoHaltWithStack(setmetatable({}, mt))",
     "ErrorNoHaltWithStack tostring ERROR", nullptr},
    {"OnLuaErrorHandlerThatReports",
     "hook.Add('OnLuaError', 'again', function(message) Error('again: ' .. message) end)\n"
     "Error('first')",
     "Error during OnLuaError on menu!", nullptr},

    // Natives that call back into scripts, nested without end.
    {"NestedCoroutineResume",
     "local function nest() coroutine.resume(coroutine.create(nest)) end\n"
     "nest()\n"
     "done = true",
     nullptr, "done == true"},
    {"GsubFromItsOwnReplacement",
     "local function rep() return (('ab'):gsub('.', rep)) end\n"
     "string.gsub('ab', '.', rep)",
     "C stack overflow", nullptr},
    {"NestedCoroutineWrap",
     "local function w() return coroutine.wrap(w)() end\n"
     "ok, e = pcall(w)",
     nullptr, "ok == false and e:find('C stack overflow', 1, true) ~= nil"},

    // The compiler's controls.
    {"FlushInsideATraceEvent",
     "jit.on()\n"
     "ok = pcall(function() jit.attach(function() jit.flush() end, 'trace') end)\n"
     "local s = 0 for i = 1, 1e5 do s = s + i % 5 end\n"
     "sum = s",
     nullptr, "ok == false and sum == 200000"},
    {"HugeMachineCodeArea",
     "jit.on()\n"
     "ok = pcall(function() jit.opt.start('sizemcode=2097152') end)\n"
     "local s = 0 for i = 1, 1e5 do s = s + i end\n"
     "sum = s",
     nullptr, "ok == false and sum == 5000050000 and debug.getregistry()._LOADED['jit.opt'] == nil"},

    // The size of an uncaught error's report.
    {"HugeUncaughtError", "error(('x'):rep(3e7))", "[MENU ERROR]", nullptr},
    {"HugeErrorInTheThinkHook", "hook.Add('Think', 'huge', function() error(('y'):rep(1e7), 0) end)",
     "[MENU ERROR] yyyy", nullptr},
};

class ScriptSafetyTest : public MenuTest, public ::testing::WithParamInterface<SafetyCase>
{
};
} // namespace

TEST_P(ScriptSafetyTest, IsRefusedOrReportedAndTheMenuGoesOn)
{
    const SafetyCase& c = GetParam();
    Start();
    ASSERT_NE(host->MenuState(), nullptr);
    host->RunLua(c.script);
    host->Frames(3);

    if (c.console)
        EXPECT_NE(ConsoleText().find(c.console), std::string::npos) << ConsoleText().substr(0, 2000);
    if (c.check)
        EXPECT_EQ(host->Eval(std::string("(") + c.check + ") == true"), "true") << c.check;
    // Reports stay small, whatever the script raised.
    for (const LuaErrorReport& report : host->services.reporter.luaErrors)
        EXPECT_LE(report.message.size(), 4095u + 200u);

    // The state still runs scripts, and the module shuts down normally.
    EXPECT_EQ(host->Eval("1 + 1"), "2");
    host->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptSafetyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SafetyCase>& info) { return std::string(info.param.name); });
