// serverlist.Query through the script API, driven by the stand-in: the
// request of each type, what reaches Callback and CallbackFailed, the
// callback's result, cancelling (the refresh ending at once or later), and
// queries outliving their menu state.
#include "ServerListTest.h"

namespace
{
using StandIn::Steam::MakeServer;

// An empty table means an internet request for the app id 3100460 and the game folder "korvane". A
// LAN request carries no filter at all. AppID loses its fraction, 4000.9 becoming 4000, and a
// GameDir of 300 characters is cut to 255.
TEST_F(ServerListTest, EachTypeStartsItsRequestWithTheGameFolderFilter)
{
    StartBrowser();
    struct Case
    {
        const char* table;
        std::string request;
    } cases[] = {
        {"{}", "internet,3100460,[gamedir=korvane],1"},
        {"{Type = 'lan', AppID = 4000}", "lan,4000,[],0"},
        {"{Type = 'favorite', GameDir = 'garrysmod'}", "favorites,3100460,[gamedir=garrysmod],1"},
        {"{Type = 'history', AppID = 4000.9}", "history,4000,[gamedir=korvane],1"},
        {"{Type = 'friends'}", "friends,3100460,[gamedir=korvane],1"},
        {"{GameDir = string.rep('d', 300)}", "internet,3100460,[gamedir=" + std::string(255, 'd') + "],1"},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        ClearLog();
        // Finished is added after the table is built, so each row can hold just the fields it is
        // about.
        ASSERT_TRUE(host->RunLua(std::string("local q = ") + c.table + " q.Finished = rec('finished') serverlist.Query(q)"));
        ++number;
        EXPECT_EQ(Log("matchmakingservers."),
                  std::vector<std::string>{"matchmakingservers.Request(" + c.request + ")=#" + std::to_string(number)});
        ASSERT_TRUE(servers.RefreshComplete(servers.LastRequest()));
        EXPECT_EQ(Take(), "finished()");
        EXPECT_TRUE(servers.Request(servers.LastRequest())->released);
    }
}

// Each way of not starting is checked for two leftovers: Lua references to the table or its
// functions, and requests opened with Steam. Finished is not called either, since there was
// nothing to finish.
TEST_F(ServerListTest, AQueryThatStartsNothingHoldsNothing)
{
    StartBrowser();
    const size_t before = LiveReferences();
    ASSERT_TRUE(host->RunLua("serverlist.Query({Type = 'bogus', Finished = rec('finished')})"));
    StandIn::Steam::SetSteamMatchMakingServers(nullptr);
    ASSERT_TRUE(host->RunLua("serverlist.Query({Finished = rec('finished')})"));
    StandIn::Steam::SetSteamMatchMakingServers(&servers);
    // A frame passes before the count, so work put off until the next frame would show up in it as
    // well.
    host->Frame();
    EXPECT_EQ(LiveReferences(), before);
    EXPECT_TRUE(servers.Requests().empty());
    EXPECT_EQ(Take(), "");

    // A table whose reads raise leaves nothing either.
    ASSERT_TRUE(host->RunLua("ok, err = pcall(serverlist.Query, setmetatable({}, {__index = function() error('no') end}))"));
    EXPECT_EQ(host->Eval("ok"), "false");
    // The __index function raises as soon as a missing field is read, so Query is left by an error
    // partway through and still must not keep a reference.
    EXPECT_EQ(LiveReferences(), before);
    EXPECT_TRUE(servers.Requests().empty());

    EXPECT_EQ(host->Eval("select(2, pcall(serverlist.Query, 5))"), "bad argument #1 to '?' (table expected, got number)");
    EXPECT_EQ(host->Eval("select(2, pcall(serverlist.Query))"), "bad argument #1 to '?' (table expected, got no value)");
}

TEST_F(ServerListTest, CallbackHearsEachServerOnceAndRelaysNever)
{
    StartBrowser();
    const uint64_t idA = SteamId(1, 3, 100);
    const uint64_t idB = SteamId(1, 3, 200);
    struct Server
    {
        uint32_t ip;
        uint16_t port;
        uint16_t queryPort;
        uint64_t id;
        const char* tags;
        bool responded;
    } list[] = {
        {0x0A000001, 27015, 27015, idA, "gm:sandbox", true},
        {0x0A000002, 27015, 27015, idB, "gm:sandbox hltv:1", true},    // relay
        {0x0A000001, 27015, 27015, idB, "", true},                     // same address and port
        {0x0A000001, 27016, 27016, idA, "", true},                     // same address and id
        {0x0A000003, 27015, 27015, 0, "", true},                       // LAN servers without ids...
        {0x0A000003, 27016, 27016, 0, "", true},                       // ...on one host
        {0x0A000003, 27017, 27017, SteamId(0, 3, 5), "", true},        // an id that is not valid
        {0x0A000004, 27015, 27015, idA, "", true},                     // same id, another host
        {0x0A000005, 27015, 27020, idB, "", false},                    // no response: CallbackFailed
    };
    for (const Server& s : list)
    {
        gameserveritem_t record = MakeServer(s.ip, s.port, s.queryPort, "srv", s.tags);
        record.m_steamID = CSteamID(s.id);
        record.m_bHadSuccessfulResponse = s.responded;
        servers.servers.push_back(record);
    }
    // All these servers share the name "srv", so only the tenth value, the address, tells them
    // apart. The parentheses around select drop the values after it.
    ASSERT_TRUE(host->RunLua("serverlist.Query({Callback = function(...) record('cb', (select(10, ...))) end, "
                             "CallbackFailed = rec('failed'), Finished = rec('finished')})"));
    HServerListRequest request = servers.LastRequest();
    for (int i = 0; i < int(servers.servers.size()); ++i)
        ASSERT_TRUE(servers.Respond(request, i));
    // One Steam says did not answer; one it has no record of; one past the list.
    gameserveritem_t silent = MakeServer(0x0A000006, 27030, 27031, "quiet");
    servers.SetServer(request, 20, silent);
    ASSERT_TRUE(servers.Fail(request, 20));
    // With its record gone, index 3 is ignored for an answer and for a failure alike, as is index
    // 99. None of the three adds a line below.
    servers.SetMissing(request, 3);
    ASSERT_TRUE(servers.Respond(request, 3));
    ASSERT_TRUE(servers.Fail(request, 3));
    ASSERT_TRUE(servers.Respond(request, 99));
    EXPECT_EQ(Take(),
              "cb(\"10.0.0.1:27015\")\n"
              "cb(\"10.0.0.3:27015\")\n"
              "cb(\"10.0.0.3:27016\")\n"
              "cb(\"10.0.0.3:27017\")\n"
              "cb(\"10.0.0.4:27015\")\n"
              "failed(\"10.0.0.5:27020\")\n"
              "failed(\"10.0.0.6:27031\")");
    ASSERT_TRUE(servers.RefreshComplete(request));
    EXPECT_EQ(Take(), "finished()");
}

// The values come in a fixed order that scripts rely on: ping, name, description, map, players,
// maximum, bots, password, last played, address, gamemode, workshop id, anonymous, version,
// version tag, location, category. A new value belongs at the end, or the later ones move.
TEST_F(ServerListTest, CallbackReceivesTheSeventeenValuesOfAServer)
{
    StartBrowser();
    gameserveritem_t crafted = MakeServer(0xC0A80102, 27015, 27016, "", "gm:sandbox loc:abcdefgh,gmws:123 ver:9 gmc:rp",
                                          "ab", "gm_construct");
    crafted.m_nPing = 42;
    crafted.m_nPlayers = 500;
    crafted.m_nMaxPlayers = 1;
    crafted.m_nBotPlayers = 3;
    crafted.m_bPassword = true;
    crafted.m_ulTimeLastPlayed = 4000000000u;
    crafted.m_nServerVersion = 1234;
    crafted.m_steamID = CSteamID(SteamId(1, 3, 7));
    // push_back stores a copy, so the record has to be complete by now.
    servers.servers.push_back(crafted);
    gameserveritem_t plain = MakeServer(0x01020304, 27015, 27015, "My Server", "gm:terrortown", "Trouble in Terrorist Town");
    plain.m_steamID = CSteamID(SteamId(1, 4, 7));
    servers.servers.push_back(plain);
    // The underscore makes "Mur_der" unfit to show, so the gamemode "murder" takes its place as
    // the description.
    gameserveritem_t underscored = MakeServer(0x01020305, 27015, 27015, "x", "gm:murder", "Mur_der");
    servers.servers.push_back(underscored);

    ASSERT_TRUE(host->RunLua("serverlist.Query({Callback = rec('cb')})"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(servers.Respond(servers.LastRequest(), i));
    EXPECT_EQ(Take(),
              "cb(42,\"192.168.1.2:27015\",\"sandbox\",\"gm_construct\",128,2,3,true,4000000000,\"192.168.1.2:27015\","
              "\"sandbox\",\"123\",false,1234,\"9\",\"abcde\",\"rp\")\n"
              "cb(30,\"My Server\",\"Trouble in Terrorist Town\",\"gm_flat\",4,16,0,false,0,\"1.2.3.4:27015\","
              "\"terrortown\",\"\",true,0,\"\",\"\",\"\")\n"
              "cb(30,\"x\",\"murder\",\"gm_flat\",4,16,0,false,0,\"1.2.3.5:27015\",\"murder\",\"\",true,0,\"\",\"\",\"\")");
    // Finished was not given, yet the refresh still has to end, as that is what releases the
    // request.
    ASSERT_TRUE(servers.RefreshComplete(servers.LastRequest()));
}

// This is not Lua's own idea of truth: 0, 'x' and {} count as true in Lua and still cancel. Only
// the first result is looked at, so "return true, false" goes on. A callback that returns nothing
// counts as nil, and one that raises does not cancel.
TEST_F(ServerListTest, OnlyAResultOtherThanNilOrTrueCancelsTheQuery)
{
    StartBrowser();
    servers.servers.push_back(MakeServer(0x0A000001, 27015, 27015, "a"));
    struct Case
    {
        const char* body;
        bool cancels;
    } cases[] = {
        {"return false", true},
        {"return 0", true},
        {"return 'x'", true},
        {"return {}", true},
        {"return nil", false},
        {"", false},
        {"return true", false},
        {"return true, false", false},
        {"error('broken callback')", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        ClearLog();
        ASSERT_TRUE(host->RunLua(std::string("serverlist.Query({Callback = function() ") + c.body +
                                 " end, Finished = rec('finished')})"));
        HServerListRequest request = servers.LastRequest();
        ASSERT_TRUE(servers.Respond(request, 0));
        const std::string cancel = "matchmakingservers.CancelQuery(#" + std::to_string(servers.Number(request)) + ")";
        EXPECT_EQ(Log("matchmakingservers.CancelQuery"),
                  c.cancels ? std::vector<std::string>{cancel} : std::vector<std::string>{});
        // Cancelling alone does not release the request; that waits for the refresh to end, also
        // after a cancel.
        EXPECT_FALSE(servers.Request(request)->released);
        ASSERT_TRUE(servers.RefreshComplete(request));
        EXPECT_EQ(Take(), "finished()");
    }
    // One report for all the rows together: the callback that raised. Nothing else may reach the
    // reporter.
    EXPECT_EQ(TakeReports().size(), 1u);
}

// If the refresh ends inside CancelQuery, the query is finished and released while the answer that
// led to the cancel is still being handled. Code that runs after CancelQuery must therefore not
// count on the query being there.
TEST_F(ServerListTest, CancellingWorksWhetherTheRefreshEndsAtOnceOrLater)
{
    StartBrowser();
    for (uint32_t i = 1; i <= 3; ++i)
        servers.servers.push_back(MakeServer(0x0A000000 + i, 27015, 27015, "s"));
    for (const bool endsAtOnce : {true, false})
    {
        SCOPED_TRACE(endsAtOnce ? "refresh ends inside CancelQuery" : "refresh ends later");
        ClearLog();
        servers.cancelEndsRefresh = endsAtOnce;
        ASSERT_TRUE(host->RunLua("serverlist.Query({Callback = function(...) record('cb', (select(10, ...))) "
                                 "return false end, Finished = rec('finished')})"));
        HServerListRequest request = servers.LastRequest();
        ASSERT_TRUE(servers.Respond(request, 0));
        if (endsAtOnce)
        {
            // The callback's own line comes first, and Finished follows without a RefreshComplete
            // from the test.
            EXPECT_EQ(Take(), "cb(\"10.0.0.1:27015\")\nfinished()");
            EXPECT_TRUE(servers.Request(request)->released);
        }
        else
        {
            EXPECT_EQ(Take(), "cb(\"10.0.0.1:27015\")");
            // Servers already on their way still arrive, and cancel again.
            ASSERT_TRUE(servers.Respond(request, 1));
            EXPECT_EQ(Take(), "cb(\"10.0.0.2:27015\")");
            // Each false sends its own CancelQuery, so two servers give two. Repeating it does no
            // harm to the open request.
            EXPECT_EQ(Log("matchmakingservers.CancelQuery").size(), 2u);
            EXPECT_FALSE(servers.Request(request)->released);
            // The response code makes no difference: Finished is called once, without arguments,
            // after a failed refresh too.
            ASSERT_TRUE(servers.RefreshComplete(request, eServerFailedToRespond));
            EXPECT_EQ(Take(), "finished()");
        }
        EXPECT_EQ(servers.OpenRequestCount(), 0);
    }
}

// Four queries are opened so that each kind of event meets one of its own and has to free it
// without help from the others.
TEST_F(ServerListTest, AfterARestartEveryEventFreesTheQueryWithoutCallingIt)
{
    StartBrowser();
    servers.servers.push_back(MakeServer(0x0A000001, 27015, 27015, "a"));
    gameserveritem_t silent = MakeServer(0x0A000002, 27015, 27015, "b");
    silent.m_bHadSuccessfulResponse = false;
    servers.servers.push_back(silent);
    // The callbacks write to the host's log through calllog; the recorder's list would be lost
    // with the old Lua state.
    const char* query = "serverlist.Query({Callback = function() calllog('cb') end, "
                        "CallbackFailed = function() calllog('failed') end, Finished = function() calllog('finished') end})";
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(host->RunLua(query));
    // This is a copy of the handles in the order they were opened, so each event below can pick
    // its own query.
    const std::vector<HServerListRequest> requests = servers.Requests();
    ASSERT_EQ(requests.size(), 4u);

    // The menu state is replaced while all four requests are open. The functions they refer to
    // belong to the old state and must not be called any more.
    host->StartLua();
    // Cleared after the restart, so the log holds only what the four events cause.
    ClearLog();
    ASSERT_TRUE(servers.Respond(requests[0], 0));
    ASSERT_TRUE(servers.Respond(requests[1], 1));  // not answered: goes the failed way
    ASSERT_TRUE(servers.Fail(requests[2], 1));
    ASSERT_TRUE(servers.RefreshComplete(requests[3]));
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{});
    // Here an answer or a failure is enough to release the request. In a living menu state both
    // leave it open until the refresh ends.
    EXPECT_EQ(servers.OpenRequestCount(), 0);
}
} // namespace
