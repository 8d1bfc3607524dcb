// The steamworks item queries through the script API: one item's details
// and its error forms, the user's vote state, list pages walked by 50, and
// Steam files downloaded into the cache (packed or not).
#include <functional>

#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Compression/Compression.h"
#include "WorkshopTest.h"

namespace
{
// got: the callback's arguments; cb records "cb(n)" with their count.
const char* kCapture = R"lua(
function cb(...)
  got = {...}
  record("cb", select('#', ...))
end
)lua";

class SteamworksQueryTest : public WorkshopTest
{
protected:
    // The log is cleared after the start, so calls made while starting up do not count in the
    // tests.
    void StartQueries()
    {
        StartWorkshop();
        ASSERT_TRUE(host->RunLua(kCapture, "capture"));
        ClearLog();
    }

    // Counts the matching reports, then drops all of them, the others included, so a second call
    // starts from zero.
    int TooEarlyReports()
    {
        int n = 0;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
            if (report.message.find("Calling steamworks functions too early.") != std::string::npos)
                ++n;
        host->services.reporter.luaErrors.clear();
        return n;
    }

    // The latest query answered with ids first, first + 1, ... (count of them).
    void AnswerIds(uint64_t first, uint32_t count, uint32_t total, EResult code = k_EResultOK)
    {
        // Works on the newest query, so the script call or the previous page must already have
        // made it. AnswerIds(51, 50, 200) fills in ids 51 to 100 and reports 200 matches in all;
        // the results are appended, so the query should have none yet.
        StandIn::Steam::UGCQuery* q = ugc.LastQuery();
        ASSERT_NE(q, nullptr);
        for (uint32_t i = 0; i < count; ++i)
            q->results.push_back(StandIn::Steam::ScriptedUGC::Details(first + i, "", 0));
        ugc.CompleteQuery(q->handle, code, count, total);
        StandIn::Steam::Pump();
    }

    // Needs a callback to have run, since it reads got. An empty result list gives "".
    std::string Results() { return host->Eval("table.concat(got[1].results, ',')"); }
};

TEST_F(SteamworksQueryTest, FileInfoBuildsTheDetailsTableWithoutLosingPrecision)
{
    StartQueries();
    // The owner id lies above 2^53, where a Lua number can no longer hold every integer, so it has
    // to reach the script as a string to keep its last digits.
    const uint64_t id = 3000000001ull, owner = 76561198000000002ull;
    StandIn::Steam::UGCItem& item = Item(id, 1700000003, "Tools");
    // An alias into the scripted item: the changes made to item.details further down decide what
    // the second query answers.
    SteamUGCDetails_t& d = item.details;
    snprintf(d.m_rgchDescription, sizeof(d.m_rgchDescription), "%s", "Some tools");
    snprintf(d.m_rgchTags, sizeof(d.m_rgchTags), "%s", "Addon,Tool");
    d.m_ulSteamIDOwner = owner;
    d.m_rtimeCreated = 1700000001;
    // The invalid handle is all ones; the script must see "0" instead of those digits.
    d.m_hFile = k_UGCHandleInvalid;
    // Close to the top of the 64-bit range but not the invalid handle, so its digits must come
    // through unchanged.
    d.m_hPreviewFile = 18446744073709551000ull;
    // 2^24 + 1, the first integer a 32-bit float cannot hold; a size that passed through one would
    // read 16777216.
    d.m_nFileSize = 16777217;
    d.m_nPreviewFileSize = 99;
    d.m_eVisibility = 2;
    d.m_bBanned = true;
    d.m_flScore = 0.75f;
    d.m_unVotesUp = 3;
    d.m_unVotesDown = 1;
    d.m_unNumChildren = 2;
    // Subscription and mounting are separate: subscribed gives installed = true, while mount =
    // false gives disabled = true.
    host->engine.fileSystem.Addons().subscribed.insert(id);
    host->engine.fileSystem.Addons().mount[id] = false;

    ASSERT_TRUE(host->RunLua("steamworks.FileInfo('" + std::to_string(id) + "', cb)"));
    StandIn::Steam::UGCQuery* q = ugc.LastQuery();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->kind, "details");
    EXPECT_TRUE(q->returnChildren);
    // These fields belong to the query, not the item, so they can be set only once FileInfo has
    // made the query, and must be set before it is answered.
    q->previewUrl = std::make_unique<std::string>("https://cdn.example/p.png");
    // 2^53 + 1 would turn into 9007199254740992 as a Lua number, so the children have to be
    // strings; the type() row checks this as well.
    q->children = {9007199254740993ull, 18446744073709551557ull};
    // Descriptor 2 comes back as the word "gore", 7 as its plain number.
    q->contentDescriptors = {EUGCContentDescriptorID(2), EUGCContentDescriptorID(7)};
    EXPECT_EQ(TakeEvents(), "");
    AnswerDetails(k_EResultOK, 1);
    ASSERT_EQ(TakeEvents(), "cb(1)");

    struct Row
    {
        const char* expression;
        std::string value;
    };
    // The other rows cover 23 keys between them, and the last row counts the table's keys, so a
    // field added to the table fails here until it gets a row. The total of 4 is the 3 votes up
    // plus the 1 down.
    const Row rows[] = {
        {"got[1].id", "3000000001"},
        {"got[1].title", "Tools"},
        {"got[1].description", "Some tools"},
        {"got[1].fileid", "0"},
        {"got[1].previewid", "18446744073709551000"},
        {"got[1].owner", std::to_string(owner)},
        {"string.format('%d', got[1].created)", "1700000001"},
        {"string.format('%d', got[1].updated)", "1700000003"},
        {"tostring(got[1].banned)", "true"},
        {"got[1].tags", "Addon,Tool"},
        {"string.format('%d', got[1].size)", "16777217"},
        {"got[1].visibility", "2"},
        {"got[1].previewsize", "99"},
        {"tostring(got[1].installed)", "true"},
        {"tostring(got[1].disabled)", "true"},
        {"got[1].score", "0.75"},
        {"got[1].up .. ' ' .. got[1].down .. ' ' .. got[1].total", "3 1 4"},
        {"got[1].previewurl", "https://cdn.example/p.png"},
        {"type(got[1].children[1]) .. ' ' .. table.concat(got[1].children, ' ')",
         "string 9007199254740993 18446744073709551557"},
        {"table.concat(got[1].content_descriptors, ' ')", "gore 7"},
        {"got[1].ownername", "Unnammed Player"},
        {"(function() local n = 0 for _ in pairs(got[1]) do n = n + 1 end return n end)()", "23"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(host->Eval(row.expression), row.value) << row.expression;
    // The owner's name is not known yet, so it is requested from Steam, once and by name only, and
    // the table goes out with a placeholder instead of waiting.
    EXPECT_EQ(Log("friends.RequestUserInformation"),
              std::vector<std::string>{"friends.RequestUserInformation(" + std::to_string(owner) + ",1)"});

    // A hidden item, a known owner, no preview URL, failing children, a
    // subscribed item that mounts; VoteInfo answers the same way.
    friends.names[owner] = "Owner";
    // An empty title is what marks the item as hidden. The description is still "Some tools" in
    // the details, and the hidden text must replace it too.
    item.details.m_rgchTitle[0] = '\0';
    item.details.m_unNumChildren = 3;
    item.details.m_hFile = 12;
    ASSERT_TRUE(host->RunLua("steamworks.VoteInfo('" + std::to_string(id) + "', cb)"));
    // Three children are announced but cannot be read: the list is then empty, and the rest of the
    // table is still delivered.
    ugc.LastQuery()->childrenFail = true;
    host->engine.fileSystem.Addons().mount[id] = true;
    AnswerDetails(k_EResultOK, 1);
    ASSERT_EQ(TakeEvents(), "cb(1)");
    EXPECT_EQ(host->Eval("got[1].title .. '|' .. got[1].description .. '|' .. got[1].ownername .. '|' .. "
                         "got[1].previewurl .. '|' .. #got[1].children .. '|' .. got[1].fileid .. '|' .. "
                         "tostring(got[1].disabled)"),
              "Hidden addon|This workshop item was hidden by its author. You may not be able to use it.|Owner||0|12|"
              "false");
}

TEST_F(SteamworksQueryTest, FileInfoAndVoteInfoAnswerEachFailureOnceAndEnd)
{
    StartQueries();
    Item(5);
    // Item 6 is there only to be the wrong answer in the "another id" row.
    Item(6);
    struct Row
    {
        const char* name;
        std::function<void()> before;  // after the call, before the answer
        std::function<void()> answer;
        const char* error;
        const char* warning;  // a part of it, or "" for none
    };
    // The error is a negative number where no usable result arrived, and Steam's own result code
    // where the query itself failed, such as 16 for the timeout.
    const Row rows[] = {
        {"invalid handle", [&] { ugc.failCreateQuery = true; }, [] {}, "-1", ""},
        {"not sent", [&] { ugc.failSendQuery = true; }, [] {}, "-2", ""},
        {"timed out", [] {}, [&] { AnswerDetails(EResult(16), 1); }, "16", "steamworks.FileInfo() failed (Timed out)"},
        {"i/o failure",
         [] {},
         [&] {
             // The final true marks an I/O failure. It overrides the k_EResultOK beside it, and
             // the script gets 1.
             ugc.CompleteQuery(ugc.LastQuery()->handle, k_EResultOK, 1, 1, true);
             StandIn::Steam::Pump();
         },
         "1", "steamworks.FileInfo() failed"},
        {"two results",
         [] {},
         [&] {
             // The query already holds the item asked for, the entry that the "id 0" row
             // overwrites, so this one makes two.
             ugc.LastQuery()->results.push_back(StandIn::Steam::ScriptedUGC::Details(5, "x", 0));
             AnswerDetails(k_EResultOK, 2);
         },
         "-3", ""},
        {"read fails", [] {}, [&] { ugc.LastQuery()->failedReads.insert(0); AnswerDetails(k_EResultOK, 1); }, "-4", ""},
        {"id 0", [] {}, [&] { ugc.LastQuery()->results[0].m_nPublishedFileId = 0; AnswerDetails(k_EResultOK, 1); },
         "-5", ""},
        {"another id", [] {}, [&] { ugc.LastQuery()->results[0] = ugc.items[6].details; AnswerDetails(k_EResultOK, 1); },
         "-5", ""},
    };
    // Both functions share one table, warnings included: a failed VoteInfo is also expected to
    // name steamworks.FileInfo().
    for (const char* function : {"FileInfo", "VoteInfo"})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(function) + ": " + row.name);
            ugc.failCreateQuery = ugc.failSendQuery = false;
            StandIn::ClearConsole();
            // Runs ahead of the script call, because the create and send switches must be on when
            // the query is made.
            row.before();
            ASSERT_TRUE(host->RunLua(std::string("steamworks.") + function + "('5', cb)"));
            row.answer();
            // Most answers have pumped already; this extra round would bring out a second
            // callback, and the event list must hold exactly one.
            StandIn::Steam::Pump();
            EXPECT_EQ(TakeEvents(), "cb(1)");
            EXPECT_EQ(host->Eval("got[1].error"), row.error);
            // An empty warning means that the console must stay silent, not that it goes
            // unchecked.
            if (*row.warning)
                EXPECT_NE(Warnings().find(row.warning), std::string::npos) << Warnings();
            else
                EXPECT_EQ(Warnings(), "");
            EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);
        }
    ugc.failCreateQuery = ugc.failSendQuery = false;

    // Ids that read as 0 never reach Steam nor call back; a callback that is
    // no function is a type error.
    ClearLog();
    ASSERT_TRUE(host->RunLua("steamworks.FileInfo('0', cb) steamworks.FileInfo('x', cb) steamworks.VoteInfo('0', cb)"));
    EXPECT_EQ(host->Eval("select(2, pcall(steamworks.FileInfo, '5', 1))"),
              "bad argument #2 to '?' (function expected, got number)");
    EXPECT_TRUE(Log("ugc.").empty());
    EXPECT_EQ(TakeEvents(), "");

    // A job from before a restart calls nothing and frees its query.
    ASSERT_TRUE(host->RunLua("steamworks.FileInfo('5', cb)"));
    host->StartLua();
    EndFavourites();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    // Both scripts are loaded into the new state, so that a callback arriving there by mistake
    // would be recorded.
    ASSERT_TRUE(host->RunLua(kCapture, "capture"));
    const auto& queries = ugc.Queries();
    // Steam still answers the query left open by the restart. Looking for releases == 0 finds it
    // and passes over those already released by the rows above.
    for (const auto& q : queries)
        if (q->kind == "details" && q->releases == 0)
            ugc.CompleteQuery(q->handle, k_EResultOK, 1, 1);
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(SteamworksQueryTest, FileUserInfoGivesTheVoteAndFavouriteOrAnErrorText)
{
    StartQueries();
    struct Row
    {
        const char* name;
        GetUserItemVoteResult_t result;
        bool ioFailure;
        const char* expected;
    };
    // The last row succeeds but for item 6 when 5 was asked, and so must end as a failure with the
    // generic text.
    const Row rows[] = {
        {"voted up", {5, k_EResultOK, true, false, false}, false, "true false true"},
        {"voted down", {5, k_EResultOK, false, true, false}, false, "false true true"},
        {"failed", {5, EResult(16), false, false, false}, false, "Timed out"},
        {"another id", {6, k_EResultOK, true, false, false}, false, "Generic failure"},
    };
    // Source of the third word, "true", in the first two rows; the vote result from Steam does not
    // carry it.
    ASSERT_TRUE(host->RunLua("steamworks.SetFavorite('5', true)"));
    // Gives the error text if there is one, otherwise the three flags, so a single expression
    // serves successes and failures.
    const char* show = "got[1].error or (tostring(got[1].voted_up) .. ' ' .. tostring(got[1].voted_down) .. ' ' .. "
                       "tostring(got[1].favorite))";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ClearLog();
        ASSERT_TRUE(host->RunLua("steamworks.FileUserInfo('5', cb)"));
        EXPECT_EQ(Log("ugc.GetItemVote"), std::vector<std::string>{"ugc.GetItemVote(5)"});
        StandIn::Steam::Complete(ugc.LastCall(), row.result, row.ioFailure);
        StandIn::Steam::Pump();
        EXPECT_EQ(TakeEvents(), "cb(1)");
        EXPECT_EQ(host->Eval(show), row.expected);
        EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);
    }

    // Not a favourite; the call cannot be made.
    ASSERT_TRUE(host->RunLua("steamworks.SetFavorite('5', false) steamworks.FileUserInfo('5', cb)"));
    StandIn::Steam::Complete(ugc.LastCall(), GetUserItemVoteResult_t{5, k_EResultOK, false, false, false});
    StandIn::Steam::Pump();
    EXPECT_EQ(host->Eval(show), "false false false");
    ugc.failCalls = true;
    ASSERT_TRUE(host->RunLua("steamworks.FileUserInfo('5', cb)"));
    // No Pump comes before this: with no call to wait for, the error is delivered during
    // FileUserInfo itself.
    EXPECT_EQ(host->Eval("got[1].error"), "Invalid API Call Handle");
    ugc.failCalls = false;
    // The loop took its own events, so these two belong to the two calls after it.
    EXPECT_EQ(TakeEvents(), "cb(1) cb(1)");
}

TEST_F(SteamworksQueryTest, GetListArgumentsChooseTheQuery)
{
    StandIn::Steam::SetSteamID(76561198123456789ull);
    StartQueries();
    // A user query takes the account id, the low 32 bits of the Steam ID: 76561198123456789 gives
    // 163191061.
    const std::string own = std::to_string(uint32_t(76561198123456789ull & 0xFFFFFFFFu));
    const std::string other = std::to_string(uint32_t(76561198000000009ull & 0xFFFFFFFFu));
    struct Row
    {
        const char* arguments;  // before the callback
        const char* query;      // kind, type or list, account, page, days, required, excluded
        const char* numresults; // of a page of 50 out of 500
    };
    // Arguments are type, tags, offset, count, days and user. A count of 100 or -1 becomes 50,
    // while 0 still asks and returns nothing. Days of 0 become 7 and 400 becomes 365; any given
    // days also switch 'popular' from type 0 to 10 and drop the ServerContent exclusion. Offset
    // 120 lands on page 3, as 120 / 50 + 1. Tags end at the first entry that is not a string.
    const Row rows[] = {
        {"'popular', {}, 0, 100, 0, ''", "all 0 - 1 7 [] [ServerContent]", "50"},
        {"'popular', {}, 0, 10, 30, ''", "all 10 - 1 30 [] []", "10"},
        {"'popular', {}, 0, -1, 400, ''", "all 10 - 1 365 [] []", "50"},
        {"'trending', {}, 0, 5, 0, ''", "all 3 - 1 7 [] [ServerContent]", "5"},
        {"'latest', {}, 120, 5, 0, ''", "all 1 - 3 7 [] [ServerContent]", "5"},
        {"'friends', {}, 0, 5, 0, ''", "all 5 - 1 7 [] []", "5"},
        {"'friend_favs', {}, 0, 5, 0, ''", "all 4 - 1 7 [] []", "5"},
        {"'followed', {}, 0, 5, 0, ''", "all 7 - 1 7 [] []", "5"},
        {"'followed', {}, 0, 5, 0, '76561198000000009'", "user 8 ACCOUNT 1 7 [] []", "5"},
        {"'favorite', {}, 0, 5, 0, ''", "user 5 OWN 1 7 [] [ServerContent]", "5"},
        {"'other', {'a', 'b', nil, 'd'}, 0, 5, 0, ''", "all 0 - 1 7 [a,b] [ServerContent]", "5"},
        {"'latest', {'a', 2, 'c'}, 0, 0, 0, ''", "all 1 - 1 7 [a] [ServerContent]", "0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.arguments);
        const size_t before = ugc.Queries().size();
        ASSERT_TRUE(host->RunLua(std::string("steamworks.GetList(") + row.arguments + ", cb)"));
        // Exactly one new query per call; LastQuery() below would otherwise describe a different
        // one.
        ASSERT_EQ(ugc.Queries().size(), before + 1);
        StandIn::Steam::UGCQuery* q = ugc.LastQuery();
        auto join = [](const std::vector<std::string>& list) {
            std::string text;
            for (const std::string& s : list)
                text += (text.empty() ? "" : ",") + s;
            return "[" + text + "]";
        };
        // User queries are described by list type and account, the others by query type with "-"
        // for the account.
        std::string query = q->kind + " " + std::to_string(q->kind == "user" ? q->listType : q->queryType) + " " +
                            (q->kind == "user" ? std::to_string(q->account) : "-") + " " + std::to_string(q->page) +
                            " " + std::to_string(q->trendDays) + " " + join(q->requiredTags) + " " +
                            join(q->excludedTags);
        // ACCOUNT and OWN stand for ids computed above, which keeps the long numbers out of the
        // table.
        std::string expected = row.query;
        if (expected.find("ACCOUNT") != std::string::npos)
            expected.replace(expected.find("ACCOUNT"), 7, other);
        if (expected.find("OWN") != std::string::npos)
            expected.replace(expected.find("OWN"), 3, own);
        EXPECT_EQ(query, expected);
        EXPECT_TRUE(q->returnOnlyIds);
        EXPECT_EQ(q->matchingType, 2);
        EXPECT_EQ(q->creatorApp, kApp);
        EXPECT_EQ(q->consumerApp, kApp);
        // A full page, so the number of results depends on the requested count alone, while
        // totalresults stays at the 500 Steam reports.
        AnswerIds(1000, 50, 500);
        EXPECT_EQ(TakeEvents(), "cb(1)");
        EXPECT_EQ(host->Eval("got[1].numresults .. ' ' .. got[1].totalresults"), std::string(row.numresults) + " 500");
    }

    // Wrong argument types are errors; nothing is asked.
    const size_t before = ugc.Queries().size();
    EXPECT_EQ(host->Eval("select(2, pcall(steamworks.GetList, 'popular', {}, 'x', 1, 1, '', cb))"),
              "bad argument #3 to '?' (number expected, got string)");
    EXPECT_EQ(host->Eval("select(2, pcall(steamworks.GetList, 'popular', {}, 0, 1, 1, '', 1))"),
              "bad argument #7 to '?' (function expected, got number)");
    EXPECT_EQ(ugc.Queries().size(), before);
}

TEST_F(SteamworksQueryTest, GetListWalksPagesAndEndsOnShortOrEmptyPages)
{
    StartQueries();
    // Lists the page of each "all" query since the last Reset, so a page asked for twice or one
    // too many shows up.
    auto pages = [&] {
        std::string text;
        for (const auto& q : ugc.Queries())
            if (q->kind == "all")
                text += (text.empty() ? "" : ",") + std::to_string(q->page);
        return text;
    };

    // Offset 30: results 30 to 49 of page 1, then the first 30 of page 2.
    ASSERT_TRUE(host->RunLua("steamworks.GetList('latest', {}, 30, 50, 0, '', cb)"));
    AnswerIds(1, 50, 200);
    // The first page gives only 20 of the 50 wanted, so the script must not be called yet.
    EXPECT_EQ(TakeEvents(), "");
    AnswerIds(51, 50, 200);
    EXPECT_EQ(TakeEvents(), "cb(1)");
    EXPECT_EQ(pages(), "1,2");
    // Ids equal their place in the list here: 31 to 50 come from page 1 and 51 to 80 from page 2,
    // which makes 50.
    EXPECT_EQ(host->Eval("got[1].numresults .. ' ' .. got[1].totalresults .. ' ' .. got[1].results[1] .. ' ' .. "
                         "got[1].results[50] .. ' ' .. type(got[1].results[1])"),
              "50 200 31 80 string");

    struct Row
    {
        const char* name;
        const char* call;
        std::function<void()> answers;
        const char* pages;
        const char* results;
    };
    const Row rows[] = {
        // A short page before the offset adds nothing: the walk ends.
        {"short page before the offset", "steamworks.GetList('latest', {}, 30, 50, 0, '', cb)",
         [&] { AnswerIds(1, 20, 200); }, "1", ""},
        // A short page walked to its end: the next page, never the same again.
        {"short page walked", "steamworks.GetList('latest', {}, 0, 50, 0, '', cb)",
         [&] {
             // Page 1 holds 40 of its 50, and the total of 200 says there is more. Page 2 then
             // supplies the missing 10, ids 51 to 60.
             AnswerIds(1, 40, 200);
             AnswerIds(51, 50, 200);
         },
         "1,2", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,"
                "36,37,38,39,40,51,52,53,54,55,56,57,58,59,60"},
        // Unreadable results still count as walked.
        {"unreadable results", "steamworks.GetList('latest', {}, 45, 10, 0, '', cb)",
         [&] {
             // These are indexes from 0, so ids 47 and 48 are lost. Page 1 yields 46, 49 and 50
             // from offset 45, and page 2 fills in 51 to 57 to reach 10. They must be set before
             // the page is answered, since that is when it is read.
             ugc.LastQuery()->failedReads = {46, 47};
             AnswerIds(1, 50, 200);
             AnswerIds(51, 50, 200);
         },
         "1,2", "46,49,50,51,52,53,54,55,56,57"},
        {"all there is", "steamworks.GetList('latest', {}, 0, 50, 0, '', cb)", [&] { AnswerIds(1, 3, 3); }, "1",
         "1,2,3"},
        {"no results", "steamworks.GetList('latest', {}, 0, 50, 0, '', cb)", [&] { AnswerIds(1, 0, 0); }, "1", ""},
        {"failed", "steamworks.GetList('latest', {}, 0, 50, 0, '', cb)",
         [&] { AnswerIds(1, 5, 5, EResult(16)); }, "1", ""},
        {"cannot be made", "steamworks.GetList('latest', {}, 0, 50, 0, '', cb)", [] {}, "1", ""},
        {"not sent", "steamworks.GetList('latest', {}, 0, 50, 0, '', cb)", [] {}, "1", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Forgets the earlier queries, which pages() would list along with this row's.
        ugc.Reset();
        StandIn::ClearConsole();
        ugc.failCreateQuery = std::string(row.name) == "cannot be made";
        ugc.failSendQuery = std::string(row.name) == "not sent";
        ASSERT_TRUE(host->RunLua(row.call));
        row.answers();
        EXPECT_EQ(TakeEvents(), "cb(1)");
        // Failures deliver a results table as well, just an empty one; even the five ids of the
        // "failed" row are not passed on.
        EXPECT_EQ(Results(), row.results);
        // Without a created query there is no page to compare.
        if (!ugc.failCreateQuery)
            EXPECT_EQ(pages(), row.pages);
        // Only two of the failures print a warning; a query that is not sent ends silently with an
        // empty list.
        const std::string warning = std::string(row.name) == "failed"           ? "steamworks.GetList failed! Timed out\n"
                                    : std::string(row.name) == "cannot be made" ? "k_UGCQueryHandleInvalid!\n"
                                                                                : "";
        EXPECT_EQ(Warnings(), warning);
        EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);
    }
    ugc.failCreateQuery = ugc.failSendQuery = false;
}

TEST_F(SteamworksQueryTest, DownloadWritesTheFileOrItsUnpackedBytes)
{
    StartQueries();
    const std::string text = "unpacked text of a saved file, long enough to be worth packing";
    Vantor::AutoBuffer packed;
    ASSERT_TRUE(Vantor::Compression::LZMA::Compress(text.data(), unsigned(text.size()), packed, 5, 1 << 16));
    // The length is passed along because packed data may contain zero bytes.
    const std::string lzma(static_cast<const char*>(packed.GetBase()), packed.GetWritten());
    // Valid properties, a declared size of 4 GiB and one byte of data.
    const std::string huge("\x5d\x00\x00\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00", 14);

    struct Row
    {
        uint64_t handle;
        const char* uncompress;
        std::string bytes;
        const char* path;       // the callback's argument, "" for none
        std::string written;
    };
    // Bytes that do not unpack, as for 13 and 14, are written as they came but still under the
    // ".unpacked" name. The 14 bytes of huge declare 4 GiB, and only those 14 may end up in the
    // file.
    const Row rows[] = {
        {11, "false", "raw bytes", "cache/workshop/11.cache", "raw bytes"},
        {12, "true", lzma, "cache/workshop/12.unpacked.cache", text},
        {13, "true", "not packed at all", "cache/workshop/13.unpacked.cache", "not packed at all"},
        {14, "true", huge, "cache/workshop/14.unpacked.cache", huge},
        {15, "false", "", "", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.handle);
        // Handle 15 gets no stored file: Steam reports success, but there is nothing to read, and
        // the callback comes without arguments.
        if (!row.bytes.empty())
            storage.files[row.handle] = {kApp, "file.bin", row.bytes, true};
        ClearLog();
        ASSERT_TRUE(host->RunLua("steamworks.Download('" + std::to_string(row.handle) + "', " + row.uncompress +
                                 ", cb)"));
        EXPECT_EQ(Log("remotestorage.DownloadFile"),
                  std::vector<std::string>{"remotestorage.DownloadFile(" + std::to_string(row.handle) + ",1)"});
        StandIn::Steam::Complete(storage.LastCall(), RemoteStorageDownloadUGCResult_t{k_EResultOK, row.handle});
        StandIn::Steam::Pump();
        // An empty path means that cb must be called with no argument at all, hence "cb(0)"
        // instead of a nil counted as one.
        if (*row.path)
        {
            EXPECT_EQ(TakeEvents(), "cb(1)");
            EXPECT_EQ(host->Eval("got[1]"), row.path);
            std::string contents;
            ASSERT_TRUE(host->engine.fileSystem.ReadFile(row.path, "MOD", contents));
            EXPECT_EQ(contents, row.written);
        }
        else
            EXPECT_EQ(TakeEvents(), "cb(0)");
        EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);
    }

    // A cached file answers at once; each form has its own file.
    ClearLog();
    ASSERT_TRUE(host->RunLua("steamworks.Download('11', false, cb) record('returned')"));
    // The callback is recorded before 'returned', so a cached file is answered inside Download,
    // without waiting for Steam.
    EXPECT_EQ(TakeEvents(), "cb(1) returned()");
    EXPECT_EQ(host->Eval("got[1]"), "cache/workshop/11.cache");
    EXPECT_TRUE(Log("remotestorage.").empty());
    // Only 11.cache exists, so the unpacked form of the same handle has to be downloaded again.
    ASSERT_TRUE(host->RunLua("steamworks.Download('11', true, cb)"));
    EXPECT_EQ(Log("remotestorage.DownloadFile").size(), 1u);
    StandIn::Steam::Complete(storage.LastCall(), RemoteStorageDownloadUGCResult_t{k_EResultFail, 11});
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "cb(0)");

    // Failures: Steam's code, an I/O failure, no call at all; handles 0 and
    // all ones do nothing.
    storage.files[16] = {kApp, "f", "bytes", true};
    ASSERT_TRUE(host->RunLua("steamworks.Download('16', false, cb)"));
    // The result says OK, but the I/O failure flag must win.
    StandIn::Steam::Complete(storage.LastCall(), RemoteStorageDownloadUGCResult_t{k_EResultOK, 16}, true);
    StandIn::Steam::Pump();
    storage.failDownload = true;
    // Also shows that the failed attempt left no cache file behind, as that would answer with a
    // path.
    ASSERT_TRUE(host->RunLua("steamworks.Download('16', false, cb)"));
    EXPECT_EQ(TakeEvents(), "cb(0) cb(0)");
    storage.failDownload = false;
    ClearLog();
    // 18446744073709551615 is 2^64 - 1, the invalid handle. Unlike a failed download, these two
    // give no callback at all.
    ASSERT_TRUE(host->RunLua("steamworks.Download('0', false, cb) steamworks.Download('18446744073709551615', true, cb)"));
    EXPECT_TRUE(Log("remotestorage.").empty());
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(StandIn::Steam::LiveRegistrationCount(), 0);
}

TEST_F(SteamworksQueryTest, WithoutTheirSteamInterfaceTheQueriesAreRefused)
{
    StartQueries();
    // Taken away after the start, so the functions exist in Lua and have to check for the
    // interface on each call.
    host->services.steamUGC = nullptr;
    host->services.steamRemoteStorage = nullptr;
    ClearLog();
    // All six calls sit in one chunk that must still succeed: a refusal is reported without
    // raising a Lua error, or the calls after the first would never run.
    ASSERT_TRUE(host->RunLua("steamworks.FileInfo('5', cb) steamworks.VoteInfo('5', cb) "
                             "steamworks.FileUserInfo('5', cb) steamworks.GetList('popular', {}, 0, 1, 0, '', cb) "
                             "steamworks.Download('5', false, cb) "
                             "steamworks.Publish('addons/a', 'addons/a.jpg', 't', 'd', {}, cb)"));
    EXPECT_EQ(TooEarlyReports(), 6);
    StandIn::Steam::Pump();
    // A refused call drops its callback, so the error report is the only sign of it, even after a
    // Pump.
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_TRUE(Log("ugc.").empty());
    EXPECT_TRUE(Log("remotestorage.").empty());
}
} // namespace
