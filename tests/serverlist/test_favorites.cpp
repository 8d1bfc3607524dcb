// Steam's favourite servers through the script API: adding and removing by
// address and for the current server, the cache that asks Steam at most
// every 10 seconds, the warnings without the interfaces, and
// CanAddServerToFavorites.
#include <ctime>

#include "ServerListTest.h"

namespace
{
TEST_F(ServerListTest, AddingAndRemovingTellSteamAndRebuildTheCache)
{
    StartBrowser();
    // The clock stands still, so the cache cannot grow old during this test. Every rise of
    // countCalls below comes from an add or a removal.
    StandIn::SetClockOverride(1000.0);
    // Adding and removing use the app id that SteamUtils reports, while the lookup goes by the
    // store app. With 4000 here the two differ, and a server can be added without showing up as a
    // favourite.
    utils.appId = 4000;
    // The entry is stamped with wall time and not with the overridden clock. Two readings enclose
    // it, because the second may change during the call.
    const uint32_t before = uint32_t(time(nullptr));
    ASSERT_TRUE(host->RunLua("serverlist.AddServerToFavorites('10.0.0.1:27015')"));
    const uint32_t after = uint32_t(time(nullptr));
    ASSERT_EQ(favorites.favorites.size(), 1u);
    const auto& added = favorites.favorites[0];
    EXPECT_EQ(added.app, 4000u);
    EXPECT_EQ(added.ip, 0x0A000001u);
    EXPECT_EQ(added.connectionPort, 27015);
    EXPECT_EQ(added.queryPort, 27015);
    EXPECT_EQ(added.flags, k_unFavoriteFlagFavorite);
    EXPECT_GE(added.lastPlayed, before);
    EXPECT_LE(added.lastPlayed, after);
    EXPECT_EQ(favorites.countCalls, 1);

    // Entries of app 4000 are not this game's (the store app id is): the
    // cache marks only those of app 0 and of the store app.
    favorites.favorites.push_back({3100460, 0x0A000002, 27015, 27015, k_unFavoriteFlagFavorite, 0});
    favorites.favorites.push_back({0, 0x0A000003, 27015, 27015, k_unFavoriteFlagFavorite, 0});
    ASSERT_TRUE(host->RunLua("serverlist.AddServerToFavorites('10.0.0.9:1')"));
    EXPECT_EQ(favorites.countCalls, 2);
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.1:27015')"), "false");
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.2:27015')"), "true");
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.3:27015')"), "true");
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.3:27016')"), "false");
    // Four lookups in a row cost no call, as the clock has not moved and the cache is not empty.
    EXPECT_EQ(favorites.countCalls, 2);

    ClearLog();
    // The removal is sent with flag 1, the favourite flag, and the count request logged after it
    // is the cache being rebuilt at once.
    ASSERT_TRUE(host->RunLua("serverlist.RemoveServerFromFavorites('10.0.0.2:27015')"));
    EXPECT_EQ(Log("matchmaking."), (std::vector<std::string>{"matchmaking.RemoveFavoriteGame(4000,10.0.0.2:27015,27015,1)",
                                                             "matchmaking.GetFavoriteGameCount()"}));
    // Steam matches the app id too: the stand-in kept the entry of app 3100460.
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.2:27015')"), "true");
    // With the app id equal to the entry's own, the same removal now matches, and the lookup turns
    // false without any wait.
    utils.appId = 3100460;
    ASSERT_TRUE(host->RunLua("serverlist.RemoveServerFromFavorites('10.0.0.2:27015')"));
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.2:27015')"), "false");

    // Host names are not resolved for favourites.
    ClearLog();
    ASSERT_TRUE(host->RunLua("serverlist.IsServerFavorite('play.example.org:27015')"));
    EXPECT_EQ(Log("tier0.ResolveHostName"), std::vector<std::string>{});
}

TEST_F(ServerListTest, TheCacheAsksSteamAgainAfterTenSecondsOrWhenEmpty)
{
    StartBrowser();
    favorites.favorites.push_back({3100460, 0x0A000001, 27015, 27015, k_unFavoriteFlagFavorite, 0});
    StandIn::SetClockOverride(1000.0);
    // Nothing has been cached yet, so this lookup itself makes the first request to Steam.
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.1:27015')"), "true");
    EXPECT_EQ(favorites.countCalls, 1);

    // Steam's list changes; the cache does not see it for 10 seconds.
    favorites.favorites.clear();
    favorites.favorites.push_back({3100460, 0x0A000002, 27015, 27015, k_unFavoriteFlagFavorite, 0});
    StandIn::SetClockOverride(1009.5);
    // At 9.5 seconds the cache is wrong in both directions: the server that is gone still counts
    // and the new one does not yet.
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.1:27015')"), "true");
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.2:27015')"), "false");
    EXPECT_EQ(favorites.countCalls, 1);
    // Exactly 10 seconds is old enough. The first lookup rebuilds and the second uses the result,
    // so the two together add a single call.
    StandIn::SetClockOverride(1010.0);
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.1:27015')"), "false");
    EXPECT_EQ(host->Eval("serverlist.IsServerFavorite('10.0.0.2:27015')"), "true");
    EXPECT_EQ(favorites.countCalls, 2);
}

// The argument of AddCurrentServerToFavorites picks the action: true adds the server and false
// removes it. The address comes from the client's channel.
TEST_F(ServerListTest, TheCurrentServerIsAddedRemovedAndLookedUp)
{
    StartBrowser();
    // Not connected: nothing happens.
    ASSERT_TRUE(host->RunLua("serverlist.AddCurrentServerToFavorites(true)"));
    EXPECT_EQ(host->Eval("serverlist.IsCurrentServerFavorite()"), "false");
    EXPECT_EQ(Log("matchmaking.AddFavoriteGame"), std::vector<std::string>{});

    Connect("10.0.0.7:27015");
    // This lookup comes moments before the add, so the true that follows it cannot be due to the
    // cache having run out its ten seconds.
    EXPECT_EQ(host->Eval("serverlist.IsCurrentServerFavorite()"), "false");
    ASSERT_TRUE(host->RunLua("serverlist.AddCurrentServerToFavorites(true)"));
    ASSERT_EQ(favorites.favorites.size(), 1u);
    EXPECT_EQ(favorites.favorites[0].ip, 0x0A000007u);
    EXPECT_EQ(host->Eval("serverlist.IsCurrentServerFavorite()"), "true");
    // The app id is the same for the add and the removal, so Steam's match succeeds and the list
    // ends empty.
    ASSERT_TRUE(host->RunLua("serverlist.AddCurrentServerToFavorites(false)"));
    EXPECT_TRUE(favorites.favorites.empty());
    EXPECT_EQ(host->Eval("serverlist.IsCurrentServerFavorite()"), "false");
    EXPECT_EQ(Log("matchmaking.RemoveFavoriteGame"),
              std::vector<std::string>{"matchmaking.RemoveFavoriteGame(3100460,10.0.0.7:27015,27015,1)"});
}

// Each row takes one interface away and names the result and the exact console text. An empty
// warning is a rule too: without SteamUtils, IsServerFavorite answers false and prints nothing.
TEST_F(ServerListTest, MissingInterfacesGiveTheirWarnings)
{
    StartBrowser();
    Connect("10.0.0.7:27015");
    struct Case
    {
        bool matchmaking;
        bool utils;
        const char* code;
        const char* result;
        const char* warning;
    } cases[] = {
        {false, true, "serverlist.AddServerToFavorites('10.0.0.1:1')", "nil", "Failed to add server to favorites.\n"},
        {true, false, "serverlist.AddServerToFavorites('10.0.0.1:1')", "nil", "Failed to add server to favorites.\n"},
        {false, true, "serverlist.RemoveServerFromFavorites('10.0.0.1:1')", "nil",
         "Failed to remove server from favorites.\n"},
        {true, false, "serverlist.RemoveServerFromFavorites('10.0.0.1:1')", "nil",
         "Failed to remove server from favorites.\n"},
        {false, true, "serverlist.AddCurrentServerToFavorites(false)", "nil", "Failed to add server to favorites.\n"},
        {false, true, "serverlist.IsServerFavorite('10.0.0.1:1')", "false",
         "IsServerFavorite: SteamMatchmaking does not exist!\n"},
        {true, false, "serverlist.IsServerFavorite('10.0.0.1:1')", "false", ""},
        {false, true, "serverlist.IsCurrentServerFavorite()", "false",
         "IsCurrentServerFavorite: No SteamUtils or SteamMatchmaking!\n"},
        {true, false, "serverlist.IsCurrentServerFavorite()", "false",
         "IsCurrentServerFavorite: No SteamUtils or SteamMatchmaking!\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        StandIn::Steam::SetSteamMatchMaking(c.matchmaking ? &favorites : nullptr);
        StandIn::Steam::SetSteamUtils(c.utils ? &utils : nullptr);
        // The console is cleared for each row, so the text compared belongs to that call alone.
        StandIn::ClearConsole();
        // The inner parentheses cut the call to exactly one value. A function that returns nothing
        // then gives nil, where tostring without an argument would raise an error.
        EXPECT_EQ(host->Eval("tostring((" + std::string(c.code) + "))"), c.result);
        EXPECT_EQ(ConsoleText(), c.warning);
    }
    // Both interfaces go back before the last checks. The empty list shows that no refused call
    // reached Steam halfway.
    StandIn::Steam::SetSteamMatchMaking(&favorites);
    StandIn::Steam::SetSteamUtils(&utils);
    EXPECT_TRUE(favorites.favorites.empty());
    // pcall returns false and then the message; select(2, ...) keeps the message.
    EXPECT_EQ(host->Eval("select(2, pcall(serverlist.IsServerFavorite, {}))"),
              "bad argument #1 to '?' (string expected, got table)");
}

TEST_F(ServerListTest, OnlyARemoteServerCanBeAdded)
{
    StartBrowser();
    struct Case
    {
        bool connected;
        bool loopback;
        const char* address;
        const char* result;
    } cases[] = {
        {false, false, "10.0.0.1:27015", "false"},
        {true, true, "10.0.0.1:27015", "false"},
        {true, false, "loopback", "false"},
        {true, false, "127.0.0.1:27015", "false"},
        {true, false, "localhost:27015", "false"},
        {true, false, "10.0.0.1", "false"},
        {true, false, "play.example.org:27015", "false"},
        {true, false, "127.0.0.2:27015", "true"},
        {true, false, "10.0.0.1:27015", "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        Connect(c.address, c.loopback);
        // Has to follow Connect, which has just set the flag to true.
        host->engine.client.connected = c.connected;
        EXPECT_EQ(host->Eval("CanAddServerToFavorites()"), c.result);
    }
}
} // namespace
