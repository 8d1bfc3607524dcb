// What scripts cannot do to the runtime: change a native function's upvalues
// or stack slots, reach the compiler's controls, or nest native calls until
// the native stack runs out.
#include <string>

#include "LuaHostFixture.h"

namespace
{
// callback(f, ...): calls f through ILuaRuntime::Call (errors are reported,
// the native goes on).
int NativeCallback(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    int count = rt->GetTop();
    for (int i = 1; i <= count; ++i)
        rt->PushValue(i);
    rt->Call(count - 1, 0);
    return 0;
}

// protected(f): ILuaRuntime::ProtectedCall of f without showing errors;
// returns whether it succeeded.
int NativeProtected(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    rt->PushValue(1);
    bool ok = rt->ProtectedCall(0, 0, false);
    rt->PushBoolean(ok);
    return 1;
}

// text(f): ILuaRuntime::CallForString of f, or "(none)".
int NativeText(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    rt->PushValue(1);
    const char* text = rt->CallForString(0);
    rt->PushString(text ? text : "(none)");
    return 1;
}

// field(t, k): ILuaRuntime::GetField, which runs t's __index.
int NativeField(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    const char* key = rt->CheckString(2);
    rt->GetField(1, key);
    return 1;
}

// store(t, k, v): ILuaRuntime::SetTable, which runs t's __newindex.
int NativeStore(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    rt->PushValue(2);
    rt->PushValue(3);
    rt->SetTable(1);
    return 0;
}

class ScriptSandboxTest : public LuaHostTest
{
protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        RegisterNatives();
    }

    void RegisterNatives()
    {
        Register("callback", NativeCallback);
        Register("protected", NativeProtected);
        Register("text", NativeText);
        Register("field", NativeField);
        Register("store", NativeStore);
    }
};
} // namespace

// A native function's upvalues hold state the VM reads unchecked (a thread,
// a number, a string it writes to): none can be replaced. Lua functions keep
// working as before.
TEST_F(ScriptSandboxTest, SetupvalueRefusesNativeFunctions)
{
    Run("r = {}\n"
        "local natives = { math_random = math.random, math_randomseed = math.randomseed, type = type,\n"
        "  pairs = pairs, ipairs = ipairs, gmatch = ('abc'):gmatch('.'),\n"
        "  wrap = coroutine.wrap(function() coroutine.yield(1) end), gsub = string.gsub,\n"
        "  resume = coroutine.resume, load = load, print = print }\n"
        "for name, f in pairs(natives) do\n"
        "  for _, value in ipairs({ 1.5, {}, ('x'):rep(64), 12345.678 }) do\n"
        "    local ok, e = pcall(debug.setupvalue, f, 1, value)\n"
        "    if ok or not e:find('cannot change the upvalues of a native function', 1, true) then\n"
        "      r[#r + 1] = name .. ': ' .. tostring(e)\n"
        "    end\n"
        "  end\n"
        "end\n"
        // The natives still work on their own state.
        "math.randomseed(42)\n"
        "local x = math.random()\n"
        "if not (x >= 0 and x < 1) then r[#r + 1] = 'random ' .. x end\n"
        "if type(nil) ~= 'nil' then r[#r + 1] = 'type' end\n"
        "if natives.gmatch() ~= 'a' then r[#r + 1] = 'gmatch' end\n"
        "if natives.wrap() ~= 1 then r[#r + 1] = 'wrap' end\n"
        "for _ in pairs({ 1 }) do end for _ in ipairs({ 1 }) do end\n"
        // A Lua function's upvalue is set and its name returned; an index
        // past its upvalues sets nothing.
        "local n = 0\n"
        "local function f() return n end\n"
        "r.name = debug.setupvalue(f, 1, 5)\n"
        "r.value = f()\n"
        "r.none = debug.setupvalue(f, 2, 5)\n"
        "failures = table.concat(r, '; ')");
    EXPECT_EQ(Global("failures"), "");
    EXPECT_EQ(Global("r.name"), "n");
    EXPECT_EQ(Global("r.value"), "5");
    EXPECT_EQ(Global("r.none"), "nil");
}

// A callback run by a native (a load reader, a sort comparator, a gsub
// replacement) cannot replace the values in the native's stack slots; Lua
// frames, here and on another thread, can still be changed.
TEST_F(ScriptSandboxTest, SetlocalRefusesNativeFrames)
{
    struct Case
    {
        const char* name;
        const char* code;  // sets ok, e from a pcall
    };
    const Case cases[] = {
        {"load reader drops the chunk name",
         "local calls = 0\n"
         "local function reader()\n"
         "  calls = calls + 1\n"
         "  if calls == 1 then debug.setlocal(2, 2, 0) collectgarbage() collectgarbage() return 'return 1' end\n"
         "end\n"
         "local f, message = load(reader, ('n'):rep(1024 * 1024) .. 'x')\n"
         "ok, e = f ~= nil, message"},
        {"sort comparator replaces the table",
         "ok, e = pcall(table.sort, { 3, 1, 2 }, function(a, b) debug.setlocal(2, 1, 5) return a < b end)"},
        {"gsub replacement drops the subject",
         "ok, e = pcall(string.gsub, ('y'):rep(100) .. 'x', 'x', function()\n"
         "  debug.setlocal(2, 1, 0) collectgarbage() return 'z' end)"},
        {"the native level of another thread",
         "local co = coroutine.create(function() coroutine.yield() end)\n"
         "coroutine.resume(co)\n"
         "ok, e = pcall(debug.setlocal, co, 0, 1, 5)"},
        {"setlocal's own level", "ok, e = pcall(debug.setlocal, 0, 1, 5)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Run(c.code);
        EXPECT_EQ(Global("ok"), "false");
        EXPECT_NE(Global("e").find("cannot change the locals of a native function"), std::string::npos)
            << Global("e");
    }

    Run("local x = 1\n"
        "r1 = debug.setlocal(1, 1, 42) .. ':' .. x\n"
        "local co = coroutine.create(function() local y = 1 coroutine.yield() r2 = y end)\n"
        "coroutine.resume(co)\n"
        "r3 = debug.setlocal(co, 1, 1, 7)\n"
        "coroutine.resume(co)\n"
        "r4 = select(2, pcall(debug.setlocal, 50, 1, 1))\n"
        "r5 = tostring(debug.setlocal(1, 99, 1))");
    EXPECT_EQ(Global("r1"), "x:42");
    EXPECT_EQ(Global("r2"), "7");
    EXPECT_EQ(Global("r3"), "y");
    EXPECT_NE(Global("r4").find("level out of range"), std::string::npos) << Global("r4");
    EXPECT_EQ(Global("r5"), "nil");
}

// The compiler can be switched and asked about, not flushed, tuned or hooked;
// the loaded-library table holds the same reduced table.
TEST_F(ScriptSandboxTest, JitKeepsItsQueriesAndSwitchesOnly)
{
    Open(true);
    Run("local keys = {} for k in pairs(jit) do keys[#keys + 1] = k end table.sort(keys)\n"
        "jitKeys = table.concat(keys, ',')\n"
        "local loaded = debug.getregistry()._LOADED\n"
        "sameTable = loaded.jit == jit\n"
        "jitOpt = loaded['jit.opt']\n"
        "jit.off() jit.on()\n"
        "local s = 0 for i = 1, 1e5 do s = s + i % 5 end\n"
        "sum = s");
    EXPECT_EQ(Global("jitKeys"), "arch,off,on,os,status,version,version_num");
    EXPECT_EQ(Global("sameTable"), "true");
    EXPECT_EQ(Global("jitOpt"), "nil");
    EXPECT_EQ(Global("sum"), "200000");
    EXPECT_EQ(Global("jit.status()"), "true");
    // No interactive prompt reads the process's input.
    EXPECT_EQ(Global("debug.debug"), "nil");
}

// Native code calling back into scripts is bounded in depth by every route:
// the runtime's calls and metamethod entries, and the VM natives that nest on
// the native stack. Past the bound the entry fails with "C stack overflow";
// the count returns to zero however the entries end (the second run reaches
// the same depth).
TEST_F(ScriptSandboxTest, NativeReentryStopsWithCStackOverflow)
{
    struct Case
    {
        const char* name;
        const char* recurse;  // body of nest(); depth counts its calls
        bool raises;          // the overflow reaches the outer pcall (else the native reports it)
    };
    const Case cases[] = {
        {"ILuaRuntime::Call", "callback(nest)", false},
        {"ILuaRuntime::ProtectedCall", "if not protected(nest) then failed = (failed or 0) + 1 end", false},
        {"ILuaRuntime::CallForString", "return text(nest)", false},
        {"__index through GetField", "return field(setmetatable({}, { __index = nest }), 'k')", true},
        {"__newindex through SetTable", "store(setmetatable({}, { __newindex = nest }), 'k', 1)", true},
        {"coroutine.resume",
         "local ok, e = coroutine.resume(coroutine.create(nest)) if not ok then error(e, 0) end", true},
        {"coroutine.wrap", "return coroutine.wrap(nest)()", true},
        {"string.gsub from its replacement", "return (('ab'):gsub('.', nest))", true},
        {"print through __tostring", "print(setmetatable({}, { __tostring = nest }))", true},
        {"load reader", "local f, e = load(nest) if not f then error(e, 0) end", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int firstDepth = 0;
        for (int run = 1; run <= 2; ++run)
        {
            size_t errors = callback->errors.size();
            std::string code = std::string("depth = 0\n"
                            "function nest()\n"
                            "  depth = depth + 1\n  ") +
                c.recurse +
                "\nend\n"
                "outerOk, outerError = pcall(nest)\n"
                "after = coroutine.wrap(function() return ('ok'):gsub('o', function() return 'O' end) end)()";
            EXPECT_TRUE(rt->RunCode("test", "", code.c_str(), true, true, true, true));
            int depth = std::stoi(Global("depth"));
            EXPECT_GE(depth, 50);
            EXPECT_LE(depth, 201);
            EXPECT_EQ(Global("after"), "Ok");
            if (c.raises)
            {
                EXPECT_EQ(Global("outerOk"), "false");
                EXPECT_NE(Global("outerError").find("C stack overflow"), std::string::npos) << Global("outerError");
            }
            else if (std::string(c.name) != "ILuaRuntime::ProtectedCall")
            {
                ASSERT_GT(callback->errors.size(), errors);
                EXPECT_NE(callback->errors[errors].message.find("C stack overflow"), std::string::npos)
                    << callback->errors[errors].message;
            }
            else
            {
                EXPECT_EQ(Global("failed"), "1");
                Run("failed = nil");
            }
            if (run == 1)
                firstDepth = depth;
            else
                EXPECT_EQ(depth, firstDepth);
        }
    }
}

// The runtime's own tables sit in the registry, where scripts can reach them
// and give them metatables: the runtime reads and writes them raw, so no
// script code runs (and nothing raises) inside its bookkeeping.
TEST_F(ScriptSandboxTest, RuntimeTablesRunNoMetamethods)
{
    WriteScript("includes/modules/present.lua", "presentLoads = (presentLoads or 0) + 1");
    Run("touched = 0\n"
        "local trap = { __index = function() touched = touched + 1 error('trapped') end,\n"
        "               __newindex = function() touched = touched + 1 error('trapped') end }\n"
        "local reg = debug.getregistry()\n"
        "for k, v in pairs(reg) do\n"
        "  if type(v) == 'table' and k ~= '_LOADED' and v ~= _G then setmetatable(v, trap) end\n"
        "end");
    size_t errors = callback->errors.size();
    int top = rt->GetTop();

    EXPECT_FALSE(rt->MetatableByName("Missing", -1));
    EXPECT_TRUE(rt->MetatableByName("Fresh", 40));
    rt->Pop(1);
    EXPECT_TRUE(rt->MetatableByName("Fresh", -1));
    rt->Pop(1);
    ILuaObject* named = rt->NewTableObject();
    rt->RegisterMetaTable("Named", named);
    EXPECT_TRUE(rt->MetatableByName("Named", -1));
    rt->Pop(1);
    rt->PushColour(0x11223344u);
    EXPECT_EQ(rt->ColourAt(-1), 0x11223344u);
    rt->Pop(1);
    rt->RequireModule("present");
    rt->RequireModule("present");
    rt->RequireModule("absent");

    EXPECT_EQ(rt->GetTop(), top);
    EXPECT_EQ(Global("touched"), "0");
    EXPECT_EQ(Global("presentLoads"), "1");
    ASSERT_EQ(callback->errors.size(), errors + 1);
    EXPECT_EQ(callback->errors.back().message, "Module 'absent' not found");
}
