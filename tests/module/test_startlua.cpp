// Starting and restarting the menu script state.
#include "MenuFixture.h"

#include "lua/ILuaRuntime.h"
#include "luahost/StandInLuaRuntime.h"
#include "standin/Tier0Control.h"

namespace
{
// The odd starting value tells a finaliser that never ran from one that saw generation 0 or 1.
uint32_t s_GenerationSeenByFinaliser = 12345;

// Lua calls this as a plain C function with no test object at hand, so what it sees goes into a
// static variable. It returns 0 because it leaves no results on the Lua stack.
int RecordGenerationAtCollection(lua_State*)
{
    s_GenerationSeenByFinaliser = MenuTest::LuaGeneration();
    return 0;
}

// What one full start leaves in the script log: the menu scripts write their own "script:" entries
// when they run, and the hook's Call adds the last one.
const std::vector<std::string> kScriptsThenMenuStart = {
    "script:includes/init_menu.lua", "script:trellis/init.lua", "script:includes/vgui_base.lua",
    "script:skins/default.lua",      "script:includes/menu.lua", "hook.Call(MenuStart)",
};
} // namespace

TEST_F(MenuTest, StartLuaRunsTheFiveMenuScriptsInOrderThenMenuStart)
{
    Start();
    EXPECT_EQ(ScriptLog(), kScriptsThenMenuStart);
    // The script path opens before the state is made, and the state before
    // the first script is read.
    const long open = StandIn::FindCall("luaservice.OpenScriptPath(LuaMenu)");
    const long create = StandIn::FindCall("luaservice.CreateLuaState(2,0)");
    const long firstRead = StandIn::FindCall("filesystem.ReadFile(includes/init_menu.lua,LuaMenu)");
    // Only the first index needs this check. A missing later call would be negative and so fail
    // the comparison with the one before it.
    ASSERT_GE(open, 0);
    EXPECT_LT(open, create);
    EXPECT_LT(create, firstRead);

    ILuaRuntime* state = host->MenuState();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->IsMenuRealm());
    EXPECT_FALSE(state->IsServerRealm());
    EXPECT_EQ(host->luaService.ScriptPathOpenCount("LuaMenu"), 1);
}

TEST_F(MenuTest, StartLuaPublishesTheMenuGlobals)
{
    // The first menu script already sees them.
    WriteGameFile("lua/includes/init_menu.lua",
                  "calllog('at load: ' .. tostring(CLIENT) .. ' ' .. tostring(SERVER) .. ' ' .. tostring(VERSION) .. ' ' .. "
                  "tostring(VERSIONSTR) .. ' ' .. tostring(NETVERSIONSTR) .. ' ' .. tostring(BRANCH) .. ' ' .. "
                  "tostring(debug.getupvalue))");
    MakeHost();
    // Set before Init and StartLua, so the state is built from them. The version string and the
    // engine's network version differ in their last digit, so a mix-up of the two would show.
    host->services.version = 240612;
    host->services.versionString = "2024.06.12";
    host->services.branch = "unstable";
    host->engine.client.networkVersion = "2024.06.11";
    ASSERT_TRUE(host->Init());
    host->StartLua();

    ASSERT_FALSE(ScriptLog().empty());
    // The final nil is debug.getupvalue: it is gone before the first script runs, not merely once
    // the start is over.
    EXPECT_EQ(ScriptLog().front(), "at load: true false 240612 2024.06.12 2024.06.11 unstable nil");
    EXPECT_EQ(host->Eval("CLIENT"), "true");
    EXPECT_EQ(host->Eval("SERVER"), "false");
    // Eval gives its answer as text, in which the number 240612 and a string of the same digits
    // look alike, so the type is asked for separately.
    EXPECT_EQ(host->Eval("type(VERSION)"), "number");
    EXPECT_EQ(host->Eval("VERSION"), "240612");
    EXPECT_EQ(host->Eval("VERSIONSTR"), "2024.06.12");
    EXPECT_EQ(host->Eval("NETVERSIONSTR"), "2024.06.11");
    EXPECT_EQ(host->Eval("BRANCH"), "unstable");
    // Only getupvalue leaves the debug library.
    EXPECT_EQ(host->Eval("debug.getupvalue"), "nil");
    EXPECT_EQ(host->Eval("type(debug.getinfo)"), "function");
}

TEST_F(MenuTest, StartLuaTwiceBuildsAFreshStateAndClosesTheOldOneOnce)
{
    Start();
    // The first start had no state to close.
    EXPECT_EQ(LuaGeneration(), 0u);
    // A global that lives in the first state only. If the second start reused that state, the
    // marker would still be there below.
    ASSERT_TRUE(host->RunLua("marker = 'first state'"));
    ILuaRuntime* first = host->MenuState();
    EXPECT_EQ(MenuLuaPointer(), static_cast<const void*>(first));
    // From here on the logs hold only what the restart does.
    ClearLog();

    host->StartLua();
    ILuaRuntime* second = host->MenuState();
    ASSERT_NE(second, nullptr);
    // The service still holds the closed state, so the new one cannot have been given the same
    // address and the comparison is reliable.
    EXPECT_NE(second, first);
    EXPECT_EQ(MenuLuaPointer(), static_cast<const void*>(second));
    EXPECT_EQ(LuaGeneration(), 1u);
    EXPECT_EQ(host->Eval("marker"), "nil");
    EXPECT_EQ(ScriptLog(), kScriptsThenMenuStart);
    // The comparison is with the whole list, so the old path and state must be closed before the
    // new ones are opened, and no other call to the service may come between.
    EXPECT_EQ(Log("luaservice."), (std::vector<std::string>{
                                      "luaservice.CloseScriptPath(LuaMenu)",
                                      "luaservice.CloseLuaState(state)",
                                      "luaservice.OpenScriptPath(LuaMenu)",
                                      "luaservice.CreateLuaState(2,0)",
                                  }));

    // Exactly one state was closed (the generation rises with it), and the
    // script path is open once, for the new state.
    const auto& runtimes = host->luaService.Runtimes();
    // The list is in order of creation: index 0 is the old state, index 1 the new one.
    ASSERT_EQ(runtimes.size(), 2u);
    EXPECT_TRUE(runtimes[0]->IsClosed());
    EXPECT_FALSE(runtimes[1]->IsClosed());
    EXPECT_EQ(host->luaService.ScriptPathOpenCount("LuaMenu"), 1);
}

TEST_F(MenuTest, TheGenerationIsRaisedBeforeTheOldStateCloses)
{
    Start();
    // A value whose finaliser runs while the state closes: whatever it calls
    // must already find the closed generation.
    ILuaRuntime* state = host->MenuState();
    ASSERT_NE(state, nullptr);
    // Builds a userdata with a __gc metamethod. The stack is then userdata, table, key, function,
    // so -3 is the table; SetTable takes off key and function, and SetMetaTable takes the table
    // for the userdata now at -2.
    state->NewUserdata(1);
    state->NewTable();
    state->PushString("__gc");
    state->PushCFunction(RecordGenerationAtCollection);
    state->SetTable(-3);
    state->SetMetaTable(-2);
    // The registry reference keeps the userdata reachable. Without it an ordinary collection could
    // run the finaliser before the state closes.
    state->RegistryRef();

    host->StartLua();
    // The first start leaves the generation at 0. Seeing 1 inside the finaliser proves that the
    // number went up before the close, not after it; the next line shows that it went up only
    // once.
    EXPECT_EQ(s_GenerationSeenByFinaliser, 1u);
    EXPECT_EQ(LuaGeneration(), 1u);
}

TEST_F(MenuTest, AFailingOrMissingMenuScriptDoesNotStopTheNext)
{
    // Three kinds of failure: this script logs and then raises, so its entry stays in the log; the
    // next file is missing; the third does not compile, so not even its calllog runs.
    WriteGameFile("lua/trellis/init.lua", "calllog('script:trellis/init.lua') error('broken trellis')");
    RemoveGameFile("lua/includes/vgui_base.lua");
    WriteGameFile("lua/skins/default.lua", "calllog('script:skins/default.lua') this is not lua");
    Start();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{
                               "script:includes/init_menu.lua",
                               "script:trellis/init.lua",
                               "script:includes/menu.lua",
                               "hook.Call(MenuStart)",
                           }));
}

TEST_F(MenuTest, WithoutAHookTableStartLuaEndsAfterTryingMenuStart)
{
    // A read-only settings file would be reported if the check ran.
    WriteGameFile("cfg/config.cfg", "");
    MakeHost();
    // Together with the file written above, this would give a problem report if StartLua got as
    // far as the settings check. The empty list of problems below relies on it.
    host->engine.fileSystem.SetReadOnly("cfg/config.cfg", "MOD", true);
    ASSERT_TRUE(host->Init());

    struct Case
    {
        const char* name;
        const char* initMenu;
    };
    // None of these offers a real function as hook.Call. The last one could be called through
    // __call and would log "called", but a table does not count as a function here.
    const Case cases[] = {
        {"no hook", ""},
        {"hook is a number", "hook = 5"},
        {"hook is a string", "hook = 'hook'"},
        {"hook.Call is not a function", "hook = { Call = 'x' }"},
        {"hook.Call is a callable table", "hook = { Call = setmetatable({}, { __call = function() calllog('called') end }) }"},
    };
    // Each case restarts the menu with another first script.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteGameFile("lua/includes/init_menu.lua", std::string("calllog('script:includes/init_menu.lua') ") + c.initMenu);
        ClearLog();
        // Console and log are emptied for each case, so that output of an earlier start is not
        // taken for this one's.
        StandIn::ClearConsole();
        host->StartLua();
        ASSERT_NE(host->MenuState(), nullptr);
        // The last menu script must also be the last entry: had a hook been called, its own entry
        // would follow.
        EXPECT_EQ(ScriptLog().back(), "script:includes/menu.lua");
        EXPECT_TRUE(host->services.reporter.problems.empty());
        EXPECT_EQ(ConsoleText().find("is not writable"), std::string::npos);
    }
}

TEST_F(MenuTest, HookCallThatRaisesStillLetsStartLuaFinish)
{
    // Replaces the hook table with one whose Call logs its name first and then raises, so the log
    // proves that the call was made before it failed.
    WriteGameFile("lua/includes/init_menu.lua",
                  "calllog('script:includes/init_menu.lua') hook = { Call = function(name) "
                  "calllog('hook.Call(' .. name .. ')') error('hook broke') end }");
    WriteGameFile("cfg/config.cfg", "");
    MakeHost();
    host->engine.fileSystem.SetReadOnly("cfg/config.cfg", "MOD", true);
    ASSERT_TRUE(host->Init());
    host->StartLua();
    EXPECT_EQ(ScriptLog().back(), "hook.Call(MenuStart)");
    // hook.Call was there, so the settings check ran.
    ASSERT_EQ(host->services.reporter.problems.size(), 1u);
    EXPECT_EQ(host->services.reporter.problems[0].id, "readonly_file");
}

TEST_F(MenuTest, TheJitRunsOnlyWithWithjit)
{
    Start();
    // Without -withjit on the command line the compiler is off; the next test covers the other
    // half.
    EXPECT_EQ(host->Eval("jit.status()"), "false");
}

TEST_F(MenuTest, TheJitRunsWithWithjit)
{
    Start({"-withjit"});
    EXPECT_EQ(host->Eval("jit.status()"), "true");
}

TEST_F(MenuTest, TimersOfAClosedStateNeverRunInTheNextOne)
{
    Start();
    // Asks the running state itself whether it has timers, and skips the test when it does not.
    if (host->Eval("type(timer) == 'table' and type(timer.Create) == 'function'") != "true")
        GTEST_SKIP() << "the timer library is not built yet";
    // Both kinds of timer are made without a delay, and no frame runs between here and the
    // restart, so they are still waiting when their state closes.
    ASSERT_TRUE(host->RunLua("timer.Create('old', 0, 0, function() calllog('old timer ran') end) "
                             "timer.Simple(0, function() calllog('old simple timer ran') end)"));
    host->StartLua();
    ClearLog();
    // Gives leftover timers three frames in which to fire. The messages of both contain "old",
    // which is what the loop looks for.
    host->Frames(3);
    for (const std::string& entry : ScriptLog())
        EXPECT_EQ(entry.find("old"), std::string::npos) << entry;
}
