// Game events the engine forwards to the menu.
#include "MenuFixture.h"

#include "engine/networkstringtabledefs.h"
#include "filesystem.h"
#include "lua/LuaTypes.h"
#include "standin/Steam.h"
#include "standin/Tier0Control.h"

TEST_F(MenuTest, IsServerBlacklistedCallsTheScriptWithItsArgumentsReordered)
{
    Start();
    ASSERT_TRUE(host->RunLua("function IsServerBlacklisted(...) seen = table.concat({...}, ',') return true end"));
    // Five different values make any swap visible: the third and fifth trade places, the fourth
    // stays.
    EXPECT_TRUE(host->Foyer()->IsServerBlacklisted("a1", "a2", "a3", "a4", "a5"));
    EXPECT_EQ(host->Eval("seen"), "a1,a2,a5,a4,a3");
}

TEST_F(MenuTest, IsServerBlacklistedCountsAnyAnswerButNil)
{
    Start();
    struct Case
    {
        const char* definition;  // null: no such global
        bool blacklisted;
    };
    // The last three give no answer in different ways: no value, an explicit nil and an error. A
    // global that isn't a function counts the same as a missing one.
    const Case cases[] = {
        {nullptr, false},
        {"IsServerBlacklisted = 'not a function'", false},
        {"function IsServerBlacklisted() return true end", true},
        // Any answer but nil is a match, a returned false included.
        {"function IsServerBlacklisted() return false end", true},
        {"function IsServerBlacklisted() return 'x' end", true},
        {"function IsServerBlacklisted() return 0 end", true},
        {"function IsServerBlacklisted() end", false},
        {"function IsServerBlacklisted() return nil end", false},
        {"function IsServerBlacklisted() error('script failed') end", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.definition ? c.definition : "no function");
        // Removes the previous case's global, so the null case finds none wherever it stands in
        // the table.
        ASSERT_TRUE(host->RunLua("IsServerBlacklisted = nil"));
        if (c.definition)
        {
            ASSERT_TRUE(host->RunLua(c.definition));
        }
        // The call must leave the Lua stack as it found it on each path, the failing ones
        // included; leftovers would pile up with every query.
        const int top = host->MenuState()->GetTop();
        EXPECT_EQ(host->Foyer()->IsServerBlacklisted("1.2.3.4:27015", "name", "map", "tags", "gamemode"),
                  c.blacklisted);
        EXPECT_EQ(host->MenuState()->GetTop(), top);
    }
}

TEST_F(MenuTest, GameDetailsSetsTheGamemodeAndCallsTheScriptWithSixValues)
{
    // This id is far above 2^53, so a Lua number can't hold it exactly. It must reach the script
    // as a string, which the type prefixes in the expected text show.
    StandIn::Steam::SetSteamID(18446744073709551557ull);
    Start();
    // Without a script function only the gamemode is set.
    host->Foyer()->GameDetails("server", "url", "map", 16, "sandbox");
    EXPECT_EQ(host->engine.fileSystem.Gamemodes().Active(), "sandbox");

    // select('#') also counts trailing nils, so an extra argument would show up. The calllog entry
    // marks when the script ran, and the returned value must be dropped from the stack by the
    // caller.
    ASSERT_TRUE(host->RunLua("function GameDetails(...) "
                             "local parts = {} "
                             "for i = 1, select('#', ...) do local v = select(i, ...) parts[i] = type(v) .. ':' .. tostring(v) end "
                             "details = table.concat(parts, ',') "
                             "calllog('GameDetails') "
                             "return 'ignored' end"));
    const int top = host->MenuState()->GetTop();
    // Drops the entries of the first GameDetails call, so the order below is measured on the
    // second one alone.
    ClearLog();
    host->Foyer()->GameDetails("Korvane Server", "http://example.invalid/load", "kv_square", 24, "darkrp");
    EXPECT_EQ(host->engine.fileSystem.Gamemodes().Active(), "darkrp");
    // The gamemode is set before the script hears of the game.
    const long setActive = StandIn::FindCall("gamemodes.SetActive(darkrp)");
    // A negative index means no such entry and would pass the order check below, so it is ruled
    // out first.
    ASSERT_GE(setActive, 0);
    EXPECT_LT(setActive, StandIn::FindCall("lua.GameDetails"));
    EXPECT_EQ(host->Eval("details"),
              "string:Korvane Server,string:http://example.invalid/load,string:kv_square,number:24,"
              "string:18446744073709551557,string:darkrp");
    EXPECT_EQ(host->MenuState()->GetTop(), top);
}

TEST_F(MenuTest, GameDetailsWithoutASteamUserGivesIdZero)
{
    StandIn::Steam::SetUserAvailable(false);
    Start();
    // Confirms that the setting took effect; otherwise an id of 0 would prove nothing about a
    // missing user.
    ASSERT_EQ(host->services.GetSteamUser(), nullptr);
    ASSERT_TRUE(host->RunLua("function GameDetails(a, b, c, d, id, gm) steamid = id end"));
    host->Foyer()->GameDetails("a", "b", "c", 1, "sandbox");
    EXPECT_EQ(host->Eval("steamid"), "0");
}

TEST_F(MenuTest, FireProblemFromEngineReachesTheScriptFunction)
{
    Start();
    // With no function defined the event is dropped, and the test must be able to go on with the
    // next one.
    host->Foyer()->FireProblemFromEngine("ignored", 1, "no function yet");
    ASSERT_TRUE(host->RunLua("function FireProblemFromEngine(...) "
                             "local id, severity, text = ... "
                             "problem = select('#', ...) .. '|' .. id .. '|' .. type(severity) .. ':' .. severity .. '|' .. text end"));
    // Severity must arrive as a number, and the leading 3 rules out extra arguments.
    host->Foyer()->FireProblemFromEngine("missing_map", 2, "Map not found");
    EXPECT_EQ(host->Eval("problem"), "3|missing_map|number:2|Map not found");
}

TEST_F(MenuTest, PauseMenuBlockedRaisesItsHook)
{
    Start();
    ClearLog();
    host->Foyer()->OnPauseMenuBlockedTooManyTimes();
    // Comparing the whole list also fails on a second hook call or another script entry.
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"hook.Call(OnPauseMenuBlockedTooManyTimes)"}));
}

TEST_F(MenuTest, EventsAreHarmlessBeforeStartLuaAndAfterShutdown)
{
    // MakeHost stops before Init, which leaves the module loaded but without a menu state.
    MakeHost();
    LuaErrorReport report;
    report.message = "engine error";
    report.realm = "client";
    AddonRecord addon;
    addon.title = "Some Addon";
    addon.workshopId = 1234;

    // Run at three points of the module's life. Without a running script a server can't be
    // matched, so the answer must be false each time.
    const auto fireAll = [&] {
        EXPECT_FALSE(host->Foyer()->IsServerBlacklisted("a", "b", "c", "d", "e"));
        host->Foyer()->FireProblemFromEngine("id", 1, "text");
        host->Foyer()->OnPauseMenuBlockedTooManyTimes();
        host->Foyer()->ForwardLuaError(&report, &addon);
        host->Foyer()->ForwardLuaError(&report, nullptr);
        // The module keeps a pointer to the interface, which may lie at another address than the
        // object itself. The check after the first round therefore casts to the interface before
        // going to void*.
        host->Foyer()->SetNetworkStringTableContainer(&host->engine.stringTables);
    };
    fireAll();  // before Init
    // The string-table container is only kept.
    EXPECT_EQ(ReadModuleVariable<const void*>("g_pNetworkStringTableContainer"),
              static_cast<const void*>(static_cast<INetworkStringTableContainer*>(&host->engine.stringTables)));
    ASSERT_TRUE(host->Init());
    fireAll();  // before StartLua
    host->StartLua();
    host->Shutdown();
    fireAll();  // after Shutdown
    // Looked at once at the end, so it covers all three rounds.
    EXPECT_TRUE(host->services.reporter.problems.empty());
}

TEST_F(MenuTest, ForwardedErrorsGoToOnLuaErrorOnly)
{
    Start();
    // The argument count is part of the text because tostring shows a missing argument and a
    // passed nil alike.
    ASSERT_TRUE(host->RunLua(
        "hook.Add('OnLuaError', 'test', function(...) "
        "  local message, realm, stack, title, id = ... "
        "  local entry = stack[1] "
        "  seen = select('#', ...) .. '|' .. message .. '|' .. realm .. '|' .. #stack .. '|' .. "
        "    entry.File .. ':' .. entry.Line .. ':' .. entry.Function .. '|' .. tostring(title) .. '|' .. tostring(id) "
        "end)"));
    LuaErrorReport report;
    report.message = "lua/autorun/thing.lua:3: boom";
    report.realm = "client";
    // The order is file, function, line, while the hook prints file, line, function. The second
    // entry has no function name and is only counted.
    report.stack.push_back({"lua/autorun/thing.lua", "Explode", 3});
    report.stack.push_back({"lua/autorun/other.lua", "", 10});
    AddonRecord addon;
    addon.title = "Some Addon";
    // The largest 64-bit value. As a Lua number it would round to 2^64, so the exact digits show
    // that the id is passed as text.
    addon.workshopId = 18446744073709551615ull;

    // Output from starting up must not count against the check at the end.
    StandIn::ClearConsole();
    host->Foyer()->ForwardLuaError(&report, &addon);
    EXPECT_EQ(host->Eval("seen"),
              "5|lua/autorun/thing.lua:3: boom|client|2|lua/autorun/thing.lua:3:Explode|Some Addon|18446744073709551615");
    // Without an addon, title and id are left out rather than passed as nil, so the count falls
    // from 5 to 3.
    host->Foyer()->ForwardLuaError(&report, nullptr);
    EXPECT_EQ(host->Eval("seen"), "3|lua/autorun/thing.lua:3: boom|client|2|lua/autorun/thing.lua:3:Explode|nil|nil");

    // Neither the problem reporter nor the console hears of it.
    EXPECT_TRUE(host->services.reporter.luaErrors.empty());
    EXPECT_EQ(ConsoleText(), "");
}
