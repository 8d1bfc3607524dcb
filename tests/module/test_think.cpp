// The per-frame path.
#include "MenuFixture.h"

#include <algorithm>

#include "luahost/StandInLuaRuntime.h"
#include "standin/Tier0Control.h"
#include "tier1/convar.h"

namespace
{
// Entries of interest to the frame order, in call-log order.
std::vector<std::string> FrameEvents()
{
    std::vector<std::string> events;
    for (const std::string& entry : StandIn::CallLog())
    {
        // The overlay's paint hooks come after the frame's think.
        if (entry == "lua.hook.Call(DrawOverlay)" || entry == "lua.hook.Call(CaptureVideo)")
            continue;
        if (entry.rfind("lua.hook.Call(", 0) == 0 || entry.rfind("menuhost.", 0) == 0 ||
            entry.rfind("material.", 0) == 0 || entry == "addons.UncacheTest()" ||
            entry == "surface.ClearTemporaryCaches()")
            events.push_back(entry);
    }
    return events;
}

StandInLuaRuntime* MenuRuntime(Harness::Host& host)
{
    return static_cast<StandInLuaRuntime*>(host.MenuState());
}

LuaRuntimeLookupFn s_RuntimeLookup = nullptr;

// temporaries(): how many runtime handles are waiting for the next cycle.
int ScriptTemporaries(lua_State* L)
{
    auto* runtime = static_cast<StandInLuaRuntime*>(s_RuntimeLookup(L));
    runtime->BindState(L);
    runtime->PushNumber(double(runtime->TemporaryCount()));
    return 1;
}
} // namespace

TEST_F(MenuTest, AFrameRunsTheThinkHookThenTheMenuHostThenTheContentCheck)
{
    Start();
    ClearLog();
    host->engine.fileSystem.SetContentChangeCount(4);
    host->Frame();
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{
                                 "lua.hook.Call(Think)",
                                 "menuhost.RunFrame()",
                                 "lua.hook.Call(GameContentChanged)",
                             }));
    EXPECT_EQ(host->menuHost.frames, 1);
}

TEST_F(MenuTest, AFrameCyclesTheStateFirst)
{
    Start();
    StandInLuaRuntime* runtime = MenuRuntime(*host);
    ASSERT_NE(runtime, nullptr);
    s_RuntimeLookup = host->luaService.GetRuntimeLookup();
    runtime->GlobalTable()->SetMemberFunction("temporaries", ScriptTemporaries);
    ASSERT_TRUE(host->RunLua("hook.Add('Think', 'temporaries', function() seen = temporaries() end)"));
    // A temporary handle lives until the state's next cycle, which comes
    // before the frame's "Think" hook.
    ASSERT_NE(runtime->NewObject(), nullptr);
    ASSERT_GT(runtime->TemporaryCount(), 0u);
    host->Frame();
    EXPECT_EQ(host->Eval("seen"), "0");
}

TEST_F(MenuTest, AMenuWithoutHookStopsTheFrameAfterTheTimers)
{
    Start();
    StandInLuaRuntime* runtime = MenuRuntime(*host);
    host->engine.client.inGame = true;
    host->Frame();
    // The menu loses its hook table; meanwhile content changes and the
    // player leaves the game.
    ASSERT_TRUE(host->RunLua("hook = nil"));
    host->engine.fileSystem.SetContentChangeCount(9);
    host->engine.client.inGame = false;
    ASSERT_NE(runtime->NewObject(), nullptr);
    host->menuHost.frames = 0;
    ClearLog();
    host->Frames(2);

    // The state still cycles, but nothing after the hook runs.
    EXPECT_EQ(runtime->TemporaryCount(), 0u);
    EXPECT_EQ(host->menuHost.frames, 0);
    EXPECT_TRUE(FrameEvents().empty());

    // A hook table that comes back brings the rest of the frame back, with
    // the content change and the game left while it was gone.
    ASSERT_TRUE(host->RunLua("hook = { Call = function(name) calllog('hook.Call(' .. name .. ')') end }"));
    ClearLog();
    host->Frame();
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{
                                 "lua.hook.Call(Think)",
                                 "menuhost.RunFrame()",
                                 "lua.hook.Call(GameContentChanged)",
                                 "addons.UncacheTest()",
                                 "surface.ClearTemporaryCaches()",
                             }));
}

TEST_F(MenuTest, BrokenHooksNeverStopTheFrameLoop)
{
    Start();
    struct Case
    {
        const char* name;
        const char* code;
        int menuHostFrames;  // RunFrame calls over three frames
    };
    const Case cases[] = {
        {"hook.Call raises", "hook = { Call = function() error('broken hook') end }", 3},
        {"hook is a number", "hook = 5", 0},
        {"hook.Call is a table", "hook = { Call = {} }", 0},
        {"hook has an erroring metatable",
         "hook = setmetatable({}, { __index = function() error('no such member') end })", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host->StartLua();
        ASSERT_TRUE(host->RunLua(c.code));
        host->menuHost.frames = 0;
        const int top = host->MenuState()->GetTop();
        host->Frames(3);
        EXPECT_EQ(host->menuHost.frames, c.menuHostFrames);
        EXPECT_EQ(host->MenuState()->GetTop(), top);
    }
}

TEST_F(MenuTest, OnlyTheOverlayPanelDrivesTheModulesFrame)
{
    // Before StartLua there is no overlay panel: the engine's frames run no
    // frame of the module.
    MakeHost();
    ASSERT_TRUE(host->Init());
    host->engine.fileSystem.SetContentChangeCount(2);
    ClearLog();
    host->Frames(2);
    EXPECT_EQ(host->menuHost.frames, 0);
    EXPECT_TRUE(FrameEvents().empty());
    // From StartLua on, each frame's think of the overlay runs it once.
    host->StartLua();
    ClearLog();
    host->Frames(2);
    EXPECT_EQ(host->menuHost.frames, 2);
    EXPECT_EQ(Log("lua.hook.Call(GameContentChanged)").size(), 1u);
    // After Shutdown the panels are gone and nothing drives it again.
    host->Shutdown();
    host->menuHost.frames = 0;
    host->Frames(2);
    EXPECT_EQ(host->menuHost.frames, 0);
}

TEST_F(MenuTest, LeavingAGameUncachesAsTheVariableSays)
{
    Start();
    struct Case
    {
        const char* value;  // null: the variable does not exist
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {nullptr, {"addons.UncacheTest()", "surface.ClearTemporaryCaches()"}},
        {"-1", {"surface.ClearTemporaryCaches()"}},
        {"0", {"addons.UncacheTest()", "surface.ClearTemporaryCaches()"}},
        {"1", {"addons.UncacheTest()", "surface.ClearTemporaryCaches()"}},
        {"2", {"material.UncacheAllMaterials(1)", "addons.UncacheTest()", "surface.ClearTemporaryCaches()"}},
        {"7", {"material.UncacheAllMaterials(1)", "addons.UncacheTest()", "surface.ClearTemporaryCaches()"}},
    };
    ConVar uncacheTest("kvod_uncache_test", "0");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "missing");
        if (c.value)
        {
            host->engine.console.RegisterConCommand(&uncacheTest);
            uncacheTest.SetValue(c.value);
        }
        host->engine.client.inGame = true;
        host->Frame();
        host->engine.client.inGame = false;
        ClearLog();
        StandIn::ClearConsole();
        host->Frame();
        std::vector<std::string> calls;
        for (const std::string& entry : FrameEvents())
            if (entry.rfind("lua.", 0) != 0 && entry.rfind("menuhost.", 0) != 0)
                calls.push_back(entry);
        EXPECT_EQ(calls, c.calls);
        // A missing variable is looked up without a warning.
        EXPECT_EQ(ConsoleText(), "");
        host->engine.console.UnregisterConCommand(&uncacheTest);
    }
}

TEST_F(MenuTest, NoUncachingWhenEnteringOrStayingInAGame)
{
    Start();
    ConVar uncacheTest("kvod_uncache_test", "2");
    host->engine.console.RegisterConCommand(&uncacheTest);
    ClearLog();
    host->Frames(2);                    // staying in the menu
    host->engine.client.inGame = true;  // entering a game
    host->Frames(3);                    // staying in it
    for (const std::string& entry : FrameEvents())
        EXPECT_TRUE(entry.rfind("lua.", 0) == 0 || entry.rfind("menuhost.", 0) == 0) << entry;
    host->engine.client.inGame = false;  // leaving once uncaches once
    host->Frames(2);
    EXPECT_EQ(Log("material.").size(), 1u);
    EXPECT_EQ(Log("surface.ClearTemporaryCaches").size(), 1u);
    host->engine.console.UnregisterConCommand(&uncacheTest);
}

TEST_F(MenuTest, TheContentHookFollowsChangesOfTheCountOnly)
{
    Start();
    const auto contentHooks = [] { return Log("lua.hook.Call(GameContentChanged)").size(); };
    ClearLog();
    host->Frames(3);  // 0 at load: no hook
    EXPECT_EQ(contentHooks(), 0u);
    host->engine.fileSystem.SetContentChangeCount(1);
    host->Frames(3);  // one change: one hook
    EXPECT_EQ(contentHooks(), 1u);
    host->engine.fileSystem.SetContentChangeCount(0);  // back to 0 is a change too
    host->Frame();
    EXPECT_EQ(contentHooks(), 2u);
}

TEST_F(MenuTest, ANonZeroCountAtLoadRaisesTheContentHookOnTheFirstFrame)
{
    MakeHost();
    host->engine.fileSystem.SetContentChangeCount(5);
    ASSERT_TRUE(host->Init());
    host->StartLua();
    ClearLog();
    host->Frames(2);
    EXPECT_EQ(Log("lua.hook.Call(GameContentChanged)").size(), 1u);
}
