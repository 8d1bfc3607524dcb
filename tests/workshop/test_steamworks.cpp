// The steamworks library's own functions through the script API: overlay
// pages, subscriptions, votes, favourites, markers, mount switches, player
// names, and the favourites cache fetched page by page at script start.
#include "WorkshopTest.h"
#include "workshop/SteamUGCFavoritesCache.h"

namespace
{
// Fixture for checks that look at both ends of a call: what the script received, through record(),
// and what reached Steam or the managers, through the log. For the favourites it also plays Steam,
// with UserQueries() finding the pages asked for and AnswerPage() answering the latest one, while
// Cache() looks at the module's own list. Tests of the fetch start with StartWorkshop(false),
// which leaves the first page unanswered.
class SteamworksTest : public WorkshopTest
{
protected:
    // If the variable can't be found, an empty cache stands in, so a test fails on a wrong size or
    // state instead of crashing on a null pointer.
    const SteamUGCFavoritesCache& Cache()
    {
        static const SteamUGCFavoritesCache empty;
        // A mangled name with internal linkage; 16 is the length of the variable's name, so a
        // rename has to be repeated here.
        const auto* cache = static_cast<const SteamUGCFavoritesCache*>(ModuleVariable("_ZL16g_FavoritesCache"));
        return cache ? *cache : empty;
    }

    std::vector<StandIn::Steam::UGCQuery*> UserQueries()
    {
        std::vector<StandIn::Steam::UGCQuery*> found;
        for (const auto& q : ugc.Queries())
            if (q->kind == "user")
                found.push_back(q.get());
        return found;
    }

    // Answers the latest favourites page with ids first, first + 1, ...
    void AnswerPage(uint64_t first, uint32_t count, uint32_t total)
    {
        // Needs at least one favourites query to have been made, since back() of an empty list is
        // undefined.
        StandIn::Steam::UGCQuery* q = UserQueries().back();
        for (uint32_t i = 0; i < count; ++i)
            q->results.push_back(StandIn::Steam::ScriptedUGC::Details(first + i, "", 0));
        // count is the size of this page and total that of the whole list; from the two the cache
        // can tell whether another page is due. The answer arrives during Pump(), so the next
        // page's query, if there is one, exists when this returns.
        ugc.CompleteQuery(q->handle, k_EResultOK, count, total);
        StandIn::Steam::Pump();
    }

    int TooEarlyReports()
    {
        int n = 0;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
            if (report.message.find("Calling steamworks functions too early.") != std::string::npos)
                ++n;
        // Clears reports of every kind, not just the counted ones, so each call covers the time
        // since the last.
        host->services.reporter.luaErrors.clear();
        return n;
    }
};

TEST_F(SteamworksTest, EachFunctionReachesItsInterface)
{
    StartWorkshop();
    // Compares the complete sorted list of names, so a function added to the library or taken out
    // of it has to be changed here as well.
    EXPECT_EQ(host->Eval("(function() local names = {} for k, v in pairs(steamworks) do "
                         "if type(v) == 'function' then names[#names + 1] = k end end table.sort(names) "
                         "return table.concat(names, ' ') end)()"),
              "ApplyAddons Download DownloadUGC FileInfo FileUserInfo GetList GetPlayerName IsSubscribed OpenWorkshop "
              "Publish RequestPlayerInfo SetFavorite SetFileCompleted SetFilePlayed SetShouldMountAddon "
              "ShouldMountAddon Subscribe Unsubscribe ViewFile Vote VoteInfo");

    friends.names[76561198000000001ull] = "Player One";
    // Item 5 is subscribed and 6 is not, which gives IsSubscribed both answers in the rows below.
    host->engine.fileSystem.Addons().subscribed.insert(5);
    struct Row
    {
        const char* code;     // its results are recorded as "r(...)"
        const char* results;
        const char* calls;    // the stand-ins' log lines, joined by spaces
    };
    // These strings are named variables because the rows keep pointers into them.
    const std::string app = std::to_string(kApp);
    const std::string viewFile = "friends.OpenOverlayWebPage(https://steamcommunity.com/sharedfiles/filedetails/?id=77,0)";
    const std::string workshop = "friends.OpenOverlayWebPage(http://steamcommunity.com/app/" + app + "/workshop/,0)";
    const std::string addFavorite = "ugc.AddFavorite(" + app + ",5)";
    const std::string removeFavorite = "ugc.RemoveFavorite(" + app + ",5)";
    // The rows share one host and run in order: SetShouldMountAddon('5', false) has to stand
    // before ShouldMountAddon('5'), which reads back its false. Id 0 reaches no interface and
    // returns nothing, not even false; Vote is the exception and passes the 0 on.
    const Row rows[] = {
        {"steamworks.GetPlayerName('76561198000000001')", "r(\"Player One\")",
         "friends.GetPersonaName(76561198000000001)"},
        {"steamworks.ViewFile('0')", "r()", ""},
        {"steamworks.ViewFile('77')", "r()", viewFile.c_str()},
        {"steamworks.OpenWorkshop()", "r()", workshop.c_str()},
        {"steamworks.Subscribe('0')", "r()", ""},
        {"steamworks.Subscribe('5')", "r()", "ugc.Subscribe(5)"},
        {"steamworks.Unsubscribe('0')", "r()", ""},
        {"steamworks.Unsubscribe('5')", "r()", "ugc.Unsubscribe(5)"},
        {"steamworks.Vote('0', true)", "r()", "ugc.SetItemVote(0,1)"},
        {"steamworks.Vote('5', false)", "r()", "ugc.SetItemVote(5,0)"},
        {"steamworks.SetFavorite('5', true)", "r()", addFavorite.c_str()},
        {"steamworks.SetFavorite('5', false)", "r()", removeFavorite.c_str()},
        {"steamworks.SetFilePlayed('0')", "r()", ""},
        {"steamworks.SetFilePlayed('5')", "r()", "remotestorage.SetItemAction(5,0)"},
        {"steamworks.SetFileCompleted('5')", "r()", "remotestorage.SetItemAction(5,1)"},
        {"steamworks.IsSubscribed('0')", "r()", ""},
        {"steamworks.IsSubscribed('5')", "r(true)", "addons.IsSubscribed(5)"},
        {"steamworks.IsSubscribed('6')", "r(false)", "addons.IsSubscribed(6)"},
        {"steamworks.ShouldMountAddon('0')", "r()", ""},
        {"steamworks.SetShouldMountAddon('0', false)", "r()", ""},
        {"steamworks.SetShouldMountAddon('5', false)", "r()", "addons.SetShouldMount(5,0)"},
        {"steamworks.ShouldMountAddon('5')", "r(false)", "addons.ShouldMount(5)"},
        {"steamworks.ApplyAddons()", "r()",
         "addons.BeginApply() addons.ApplyMounts() addons.FinishApply() gamemodes.Refresh() filesystem.RefreshMounts()"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        ClearLog();
        // As the last argument the call expands to all its results, so a function without any
        // records "r()", while one returning nil would record an extra nil.
        ASSERT_TRUE(host->RunLua(std::string("record('r', ") + row.code + ")"));
        EXPECT_EQ(TakeEvents(), row.results);
        std::string calls;
        // Keeps the log lines of the interfaces under test, in order. For ApplyAddons that order
        // is the point: the mounts are applied before the gamemodes and the file system are
        // refreshed.
        for (const std::string& entry : Log())
            if (entry.rfind("ugc.", 0) == 0 || entry.rfind("friends.", 0) == 0 ||
                entry.rfind("remotestorage.", 0) == 0 || entry.rfind("addons.", 0) == 0 ||
                entry.rfind("gamemodes.", 0) == 0 || entry == "filesystem.RefreshMounts()")
                calls += (calls.empty() ? "" : " ") + entry;
        EXPECT_EQ(calls, row.calls);
    }
    // With the interfaces present no call may be refused; this also empties the reports before the
    // next part counts them.
    EXPECT_EQ(TooEarlyReports(), 0);

    // Without their Steam interfaces the calls are refused and reported.
    host->services.steamFriends = nullptr;
    host->services.steamUGC = nullptr;
    host->services.steamRemoteStorage = nullptr;
    ClearLog();
    // Ten calls, ten reports. The ids are 1 and not 0, so the refusal can't be mistaken for the
    // early return on zero. Nothing is raised to the script: an error would end the chunk at the
    // first call.
    ASSERT_TRUE(host->RunLua("record('r', steamworks.GetPlayerName('1')) steamworks.RequestPlayerInfo('1', print) "
                             "steamworks.ViewFile('1') steamworks.OpenWorkshop() steamworks.Subscribe('1') "
                             "steamworks.Unsubscribe('1') steamworks.Vote('1', true) steamworks.SetFavorite('1', true) "
                             "steamworks.SetFilePlayed('1') steamworks.SetFileCompleted('1')"));
    EXPECT_EQ(TakeEvents(), "r()");
    EXPECT_EQ(TooEarlyReports(), 10);
    EXPECT_TRUE(Log("ugc.").empty());
    EXPECT_TRUE(Log("friends.").empty());
}

TEST_F(SteamworksTest, PlayerNamesKnownAtOnceOrAfterTheirPersonaChange)
{
    StartWorkshop();
    const uint64_t known = 76561198000000007ull, unknown = 76561198000000008ull;
    friends.names[known] = "Known";
    friends.unknown.insert(unknown);

    ASSERT_TRUE(host->RunLua("steamworks.RequestPlayerInfo('" + std::to_string(known) +
                             "', function(...) record('cb', ...) end) record('returned')"));
    // For a known name the callback runs inside the request, before the next statement.
    EXPECT_EQ(TakeEvents(), "cb(\"Known\") returned()");

    // Not a function: Steam is only asked to fetch, nothing waits.
    ClearLog();
    ASSERT_TRUE(host->RunLua("steamworks.RequestPlayerInfo('" + std::to_string(unknown) + "', 5)"));
    // The 1 is Steam's flag for fetching the name without the avatar.
    EXPECT_EQ(Log("friends."), std::vector<std::string>{"friends.RequestUserInformation(" + std::to_string(unknown) + ",1)"});
    EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);

    ASSERT_TRUE(host->RunLua("steamworks.RequestPlayerInfo('" + std::to_string(unknown) +
                             "', function(...) record('cb', ...) end) record('returned')"));
    // The request has returned and the callback is still waiting for the name.
    EXPECT_EQ(TakeEvents(), "returned()");
    friends.names[unknown] = "Late";
    // Two events that must not end the wait: a name change of another player, and a change of this
    // player that doesn't include the name.
    StandIn::Steam::Broadcast(PersonaStateChange_t{known, k_EPersonaChangeName});
    StandIn::Steam::Broadcast(PersonaStateChange_t{unknown, k_EPersonaChangeStatus});
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "");
    // Name and status bits come together, so the module has to test for the name bit and not
    // compare the whole value.
    StandIn::Steam::Broadcast(PersonaStateChange_t{unknown, k_EPersonaChangeName | k_EPersonaChangeStatus});
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "cb(\"Late\")");
    // One call per request: the registration is gone after it, so later changes of the player
    // don't reach the script again.
    EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);

    // A job from before a restart ends at the next event without a call.
    ASSERT_TRUE(host->RunLua("steamworks.RequestPlayerInfo('" + std::to_string(unknown) +
                             "', function(...) record('cb', ...) end)"));
    host->StartLua();
    EndFavourites();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    // Another player and no change flags: for a job whose script is gone any event is enough to
    // end it, unlike the live job above, which ignored such events.
    StandIn::Steam::Broadcast(PersonaStateChange_t{1, 0});
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);
}

TEST_F(SteamworksTest, TheFavouritesCacheFetchesEveryPageOnceAndKeepsOneCopy)
{
    // Set before the start, because the fetch begins there and its first query already carries the
    // account.
    StandIn::Steam::SetSteamID(76561198123456789ull);
    StartWorkshop(false);
    ASSERT_EQ(UserQueries().size(), 1u);
    const StandIn::Steam::UGCQuery& first = *UserQueries()[0];
    // A query takes the account id, the low 32 bits of the 64-bit Steam id: 76561198123456789
    // becomes 163191061.
    EXPECT_EQ(first.account, uint32_t(76561198123456789ull & 0xffffffffu));
    EXPECT_EQ(first.listType, 5);
    EXPECT_EQ(first.matchingType, 2);
    EXPECT_EQ(first.sortOrder, 0);
    EXPECT_EQ(first.creatorApp, kApp);
    EXPECT_EQ(first.consumerApp, kApp);
    EXPECT_TRUE(first.returnOnlyIds);
    EXPECT_TRUE(Cache().IsRunning());

    // A restart while pages are fetched asks nothing more.
    host->StartLua();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    // Still the one query: the running fetch outlives the script state and is not started a second
    // time.
    EXPECT_EQ(UserQueries().size(), 1u);

    // Pages of 50, 50 and 20 carry the ids 1000 to 1119. After the second page 100 of 120 are
    // known, so a third is asked for; after that one the total is reached and the fetch ends.
    AnswerPage(1000, 50, 120);
    AnswerPage(1050, 50, 120);
    // Marked a favourite while the fetch runs: known at once, and kept.
    ASSERT_TRUE(host->RunLua("steamworks.SetFavorite('9', true)"));
    EXPECT_NE(std::find(Cache().Ids().begin(), Cache().Ids().end(), 9u), Cache().Ids().end());
    AnswerPage(1100, 20, 120);
    std::string pages;
    for (StandIn::Steam::UGCQuery* q : UserQueries())
        pages += std::to_string(q->page);
    EXPECT_EQ(pages, "123");
    EXPECT_FALSE(Cache().IsRunning());
    // The 120 fetched ids and the 9 that was added in between.
    EXPECT_EQ(Cache().Ids().size(), 121u);
    // The 120th favourite is there.
    EXPECT_NE(std::find(Cache().Ids().begin(), Cache().Ids().end(), 1119u), Cache().Ids().end());

    // The next start fetches again and the list is replaced, not doubled;
    // an item taken off the favourites is gone at once.
    host->StartLua();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    EXPECT_TRUE(Cache().IsRunning());
    AnswerPage(1000, 50, 120);
    AnswerPage(1050, 50, 120);
    AnswerPage(1100, 20, 120);
    // A list that was added to would hold more than 120. Id 9 is gone as well, since the pages of
    // this fetch don't contain it.
    EXPECT_EQ(Cache().Ids().size(), 120u);
    ASSERT_TRUE(host->RunLua("steamworks.SetFavorite('1119', false)"));
    EXPECT_EQ(std::count(Cache().Ids().begin(), Cache().Ids().end(), 1119u), 0);
    EXPECT_EQ(Warnings(), "");
}

TEST_F(SteamworksTest, AFailedFavouritesFetchWarnsAndTheNextStartAsksAgain)
{
    StartWorkshop(false);
    // Fills the list with the ids 1 to 3, which every failed fetch below has to leave alone.
    AnswerPage(1, 3, 3);
    ASSERT_EQ(Cache().Ids().size(), 3u);
    struct Row
    {
        const char* name;
        void (*arrange)(StandIn::Steam::ScriptedUGC& ugc);
        EResult code;   // k_EResultNone: the query never gets sent
        const char* warning;
    };
    const Row rows[] = {
        {"no query", [](StandIn::Steam::ScriptedUGC& u) { u.failCreateQuery = true; }, k_EResultNone,
         "SteamUGFavoritesCache invalid UGC handle!\n"},
        {"not sent", [](StandIn::Steam::ScriptedUGC& u) { u.failSendQuery = true; }, k_EResultNone,
         "SteamUGFavoritesCache invalid handle\n"},
        {"refused", [](StandIn::Steam::ScriptedUGC&) {}, k_EResultTimeout, "SteamUGFavoritesCache failed! Timed out\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        StandIn::ClearConsole();
        // Reset for every row, or the failure arranged by one row would also decide the next.
        ugc.failCreateQuery = ugc.failSendQuery = false;
        row.arrange(ugc);
        host->StartLua();
        // Only the refused row has a query that was sent and can be answered; the other two have
        // already failed inside StartLua().
        if (row.code != k_EResultNone)
        {
            ugc.CompleteQuery(UserQueries().back()->handle, row.code, 0, 0);
            StandIn::Steam::Pump();
        }
        EXPECT_EQ(Warnings(), row.warning);
        EXPECT_FALSE(Cache().IsRunning());
        // The earlier list still answers.
        EXPECT_EQ(Cache().Ids().size(), 3u);
    }
    ugc.failCreateQuery = ugc.failSendQuery = false;
    // Counted just before the start, so the check doesn't depend on how many queries the failed
    // rows left behind.
    const size_t asked = UserQueries().size();
    host->StartLua();
    EXPECT_EQ(UserQueries().size(), asked + 1);
    // A successful answer with no items does empty the list, in contrast to a failed one, which
    // keeps it.
    AnswerPage(1, 0, 0);
    EXPECT_TRUE(Cache().Ids().empty());

    // Without Steam's Workshop there is nothing to ask, and nothing to warn about.
    StandIn::ClearConsole();
    host->services.steamUGC = nullptr;
    host->StartLua();
    // The same count as after the last start: without the interface no query was added.
    EXPECT_EQ(UserQueries().size(), asked + 1);
    EXPECT_EQ(Warnings(), "");
}
} // namespace
