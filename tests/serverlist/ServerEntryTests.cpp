// Server entries from crafted Steam records: names, descriptions, clamps,
// tags, the anonymous rule, ids told apart, relays; and the favourites cache
// against the stand-in's favourites list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "serverlist/ServerEntry.h"
#include "serverlist/ServerFavorites.h"
#include "standin/SteamMatchmaking.h"
#include "steam/isteammatchmaking.h"

namespace
{
using StandIn::Steam::MakeServer;

// Packs an id the way Steam lays it out: the universe from bit 56, the type from bit 52, the
// instance from bit 32 and the account in the low 32 bits. SteamId(1, 3, 42) gives
// 0x013000010000002A. Nothing is masked, so a type above 15 would spill into the universe.
constexpr uint64_t SteamId(unsigned universe, unsigned type, uint32_t account, unsigned instance = 1)
{
    // Each field is widened before its shift, because shifting a 32-bit unsigned by 32 or more is
    // undefined.
    return (uint64_t(universe) << 56) | (uint64_t(type) << 52) | (uint64_t(instance) << 32) | account;
}

// A space, a comma and a semicolon each end a value in these rows, while a dot does not
// ("2024.1"). A key without a value and an absent key both give the empty string, so a caller
// cannot tell them apart.
TEST(ServerTags, ValuesRunToTheNextSeparatorAndMissingKeysAreEmpty)
{
    struct Case
    {
        const char* tags;
        const char* key;
        const char* want;
    } cases[] = {
        {"gm:sandbox loc:abcdefgh,gmws:123", "gm:", "sandbox"},
        {"gm:sandbox loc:abcdefgh,gmws:123", "loc:", "abcdefgh"},
        {"gm:sandbox loc:abcdefgh,gmws:123", "gmws:", "123"},
        {"gm:sandbox loc:abcdefgh,gmws:123", "gmc:", ""},
        {"a;gm:ttt;b", "gm:", "ttt"},
        {"gm:", "gm:", ""},
        {"gmc:rp gm:darkrp", "gm:", "darkrp"},      // "gmc:" holds no "gm:"
        {"xgm:first gm:second", "gm:", "first"},    // the first occurrence, anywhere
        {"ver:2024.1", "ver:", "2024.1"},
        {"", "gm:", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerTagValue(c.tags, c.key), c.want) << c.tags << " / " << c.key;
    // The one-pass scan agrees with the search of each key.
    for (const Case& c : cases)
    {
        const ServerTags tags = ScanServerTags(c.tags);
        // The spelled-out std::pair gives the list its element type; the bare braces after it
        // could not be deduced alone. A key added to ScanServerTags needs a pair here too, or the
        // two lookups can drift apart unnoticed.
        for (auto [key, value] : {std::pair{"gm:", tags.gamemode}, {"gmws:", tags.workshopId}, {"ver:", tags.versionTag},
                                  {"loc:", tags.location}, {"gmc:", tags.category}})
            EXPECT_EQ(value, ServerTagValue(c.tags, key)) << c.tags << " / " << key;
    }
}

// Both length limits are inclusive: 3 and 32 bytes pass, 2 and 33 do not. Bytes outside ASCII are
// not refused as such, since the UTF-8 "é" passes while 0xC2 and 0xAC each fail alone.
TEST(ServerDescriptions, OnlyThreeToThirtyTwoCleanBytesAreShown)
{
    // The literals with \xC2 and \xAC are split because a hex escape runs on over every hex digit,
    // and the "b" of "box" is one.
    struct Case
    {
        std::string text;
        bool plain;
    } cases[] = {
        {"ab", false},
        {"abc", true},
        {std::string(32, 'x'), true},
        {std::string(33, 'x'), false},
        {"Trouble in Terrorist Town", true},
        {"Sand_box", false},
        {"Sand\xC2" "box", false},
        {"Sand\xAC" "box", false},
        {"Caf\xC3\xA9 Wars", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainGameDescription(c.text), c.plain) << c.text;
    // Each mark sits in the middle of five bytes that are otherwise plain, so a refusal can only
    // come from the mark and not from the length.
    for (char c : std::string(",./*\\#~`{}=+_[]()\""))
        EXPECT_FALSE(IsPlainGameDescription(std::string("ab") + c + "cd")) << c;
}

// Being logged in is the narrower test: it wants type 3, while validity takes other types as well.
// The rows pin the edges: universes 0 and 5 and types 0 and 11 fail both tests, and so does a game
// server with account 0.
TEST(ServerSteamIds, LoggedInGameServersAndValidIds)
{
    struct Case
    {
        uint64_t id;
        bool loggedIn;
        bool valid;
    } cases[] = {
        {SteamId(1, 3, 42), true, true},
        {SteamId(4, 3, 42), true, true},
        {SteamId(5, 3, 42), false, false},     // no such universe
        {SteamId(0, 3, 42), false, false},
        {SteamId(1, 3, 0), false, false},      // no account
        {SteamId(1, 4, 42), false, true},      // anonymous game server
        {SteamId(1, 1, 42), false, true},      // a person
        {SteamId(1, 0, 42), false, false},
        {SteamId(1, 11, 42), false, false},
        {0, false, false},
    };
    for (const Case& c : cases)
    {
        // In hex the fields of a failing id can be read off: 130000010000002a is universe 1, type
        // 3, instance 00001 and account 0000002a.
        EXPECT_EQ(IsLoggedInGameServerId(c.id), c.loggedIn) << std::hex << c.id;
        EXPECT_EQ(IsValidServerSteamId(c.id), c.valid) << std::hex << c.id;
    }
}

// The first record makes the fallbacks and limits act together; the second fills the text fields
// to their last byte.
TEST(ServerEntries, CraftedRecordsGiveTheValuesScriptsSee)
{
    // Name, description, clamps and tags from one record.
    gameserveritem_t server = MakeServer(0x0A000102, 27015, 27016, "", "gm:sandbox loc:abcdefgh,gmws:123 ver:7 gmc:rp",
                                         "ab", "gm_construct");
    // The counts are clamped one by one and not against each other: 500 players become 128 and a
    // maximum of 1 becomes 2, so an entry can show more players than places. The bots have a lower
    // limit of 0.
    server.m_nPlayers = 500;
    server.m_nMaxPlayers = 1;
    server.m_nBotPlayers = -3;
    server.m_nPing = 77;
    server.m_bPassword = true;
    // This is above 2147483647, so the value would turn negative if it passed through a signed
    // 32-bit integer on its way.
    server.m_ulTimeLastPlayed = 4000000000u;
    server.m_nServerVersion = 1234;
    server.m_steamID = CSteamID(SteamId(1, 3, 9));
    const ServerEntry entry = MakeServerEntry(server);
    // The record's name is empty, so the address stands in for it, with the connection port 27015
    // and not the query port 27016.
    EXPECT_EQ(entry.name.View(), "10.0.1.2:27015");
    EXPECT_EQ(entry.address.View(), "10.0.1.2:27015");
    // "ab" is one byte short of a plain description, so the value of the "gm:" tag is shown
    // instead.
    EXPECT_EQ(entry.description.View(), "sandbox");
    EXPECT_EQ(entry.map.View(), "gm_construct");
    EXPECT_EQ(entry.players, 128);
    EXPECT_EQ(entry.maxPlayers, 2);
    EXPECT_EQ(entry.bots, 0);
    EXPECT_EQ(entry.ping, 77);
    EXPECT_TRUE(entry.password);
    EXPECT_EQ(entry.lastPlayed, 4000000000u);
    EXPECT_EQ(entry.gamemode.View(), "sandbox");
    EXPECT_EQ(entry.workshopId.View(), "123");
    // The location keeps only the first five bytes of "abcdefgh".
    EXPECT_EQ(entry.location.View(), "abcde");
    EXPECT_EQ(entry.versionTag.View(), "7");
    EXPECT_EQ(entry.category.View(), "rp");
    EXPECT_EQ(entry.version, 1234);
    EXPECT_FALSE(entry.anonymous);

    // Fields filled to the end without a terminator are read to their end only.
    gameserveritem_t full = MakeServer(0xC0A80001, 1, 2, "x");
    // The fill covers the last byte too, where the terminator would be. Reading such a field as a
    // C string would run on into the memory after it.
    std::memset(full.m_szServerName, 'n', sizeof(full.m_szServerName));
    std::memset(full.m_szGameTags, 'g', sizeof(full.m_szGameTags));
    std::memset(full.m_szMap, 'm', sizeof(full.m_szMap));
    std::memset(full.m_szGameDescription, 'd', sizeof(full.m_szGameDescription));
    // 300 and 129 both end at 128; the second is just one past the limit.
    full.m_nMaxPlayers = 300;
    full.m_nBotPlayers = 129;
    // Type 4 is what makes this entry anonymous; the first record, with type 3 and an account, is
    // not.
    full.m_steamID = CSteamID(SteamId(1, 4, 9));
    const ServerEntry bounded = MakeServerEntry(full);
    EXPECT_EQ(bounded.name.View(), std::string(64, 'n'));
    EXPECT_EQ(bounded.map.View(), std::string(32, 'm'));
    EXPECT_EQ(bounded.description.View(), "");  // 64 bytes: not plain, and no "gm:" tag
    EXPECT_EQ(bounded.maxPlayers, 128);
    EXPECT_EQ(bounded.bots, 128);
    EXPECT_TRUE(bounded.anonymous);
    EXPECT_EQ(bounded.address.View(), "192.168.0.1:1");
}

// The tag is not compared as a whole word: "hltv:10" counts as a relay just as "hltv:1" does, but
// "hltv:0" does not. Its place among the tags does not matter.
TEST(ServerEntries, RelaysAreKnownByTheirTag)
{
    EXPECT_TRUE(IsRelayServer(MakeServer(1, 1, 1, "tv", "gm:x hltv:1")));
    EXPECT_TRUE(IsRelayServer(MakeServer(1, 1, 1, "tv", "hltv:10")));
    EXPECT_FALSE(IsRelayServer(MakeServer(1, 1, 1, "tv", "hltv:0 gm:x")));
}

// Refresh is handed the time in seconds, so the age rule is tested here without touching a clock.
// countCalls shows whether Steam's list was really read again.
TEST(ServerFavoritesCache, RebuildsWhenEmptyOrTenSecondsOldAndMarksOnlyThisGamesFavourites)
{
    StandIn::Steam::ScriptedMatchMaking steam;
    // An entry counts if its app is 0 or the one passed to Refresh and its favourite bit is set.
    // The second entry carries another flag as well, so the bit has to be tested by itself and not
    // by equality.
    steam.favorites = {
        {3100460, 0x01020304, 27015, 27015, k_unFavoriteFlagFavorite, 0},
        {0, 0x05060708, 27016, 27016, k_unFavoriteFlagFavorite | 2, 0},
        {999, 0x09090909, 27015, 27015, k_unFavoriteFlagFavorite, 0},  // another game
        {3100460, 0x0A0A0A0A, 27015, 27015, 2, 0},                     // history only
    };
    ServerFavorites cache;
    cache.Refresh(&steam, 3100460, 100.0);
    EXPECT_EQ(steam.countCalls, 1);
    EXPECT_TRUE(cache.IsFavorite(ServerFavorites::Key(0x01020304, 27015)));
    EXPECT_TRUE(cache.IsFavorite(ServerFavorites::Key(0x05060708, 27016)));
    EXPECT_FALSE(cache.IsFavorite(ServerFavorites::Key(0x09090909, 27015)));
    EXPECT_FALSE(cache.IsFavorite(ServerFavorites::Key(0x0A0A0A0A, 27015)));
    EXPECT_FALSE(cache.IsFavorite(ServerFavorites::Key(0x01020304, 27016)));  // another port

    // With the list emptied, an answer of true can only come from the cache. At 109.9 it is 9.9
    // seconds old and kept; at 110.0 it is exactly 10 and rebuilt.
    steam.favorites.clear();
    cache.Refresh(&steam, 3100460, 109.9);
    EXPECT_EQ(steam.countCalls, 1);
    EXPECT_TRUE(cache.IsFavorite(ServerFavorites::Key(0x01020304, 27015)));
    cache.Refresh(&steam, 3100460, 110.0);
    EXPECT_EQ(steam.countCalls, 2);
    EXPECT_FALSE(cache.IsFavorite(ServerFavorites::Key(0x01020304, 27015)));

    // An empty map is asked for again at once; a lookup fills it with false.
    ServerFavorites empty;
    // Steam's list is still empty, so the first refresh leaves the map empty and the second asks
    // again after half a second: two calls on top of the earlier two.
    empty.Refresh(&steam, 3100460, 200.0);
    empty.Refresh(&steam, 3100460, 200.5);
    EXPECT_EQ(steam.countCalls, 4);
    // The false stored by this lookup means the map is no longer empty, so the refresh at 201.0,
    // half a second after the last one, is held back by the age rule.
    EXPECT_FALSE(empty.IsFavorite(ServerFavorites::Key(1, 2)));
    empty.Refresh(&steam, 3100460, 201.0);
    EXPECT_EQ(steam.countCalls, 4);
    // Clear makes the next Refresh ask Steam even at the same moment, because emptiness is enough
    // whatever the age.
    empty.Clear();
    empty.Refresh(&steam, 3100460, 201.0);
    EXPECT_EQ(steam.countCalls, 5);
}
} // namespace
