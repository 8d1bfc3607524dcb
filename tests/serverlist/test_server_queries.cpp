// serverlist.PingServer, PlayerList and ServerRules through the script API:
// the address each asks Steam about, replies and failures, the answers given
// at once (no address, no matchmaking), and replies that arrive after a
// restart.
#include "ServerListTest.h"

namespace
{
using StandIn::Steam::MakeServer;

// A script call shows up in the log as a Steam call with the query's number behind the equals
// sign, the test then plays Steam's side by that number, and Take() gives what the callback
// recorded. The log is cleared before a step that compares it again, because the comparisons are
// against the whole filtered list.
TEST_F(ServerListTest, PingAsksSteamAboutTheAddressAndHandsOnTheReply)
{
    StartBrowser();
    // The callback records its argument count and its second and tenth arguments. The extra
    // parentheses cut select() down to one value, since it would otherwise pass on the rest of the
    // arguments too.
    ASSERT_TRUE(host->RunLua("serverlist.PingServer('10.0.0.9:27015', function(...) "
                             "record('cb', select('#', ...), (select(2, ...)), (select(10, ...))) end)"));
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{"matchmakingservers.PingServer(10.0.0.9:27015)=1"});
    ASSERT_TRUE(servers.PingReply(servers.LastServerQuery(), MakeServer(0x0A000009, 27015, 27015, "Pinged")));
    EXPECT_EQ(Take(), "cb(17,\"Pinged\",\"10.0.0.9:27015\")");

    // Names are resolved for queries.
    ClearLog();
    ASSERT_TRUE(host->RunLua("serverlist.PingServer('play.example.org:27016', rec('cb'))"));
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{"matchmakingservers.PingServer(10.0.0.1:27016)=2"});

    // A failure calls back with nothing and ends the Steam query.
    ClearLog();
    ASSERT_TRUE(servers.PingFailed(2));
    EXPECT_EQ(Take(), "cb()");
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{"matchmakingservers.CancelServerQuery(2)"});

    // A reply whose callback raises is reported; the query still ends.
    ASSERT_TRUE(host->RunLua("serverlist.PingServer('10.0.0.9:27015', function() error('broken') end)"));
    // The error must stay inside the reply: PingReply still returns true here, and exactly one
    // report is left to collect.
    ASSERT_TRUE(servers.PingReply(servers.LastServerQuery(), MakeServer(0x0A000009, 27015, 27015, "x")));
    EXPECT_EQ(TakeReports().size(), 1u);
}

TEST_F(ServerListTest, PingAnswersAtOnceWhenThereIsNothingToAsk)
{
    StartBrowser();
    // The first five give no usable IP and port: unreadable text, a missing port, a zero IP, the
    // loopback name and a host name that does not resolve. The last one is a good address and is
    // tried with the matchmaking interface taken away, so both reasons for an immediate answer are
    // covered.
    const char* addresses[] = {"not an address", "10.0.0.9", "0.0.0.0:27015", "loopback", "unknown.example.org:1",
                               "10.0.0.9:27015"};
    for (const char* address : addresses)
    {
        SCOPED_TRACE(address);
        const bool missing = std::string(address) == "10.0.0.9:27015";
        if (missing)
            StandIn::Steam::SetSteamMatchMakingServers(nullptr);
        // The callback has run before PingServer returns.
        EXPECT_EQ(host->Eval(std::string("(function() serverlist.PingServer('") + address +
                             "', function(...) record('cb', select('#', ...)) end) return take() end)()"),
                  "cb(0)");
        // Put back in each round, so the null interface does not outlast the case that needs it.
        StandIn::Steam::SetSteamMatchMakingServers(&servers);
    }
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{});
    // An answer given at once must not leave a query open at Steam either.
    EXPECT_EQ(servers.OpenServerQueryCount(), 0);
}

TEST_F(ServerListTest, QueriesCheckTheirArguments)
{
    StartBrowser();
    for (const char* name : {"PingServer", "PlayerList", "ServerRules"})
    {
        SCOPED_TRACE(name);
        // Without a function nothing is asked.
        ASSERT_TRUE(host->RunLua(std::string("serverlist.") + name + "('10.0.0.1:27015') serverlist." + name +
                                 "('10.0.0.1:27015', 'f')"));
        // A table in place of the address does raise. pcall returns false and the message, and
        // select(2, ...) keeps the message. Lua names the function '?' because pcall calls it
        // directly, without a name to report.
        EXPECT_EQ(host->Eval(std::string("select(2, pcall(serverlist.") + name + ", {}, print))"),
                  "bad argument #1 to '?' (string expected, got table)");
    }
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{});
}

// Players are gathered per query and handed over in one call when the list ends. The second
// callback argument tells of failure: false after a complete list, true after a broken one.
TEST_F(ServerListTest, PlayerListCollectsPlayersUntilTheEnd)
{
    StartBrowser();
    ASSERT_TRUE(host->RunLua("serverlist.PlayerList('play.example.org:27015', rec('players'))"));
    HServerQuery query = servers.LastServerQuery();
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{"matchmakingservers.PlayerDetails(10.0.0.1:27015)=1"});
    ASSERT_TRUE(servers.Player(query, "alice", 10, 1.5f));
    ASSERT_TRUE(servers.Player(query, "bob", -2, 60.0f));
    // An empty name and a zero score still make an entry, and the entries keep the order of
    // arrival.
    ASSERT_TRUE(servers.Player(query, "", 0, 0.0f));
    ASSERT_TRUE(servers.PlayersDone(query, true));
    EXPECT_EQ(Take(), "players({1={name=\"alice\",score=10,time=1.5},2={name=\"bob\",score=-2,time=60},"
                      "3={name=\"\",score=0,time=0}},false)");

    ASSERT_TRUE(host->RunLua("serverlist.PlayerList('10.0.0.2:27015', rec('players'))"));
    query = servers.LastServerQuery();
    // One player arrives before the failure, so the callback must get the partial list together
    // with true.
    ASSERT_TRUE(servers.Player(query, "carol", 1, 2.0f));
    ASSERT_TRUE(servers.PlayersDone(query, false));
    EXPECT_EQ(Take(), "players({1={name=\"carol\",score=1,time=2}},true)");

    // The address is not tested: Steam is asked and answers the failure.
    ClearLog();
    ASSERT_TRUE(host->RunLua("serverlist.PlayerList('nowhere', rec('players'))"));
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{"matchmakingservers.PlayerDetails(0.0.0.0:0)=3"});
    ASSERT_TRUE(servers.PlayersDone(servers.LastServerQuery(), false));
    EXPECT_EQ(Take(), "players({},true)");
}

TEST_F(ServerListTest, ServerRulesCollectsRulesUntilTheEnd)
{
    StartBrowser();
    ASSERT_TRUE(host->RunLua("serverlist.ServerRules('10.0.0.1:27015', rec('rules'))"));
    HServerQuery query = servers.LastServerQuery();
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{"matchmakingservers.ServerRules(10.0.0.1:27015)=1"});
    ASSERT_TRUE(servers.Rule(query, "sv_gravity", "600"));
    ASSERT_TRUE(servers.Rule(query, "sv_cheats", "0"));
    // Rules are keyed by name, so the repeated sv_gravity replaces 600 with 800 and the table ends
    // with two entries. The values stay strings.
    ASSERT_TRUE(servers.Rule(query, "sv_gravity", "800"));
    ASSERT_TRUE(servers.RulesDone(query, true));
    EXPECT_EQ(Take(), "rules({sv_cheats=\"0\",sv_gravity=\"800\"},false)");

    // A second query starts with a table of its own: nothing gathered by the first may appear in
    // its empty result.
    ASSERT_TRUE(host->RunLua("serverlist.ServerRules('10.0.0.1:27015', rec('rules'))"));
    ASSERT_TRUE(servers.RulesDone(servers.LastServerQuery(), false));
    EXPECT_EQ(Take(), "rules({},true)");
}

TEST_F(ServerListTest, PlayersAndRulesWithoutMatchmakingFailAtOnce)
{
    StartBrowser();
    StandIn::Steam::SetSteamMatchMakingServers(nullptr);
    // Both callbacks run inside their calls, in call order. They get an empty table and true, the
    // same shape as a failure from Steam, whereas a ping that cannot be asked passes no arguments.
    EXPECT_EQ(host->Eval("(function() serverlist.PlayerList('10.0.0.1:27015', rec('players')) "
                         "serverlist.ServerRules('10.0.0.1:27015', rec('rules')) return take() end)()"),
              "players({},true)\nrules({},true)");
    StandIn::Steam::SetSteamMatchMakingServers(&servers);
    EXPECT_EQ(Log("matchmakingservers."), std::vector<std::string>{});
}

TEST_F(ServerListTest, RepliesAfterARestartReachNoScript)
{
    StartBrowser();
    // Two queries of each kind are opened so that both a good and a failed ending can arrive late.
    // They are numbered in call order: pings 1 and 2, player lists 3 and 4, rules 5 and 6.
    ASSERT_TRUE(host->RunLua("serverlist.PingServer('10.0.0.1:27015', function() calllog('ping') end)"));
    ASSERT_TRUE(host->RunLua("serverlist.PingServer('10.0.0.1:27015', function() calllog('ping') end)"));
    ASSERT_TRUE(host->RunLua("serverlist.PlayerList('10.0.0.1:27015', function() calllog('players') end)"));
    ASSERT_TRUE(host->RunLua("serverlist.PlayerList('10.0.0.1:27015', function() calllog('players') end)"));
    ASSERT_TRUE(host->RunLua("serverlist.ServerRules('10.0.0.1:27015', function() calllog('rules') end)"));
    ASSERT_TRUE(host->RunLua("serverlist.ServerRules('10.0.0.1:27015', function() calllog('rules') end)"));

    host->StartLua();
    // The recorder is loaded into the new Lua state before the references are counted, so whatever
    // it holds is part of the starting count.
    ASSERT_TRUE(host->RunLua(kServerRecorder, "recorder"));
    ClearLog();
    // The callbacks belonged to the old state. If a late reply released or stored a reference in
    // the new one, this count would change even though no script ran.
    const size_t references = LiveReferences();
    ASSERT_TRUE(servers.PingReply(1, MakeServer(0x0A000001, 27015, 27015, "x")));
    ASSERT_TRUE(servers.PingFailed(2));
    ASSERT_TRUE(servers.Player(3, "late", 1, 1.0f));
    ASSERT_TRUE(servers.PlayersDone(3, true));
    ASSERT_TRUE(servers.PlayersDone(4, false));
    ASSERT_TRUE(servers.Rule(5, "late", "1"));
    ASSERT_TRUE(servers.RulesDone(5, true));
    ASSERT_TRUE(servers.RulesDone(6, false));
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{});
    EXPECT_EQ(LiveReferences(), references);
    EXPECT_EQ(servers.OpenServerQueryCount(), 0);
}
} // namespace
