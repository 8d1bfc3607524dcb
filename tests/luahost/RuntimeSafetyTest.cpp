// Unwinding, errors outside any protected call, threads, reference
// accounting, userdata blocks, the library set and stack limits.
#include <cstring>

#include "LuaHostFixture.h"
#include "lua/LuaInternedStrings.h"

namespace
{
int g_destructorsRun = 0;

struct CountsDestruction
{
    ~CountsDestruction() { ++g_destructorsRun; }
};

int NativeRaisesWithLocal(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    CountsDestruction guard;
    std::string held(100, 'x');  // a heap resource released by the unwind
    rt->TypeError("Panel", 1);
    return 0;
}

// An engine-style table read from inside a native function.
int NativeReadsField(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    CountsDestruction guard;
    rt->PushValue(1);
    rt->PushString("anything");
    rt->GetTable(-2);
    rt->PushString("not reached");
    return 1;
}

lua_State* g_boundInNative = nullptr;

int NativeRemembersThread(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    g_boundInNative = L;
    rt->PushNumber(1);
    return 1;
}

std::string g_deepOutcome;

// Pushes many values, then nests tables one inside the next.
int NativeDeep(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    int pushes = static_cast<int>(rt->CheckNumber(1));
    int depth = static_cast<int>(rt->CheckNumber(2));
    int base = rt->GetTop();
    for (int i = 0; i < pushes; ++i)
        rt->PushNumber(i);
    bool pushedAll = rt->GetTop() == base + pushes && rt->ToNumber(-1) == pushes - 1 && rt->ToNumber(base + 1) == 0;
    rt->Pop(pushes);
    rt->CreateTable(0, 1);
    for (int i = 0; i < depth; ++i)
    {
        rt->CreateTable(0, 1);
        rt->PushString("child");
        rt->PushValue(-2);
        rt->SetTable(-4);  // parent.child = new table; the new table stays on the stack
    }
    bool nestedAll = rt->GetTop() == base + depth + 1;
    g_deepOutcome = std::string(pushedAll ? "pushed" : "short") + "," + (nestedAll ? "nested" : "short");
    rt->Pop(depth);
    return 1;
}
} // namespace

// A raise unwinds the native function's C++ frame: destructors run and the
// script's pcall sees the message.
TEST_F(LuaHostTest, RaiseUnwindsThroughNativeFrames)
{
    g_destructorsRun = 0;
    Register("native", NativeRaisesWithLocal);
    Run("ok, message = pcall(native, 12)");
    EXPECT_EQ(g_destructorsRun, 1);
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_EQ(Global("message"), "bad argument #1 to '?' (Panel expected, got number)");
    EXPECT_TRUE(callback->errors.empty());
    EXPECT_EQ(rt->GetTop(), 0);
}

// Errors raised by metamethods and finalisers during engine-side operations
// are reported and yield nil; inside a script call they reach its pcall.
TEST_F(LuaHostTest, ErrorsOutsideProtectedCallsAreReportedNotFatal)
{
    Run("trap = setmetatable({}, {__index = function(t, k) error('no member ' .. k) end,"
        "                         __newindex = function() error('read only') end})");

    rt->GlobalTable()->Push();
    rt->GetField(-1, "trap");
    rt->PushString("Paint");
    rt->GetTable(-2);
    EXPECT_EQ(rt->GetTop(), 3);
    EXPECT_EQ(rt->TypeAt(-1), LuaType_Nil);
    ASSERT_EQ(callback->errors.size(), 1u);
    EXPECT_NE(callback->errors[0].message.find("no member Paint"), std::string::npos);
    EXPECT_EQ(callback->errors[0].realm, "menu");
    rt->Pop();

    rt->GetField(-1, "x");
    EXPECT_EQ(rt->TypeAt(-1), LuaType_Nil);
    rt->Pop();
    rt->PushString("k");
    rt->PushNumber(1);
    rt->SetTable(-3);
    EXPECT_EQ(rt->GetTop(), 2);
    EXPECT_EQ(callback->errors.size(), 3u);
    EXPECT_NE(callback->errors[2].message.find("read only"), std::string::npos);
    rt->Pop(2);

    // The same read from a native function inside a script call raises into
    // the script's pcall, unwinding the native frame.
    g_destructorsRun = 0;
    Register("readField", NativeReadsField);
    Run("ok, e = pcall(readField, trap)");
    EXPECT_EQ(g_destructorsRun, 1);
    EXPECT_NE(Global("e").find("no member anything"), std::string::npos);
    EXPECT_EQ(callback->errors.size(), 3u);

    // A finaliser that raises during an engine-side collection.
    void* block = rt->NewUserdata(sizeof(TypedUserData));
    ASSERT_NE(block, nullptr);
    Run("finaliserMeta = {__gc = function() error('finaliser failed') end}");
    rt->GlobalTable()->Push();
    rt->GetField(-1, "finaliserMeta");
    rt->Remove(-2);
    rt->SetMetaTable(-2);
    rt->Pop();
    for (int i = 0; i < 3; ++i)
        rt->Cycle();
    rt->SetGcStress(true);
    rt->PushString("collect");
    rt->SetGcStress(false);
    rt->Pop();
    bool finaliserReported = false;
    for (const LuaErrorReport& report : callback->errors)
        finaliserReported |= report.message.find("finaliser failed") != std::string::npos;
    EXPECT_TRUE(finaliserReported);
    EXPECT_EQ(rt->GetTop(), 0);
    Run("alive = 'yes'");
    EXPECT_EQ(Global("alive"), "yes");
}

// A native function called from a coroutine binds that coroutine; once the
// script has yielded and returned, engine-side pushes land on the main thread.
TEST_F(LuaHostTest, EnginePushAfterCoroutineYieldLandsOnMainThread)
{
    Register("remember", NativeRemembersThread);
    g_boundInNative = nullptr;
    Run("co = coroutine.create(function() local v = remember() coroutine.yield(v) return 'done' end)\n"
        "okResume, first = coroutine.resume(co)");
    ASSERT_NE(g_boundInNative, nullptr);
    EXPECT_NE(g_boundInNative, rt->GetLuaState());
    EXPECT_EQ(Global("first"), "1");
    EXPECT_EQ(rt->BoundState(), rt->GetLuaState());
    EXPECT_EQ(rt->GetTop(), 0);
    rt->PushNumber(77);
    EXPECT_EQ(rt->GetTop(), 1);
    EXPECT_EQ(rt->ToNumber(-1), 77);
    rt->Pop();
    Run("okAgain, last = coroutine.resume(co) status = coroutine.status(co)");
    EXPECT_EQ(Global("last"), "done");
    EXPECT_EQ(Global("status"), "dead");

    // The bound thread is also restored after Call and ProtectedCall, and Cycle rebinds the main thread.
    Run("co2 = coroutine.wrap(function() remember() coroutine.yield() end)");
    rt->GlobalTable()->Push();
    rt->GetField(-1, "co2");
    rt->Remove(-2);
    rt->Call(0, 0);
    EXPECT_EQ(rt->BoundState(), rt->GetLuaState());
    rt->BindState(g_boundInNative);
    rt->Cycle();
    EXPECT_EQ(rt->BoundState(), rt->GetLuaState());
}

// Handles given back and temporaries freed leave the ledger where it was;
// releasing an unknown reference stops the process with a message.
TEST_F(LuaHostTest, ReferenceLedgerReturnsToBaseline)
{
    const size_t baseline = rt->LiveReferenceCount();
    EXPECT_EQ(baseline, 1u);  // the global table's handle
    Run("t = {1, 2, 3}");
    ILuaObject* global = rt->GlobalTable();
    for (int round = 0; round < 3; ++round)
    {
        ILuaObject* t = rt->NewObject();
        global->GetMember("t", t);
        rt->PushNumber(1);
        ILuaObject* at = rt->ObjectAt(-1);
        rt->Pop();
        ILuaObject* table = rt->NewTableObject();
        table->SetMemberObject("copy", t);
        ILuaObject* own = rt->CreateObject();
        own->AssignFrom(table);
        EXPECT_GT(rt->LiveReferenceCount(), baseline);
        rt->DestroyObject(own);
        (void)at;
        rt->Cycle();
        EXPECT_EQ(rt->LiveReferenceCount(), baseline);
    }
    EXPECT_EQ(callback->liveObjects, 1);

    // A whole open/close cycle frees every handle the runtime made.
    RecordingLuaCallback* first = callback.get();
    int ref = 0;
    rt->PushString("leak check");
    ref = rt->RegistryRef();
    rt->RegistryUnref(ref);
    EXPECT_DEATH(rt->RegistryUnref(ref), "reference .* is not live");
    EXPECT_DEATH(rt->PushRegistryRef(ref), "is not live");
    m_service->CloseLuaState(rt);
    EXPECT_EQ(first->liveObjects, 0);
    EXPECT_EQ(rt->LiveReferenceCount(), 0u);
    EXPECT_EQ(rt->GlobalTable(), nullptr);
    EXPECT_EQ(m_service->GetLuaState(LuaRealm_Menu), nullptr);
    StandInLuaRuntime* closed = rt;
    rt = nullptr;
    Open();
    EXPECT_NE(rt, closed);  // a closed runtime's address is never reused
    EXPECT_EQ(rt->LiveReferenceCount(), baseline);
}

// The class of a userdata comes from its metatable; a block smaller than the
// TypedUserData header reads as null however it is typed.
TEST_F(LuaHostTest, ZeroSizeUserdataWithClassMetatableReadsAsNull)
{
    ASSERT_TRUE(rt->MetatableByName("Panel", LuaType_Panel));
    rt->Pop();
    rt->NewUserdata(0);
    ASSERT_TRUE(rt->PushTypeMetatable(LuaType_Panel));
    rt->SetMetaTable(-2);
    EXPECT_EQ(rt->TypeAt(-1), LuaType_Panel);
    EXPECT_EQ(rt->ToUserdata(-1), nullptr);
    rt->SetTypedUserdataPointer(-1, this);  // ignored: no room for a header
    EXPECT_EQ(rt->ToUserdata(-1), nullptr);
    ILuaObject* object = rt->ObjectAt(-1);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsUserData());
    EXPECT_EQ(object->GetUserData(), nullptr);
    rt->Pop();

    // A script cannot make a small block pass for a class value either.
    rt->NewUserdata(sizeof(TypedUserData) - 1);
    rt->GlobalTable()->SetMember("small");
    ASSERT_TRUE(rt->MetatableByName("Panel", -1));
    rt->GlobalTable()->SetMember("PanelMeta");
    Run("debug.setmetatable(small, PanelMeta)");
    rt->GlobalTable()->Push();
    rt->GetField(-1, "small");
    EXPECT_EQ(rt->TypeAt(-1), LuaType_Panel);
    EXPECT_EQ(rt->ToUserdata(-1), nullptr);
}

// No way to files, processes, native code or bytecode.
TEST_F(LuaHostTest, UnsafeLibrariesAreUnavailable)
{
    Run("r = {}\n"
        "r.io = type(io)  r.package = type(package)  r.require = type(require)  r.ffi = type(ffi)\n"
        "r.dofile = type(dofile)  r.loadfile = type(loadfile)  r.newproxy = type(newproxy)\n"
        "r.execute = type(os.execute)  r.getenv = type(os.getenv)  r.time = type(os.time)\n"
        "r.clock = type(os.clock)  r.date = type(os.date)  r.jit = type(jit)  r.bit = type(bit)\n"
        "r.debug = type(debug)  r.coroutine = type(coroutine)\n"
        "local reg = debug.getregistry()\n"
        "r.loadedOs = type(reg._LOADED and reg._LOADED.os and reg._LOADED.os.execute)\n"
        "r.preload = type(reg._PRELOAD)\n"
        "local f, e = loadstring(string.dump(function() return 1 end))\n"
        "r.bytecode = type(f)  r.bytecodeError = e\n"
        "local dumped = string.dump(function() return 1 end)\n"
        "local g = load(function() local d = dumped dumped = nil return d end)\n"
        "r.readerBytecode = type(g)\n"
        "r.text = loadstring('return 40 + 2')()\n"
        "local loaders = 0\n"
        "for _, v in pairs(debug.getregistry()) do\n"
        "  if type(v) == 'function' then\n"
        "    local ok, f = pcall(v, string.dump(function() return 1 end), 'dumped', 'b')\n"
        "    if ok and type(f) == 'function' then loaders = loaders + 1 end\n"
        "  end\n"
        "end\n"
        "r.registryBytecode = loaders > 0 and loaders or nil\n"
        "r.loadUpvalue = debug.getupvalue(load, 1)\n"
        "local pieces = {'return ', 'x', ' * 2'}\n"
        "r.readerText = load(function() return table.remove(pieces, 1) end, 'pieces', 't', {x = 21})()\n"
        "local _, readerError = load(function() return {} end)\n"
        "r.readerError = readerError\n"
        "r.syntax = select(2, loadstring('return +', 'broken'))\n"
        "r.requireFfi = pcall(function() return require('ffi') end)\n"
        "local keys = {} for k in pairs(os) do keys[#keys + 1] = k end table.sort(keys)\n"
        "r.osKeys = table.concat(keys, ',')\n"
        "for k, v in pairs(r) do _G['lib_' .. k] = tostring(v) end");
    for (const char* absent : {"io", "package", "require", "ffi", "dofile", "loadfile", "newproxy", "execute",
                               "getenv", "loadedOs", "preload", "bytecode", "readerBytecode", "registryBytecode",
                               "loadUpvalue"})
        EXPECT_EQ(Global((std::string("lib_") + absent).c_str()), "nil") << absent;
    for (const char* present : {"time", "clock", "date", "jit", "bit", "debug", "coroutine"})
        EXPECT_NE(Global((std::string("lib_") + present).c_str()), "nil") << present;
    EXPECT_NE(Global("lib_bytecodeError").find("mode"), std::string::npos) << Global("lib_bytecodeError");
    EXPECT_EQ(Global("lib_text"), "42");
    EXPECT_EQ(Global("lib_readerText"), "42");
    EXPECT_NE(Global("lib_readerError").find("reader function must return a string"), std::string::npos);
    EXPECT_EQ(Global("lib_syntax"), "[string \"broken\"]:1: unexpected symbol near '+'");
    EXPECT_EQ(Global("lib_requireFfi"), "false");
    EXPECT_EQ(Global("lib_osKeys"), "clock,date,time");

    // The runtime's own module loader finds only script files.
    size_t errors = callback->errors.size();
    rt->RequireModule("ffi");
    ASSERT_EQ(callback->errors.size(), errors + 1);
    EXPECT_EQ(callback->errors.back().message, "Module 'ffi' not found");
    rt->RequireModule("../secret");
    EXPECT_EQ(callback->errors.size(), errors + 2);
    WriteScript("includes/modules/counter.lua", "loads = (loads or 0) + 1");
    rt->RequireModule("counter");
    rt->RequireModule("counter");
    EXPECT_EQ(Global("loads"), "1");
    EXPECT_EQ(rt->GetTop(), 0);
}

// The JIT runs only when the state was opened with it.
TEST_F(LuaHostTest, JitOnlyWhenAsked)
{
    Run("jitOn = tostring(jit.status())");
    EXPECT_EQ(Global("jitOn"), "false");
    Open(true);
    Run("jitOn = tostring(jit.status())");
    EXPECT_EQ(Global("jitOn"), "true");
}

// The stack of a native call grows as it is pushed: 12,000 values and a table
// nested 5,000 deep need no stack checks. Past LuaJIT's slot limit a push
// raises a clean "stack overflow" (engine-side: reported, not fatal).
TEST_F(LuaHostTest, DeepStackGrowsWithoutChecks)
{
    Register("deep", NativeDeep);
    Run("deepOk, deepError = pcall(deep, 12000, 5000)");
    EXPECT_EQ(g_deepOutcome, "pushed,nested");
    Run("overOk, overError = pcall(deep, 70000, 0)");
    EXPECT_NE(Global("overError").find("stack overflow"), std::string::npos) << Global("overError");

    size_t errors = callback->errors.size();
    for (int i = 0; i < 70000 && callback->errors.size() == errors; ++i)
        rt->PushNumber(i);
    ASSERT_EQ(callback->errors.size(), errors + 1);
    EXPECT_NE(callback->errors.back().message.find("stack overflow"), std::string::npos);
    rt->Pop(rt->GetTop());
    Run("after = 'alive'");
    EXPECT_EQ(Global("after"), "alive");
}

// Under GC stress every push and call runs a full collection; text read from
// a value held on the stack stays valid.
TEST_F(LuaHostTest, GcStressKeepsHeldValuesAlive)
{
    rt->SetGcStress(true);
    Register("join", [](lua_State* L) -> int {
        ILuaRuntime* rt = Bind(L);
        const char* a = rt->CheckString(1);
        const char* b = rt->CheckString(2);
        rt->NewTable();
        rt->PushString(std::string(a).append(b).c_str());
        return 1;
    });
    Run("local parts = {} for i = 1, 20 do parts[i] = join('x' .. i, i * 2) end joined = table.concat(parts)");
    EXPECT_EQ(Global("joined").substr(0, 8), "x12x24x3");
    ILuaObject* global = rt->GlobalTable();
    rt->PushNumber(12.5);
    const char* text = rt->ToString(-1);
    rt->PushString("churn");
    EXPECT_STREQ(text, "12.5");
    rt->Pop(2);
    EXPECT_EQ(global->GetMemberString("joined", "")[0], 'x');
}

// Every native call finds the runtime of its own state, from main threads
// and coroutines of two open states alike, and after states close and open.
TEST_F(LuaHostTest, RuntimeLookupFindsEachStateFromEveryThread)
{
    static std::vector<ILuaRuntime*> seen;
    LuaNativeFunction whoAmI = [](lua_State* L) -> int {
        seen.push_back(Bind(L));
        return 0;
    };
    RecordingLuaCallback clientCallback;
    auto* client = static_cast<StandInLuaRuntime*>(m_service->CreateLuaState(LuaRealm_Client, false));
    clientCallback.Attach(client);
    ASSERT_TRUE(client->InitState(&clientCallback, false));
    for (ILuaRuntime* state : {static_cast<ILuaRuntime*>(rt), static_cast<ILuaRuntime*>(client)})
    {
        state->PushCFunction(whoAmI);
        state->GlobalTable()->SetMember("who");
        ASSERT_TRUE(state->RunCode("def", "", "co = coroutine.wrap(function() while true do who() coroutine.yield() end end)",
                                   true, true, true, true));
    }
    seen.clear();
    const char* code = "who() co() who() co()";
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(rt->RunCode("m", "", code, true, true, true, true));
        ASSERT_TRUE(client->RunCode("c", "", code, true, true, true, true));
    }
    ASSERT_EQ(seen.size(), 24u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], (i / 4) % 2 == 0 ? static_cast<ILuaRuntime*>(rt) : client) << i;
    EXPECT_EQ(m_service->GetLuaState(LuaRealm_Client), client);

    m_service->CloseLuaState(client);
    EXPECT_EQ(m_service->GetLuaState(LuaRealm_Client), nullptr);
    Open();
    seen.clear();
    Register("who", whoAmI);
    Run("who() coroutine.wrap(function() who() end)()");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], rt);
    EXPECT_EQ(seen[1], rt);
}

namespace
{
struct HostFatal
{
    int code;
};
} // namespace

// A C++ exception thrown by native code inside an engine-side table read
// passes through the runtime untouched (it is not taken for a script error).
TEST_F(LuaHostTest, CppExceptionsPassThroughGuardedOperations)
{
    Register("fatal", [](lua_State* L) -> int {
        Bind(L);
        throw HostFatal{7};
    });
    Run("throwing = setmetatable({}, {__index = function() fatal() end})");
    rt->GlobalTable()->Push();
    rt->GetField(-1, "throwing");
    rt->PushString("k");
    int caught = 0;
    try
    {
        rt->GetTable(-2);
    }
    catch (const HostFatal& fatal)
    {
        caught = fatal.code;
    }
    EXPECT_EQ(caught, 7);
    EXPECT_TRUE(callback->errors.empty());
    rt->Pop(rt->GetTop());
    Run("after = 'alive'");
    EXPECT_EQ(Global("after"), "alive");
}

namespace
{
// A callback whose error report itself works on the state engine-side, as the
// module's does when it runs the script error hook.
class ReentrantCallback : public RecordingLuaCallback
{
public:
    void LuaError(const LuaErrorReport* report) override
    {
        RecordingLuaCallback::LuaError(report);
        if (!runtime || reentered)
            return;
        reentered = true;
        int top = runtime->GetTop();
        runtime->GlobalTable()->Push();
        runtime->GetField(-1, "trap");
        runtime->PushString("FromReport");
        runtime->GetTable(-2);  // raises inside __index: caught and reported again
        runtime->Pop(runtime->GetTop() - top);
    }

    ILuaRuntime* runtime = nullptr;
    bool reentered = false;
};
} // namespace

// An error caught engine-side is reported after its handler has finished, so
// the report may use the state, even when that raises and is caught again.
TEST_F(LuaHostTest, ErrorReportMayUseTheStateAgain)
{
    ReentrantCallback reentrant;
    auto* state = static_cast<StandInLuaRuntime*>(m_service->CreateLuaState(LuaRealm_Client, false));
    reentrant.Attach(state);
    ASSERT_TRUE(state->InitState(&reentrant, false));
    ASSERT_TRUE(state->RunCode("trap", "", "trap = setmetatable({}, {__index = function(t, k) error('no ' .. k) end})",
                               true, true, true, true));
    reentrant.runtime = state;
    state->GlobalTable()->Push();
    state->GetField(-1, "trap");
    state->PushString("First");
    state->GetTable(-2);
    EXPECT_EQ(state->TypeAt(-1), LuaType_Nil);
    EXPECT_EQ(state->GetTop(), 3);
    state->Pop(3);
    ASSERT_EQ(reentrant.errors.size(), 2u);
    EXPECT_NE(reentrant.errors[0].message.find("no First"), std::string::npos);
    EXPECT_NE(reentrant.errors[1].message.find("no FromReport"), std::string::npos);
    m_service->CloseLuaState(state);
}

namespace
{
// Reads arg1.value (its __index resumes a coroutine that calls a native
// function and yields) and returns it plus one.
int NativeReadsThroughCoroutine(lua_State* L)
{
    ILuaRuntime* rt = Bind(L);
    rt->GetField(1, "value");
    double value = rt->ToNumber(-1);
    rt->Pop();
    rt->PushNumber(value + 1);
    return 1;
}
} // namespace

// A metamethod run by a table operation may resume a coroutine whose native
// call binds it; the operation still leaves the caller's thread bound.
TEST_F(LuaHostTest, TableOperationsKeepTheBoundThread)
{
    Register("remember", NativeRemembersThread);
    Register("readValue", NativeReadsThroughCoroutine);
    Run("local co = coroutine.wrap(function() while true do remember() coroutine.yield(41) end end)\n"
        "lazy = setmetatable({}, {__index = function() return co() end})\n"
        "viaNative = readValue(lazy)");
    EXPECT_EQ(Global("viaNative"), "42");

    lua_State* main = rt->GetLuaState();
    rt->GlobalTable()->Push();
    rt->GetField(-1, "lazy");
    rt->GetField(-1, "value");
    EXPECT_EQ(rt->BoundState(), main);
    EXPECT_EQ(rt->GetTop(), 3);
    EXPECT_EQ(rt->ToNumber(-1), 41);
    rt->Pop(3);
}

// The runtime keeps its address, its own tables and its message handler in
// the registry, which the debug library opens to scripts. Entries a script
// replaced are not trusted: no false pointer is followed and no other value
// is read as a table; the runtime makes what it needs anew.
TEST_F(LuaHostTest, RegistryEntriesReplacedByScriptsAreNotTrusted)
{
    ASSERT_TRUE(rt->MetatableByName("Panel", LuaType_Panel));
    rt->Pop();
    Register("remember", NativeRemembersThread);
    Run("local reg = debug.getregistry()\n"
        "for _, v in pairs(reg) do\n"
        "  if type(v) == 'table' and rawget(v, 303) == 'PerformLayout' then v[303] = {} end\n"
        "end\n");
    rt->PushInternedString(LuaInterned::PerformLayout);
    EXPECT_STREQ(rt->ToString(-1), "PerformLayout");
    rt->Pop();

    // No native function has looked the runtime up since the state opened.
    Run("local reg = debug.getregistry()\n"
        "for k, v in pairs(reg) do\n"
        "  if type(v) == 'table' and v ~= _G and k ~= '_LOADED' then reg[k] = 'replaced' end\n"
        "  if type(v) == 'function' then reg[k] = 12 end\n"
        "  if type(k) == 'userdata' then reg[k] = k end\n"
        "end\n");
    Run("afterwards = remember()");
    EXPECT_EQ(Global("afterwards"), "1");

    int object = 0;
    rt->PushTypedUserdata(&object, LuaType_Panel);
    EXPECT_EQ(rt->TypeAt(-1), LuaType_UserData);  // the class tables were lost with the registry entries
    ASSERT_NE(rt->ToUserdata(-1), nullptr);
    EXPECT_EQ(rt->ToUserdata(-1)->data, &object);
    ASSERT_TRUE(rt->MetatableByName("Panel", LuaType_Panel));
    rt->PushTypedUserdata(&object, LuaType_Panel);
    EXPECT_EQ(rt->TypeAt(-1), LuaType_Panel);
    rt->PushInternedString(LuaInterned::PerformLayout);
    EXPECT_STREQ(rt->ToString(-1), "PerformLayout");
    rt->PushColour(0x01020304u);
    EXPECT_EQ(rt->ColourAt(-1), 0x01020304u);
    rt->Pop(rt->GetTop());

    size_t errors = callback->errors.size();
    rt->RequireModule("absent");
    EXPECT_EQ(callback->errors.size(), errors + 1);
    EXPECT_FALSE(rt->RunCode("fails", "", "local x = nil\nx()", true, true, true, true));
    ASSERT_EQ(callback->errors.size(), errors + 2);
    EXPECT_NE(callback->errors.back().message.find("attempt to call"), std::string::npos);
    EXPECT_FALSE(callback->errors.back().stack.empty());  // the message handler ran
    EXPECT_EQ(rt->GetTop(), 0);
}

// A finaliser run while a chunk is being compiled may resume a coroutine
// whose native call binds it; the chunk still runs on the caller's thread.
TEST_F(LuaHostTest, FinaliserDuringLoadKeepsTheBoundThread)
{
    Register("remember", NativeRemembersThread);
    Run("co = coroutine.wrap(function() while true do remember() coroutine.yield() end end)\n"
        "finalised = 0\n"
        "finaliserMeta = {__gc = function() finalised = finalised + 1 co() end}\n"
        "collectgarbage('setpause', 1) collectgarbage('setstepmul', 1000)");
    for (int i = 0; i < 50; ++i)
    {
        rt->NewUserdata(8);
        rt->GlobalTable()->Push();
        rt->GetField(-1, "finaliserMeta");
        rt->Remove(-2);
        rt->SetMetaTable(-2);
        rt->Pop();
    }
    std::string code = "local t = {}\n";
    for (int i = 0; i < 3000; ++i)
        code += "t[" + std::to_string(i) + "] = 'value number " + std::to_string(i) + "'\n";
    code += "loaded = 'yes'";
    EXPECT_TRUE(rt->RunCode("big", "", code.c_str(), true, true, true, true));
    EXPECT_EQ(rt->BoundState(), rt->GetLuaState());
    EXPECT_EQ(rt->GetTop(), 0);
    EXPECT_EQ(Global("loaded"), "yes");
    EXPECT_NE(Global("finalised"), "0");
}
