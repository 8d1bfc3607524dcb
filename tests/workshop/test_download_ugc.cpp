// steamworks.DownloadUGC through the script API: argument rules, the queue's
// service order and hook sequence, every outcome of the details query and the
// download, a burst of requests that fail at once, and a menu restart.
#include "WorkshopTest.h"

namespace
{
using StandIn::Steam::UGCItem;

// The row functions take a DownloadUGCTest& but are written inside a test class derived from it.
// C++ does not let a derived class reach protected non-static members through a reference to its
// base, so these names are made public here.
class DownloadUGCTest : public WorkshopTest
{
public:
    // For the rows of the outcome table.
    using MenuTest::host;
    using MenuTest::RemoveGameFile;
    using MenuTest::WriteGameFile;
    using WorkshopTest::ugc;
};

TEST_F(DownloadUGCTest, ArgumentsAreCheckedBeforeAnythingReachesSteam)
{
    StartWorkshop();
    // Starting the menu already ran a favourites query, so the log is cleared to let the later
    // checks see just the calls made from here on.
    ClearLog();
    // An id that reads as 0 ends the call before the callback is looked at.
    EXPECT_TRUE(host->RunLua("steamworks.DownloadUGC('abc', function() record('cb') end)"));
    EXPECT_TRUE(host->RunLua("steamworks.DownloadUGC('0', 1)"));
    // The id is valid this time, so the callback's type is checked. pcall returns false and the
    // message, and select(2, ...) keeps the message. Lua has no name for a function called through
    // pcall, hence the '?'.
    EXPECT_EQ(host->Eval("select(2, pcall(steamworks.DownloadUGC, '5', 'x'))"),
              "bad argument #2 to '?' (function expected, got string)");
    EXPECT_TRUE(Log("ugc.").empty());
    // Delivers whatever Steam result might be waiting, so that the empty event list also rules out
    // a late callback.
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "");

    // Without the Workshop interface the call is refused and reported.
    host->services.steamUGC = nullptr;
    // RunLua still succeeds: the refusal shows up as one error at the reporter, not as a failed
    // script.
    EXPECT_TRUE(host->RunLua("fetch('5')"));
    ASSERT_EQ(host->services.reporter.luaErrors.size(), 1u);
    EXPECT_NE(host->services.reporter.luaErrors[0].message.find("Calling steamworks functions too early."),
              std::string::npos);
    // Two more frames show that the refused request was not queued to be started later.
    host->Frames(2);
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_TRUE(Log("ugc.").empty());
}

// An idle queue starts a request inside the DownloadUGC call itself, and later ones wait. The
// totals hook carries the number waiting, then the number requested since the queue was last
// empty: request 1 gives 1,1 and at once 0,1, and the next three give 1,2 then 2,3 then 3,4. The
// waiting ones are taken from the newest end, so the order is 1, 4, 3, 2.
TEST_F(DownloadUGCTest, RequestsAreServedFirstThenNewestWithTotalsAndOneEnd)
{
    StartWorkshop();
    for (PublishedFileId_t id = 1; id <= 4; ++id)
    {
        UGCItem& item = Item(id, 500, ("T" + std::to_string(id)).c_str());
        item.state = k_EItemStateInstalled;
        item.hasInstallInfo = true;
        // The installed copy is as new as the details' update time of 500, so no download is
        // needed and each job ends as soon as its details arrive.
        item.timeStamp = 500;
        // A Windows path with backslashes. The script must receive the part from "content" on,
        // with forward slashes, as the path built below expects.
        host->engine.fileSystem.Addons().itemPaths[id] =
            "C:\\Steam\\steamapps\\workshop\\content\\" + std::to_string(kApp) + "\\" + std::to_string(id);
    }
    ASSERT_TRUE(host->RunLua("fetch('1') fetch('2') fetch('3') fetch('4')"));
    EXPECT_EQ(TakeEvents(),
              "WorkshopDownloadTotals(nil,1,1) WorkshopDownloadTotals(nil,0,1) "
              "WorkshopDownloadFile(nil,\"1\",\"0\",\"1\",0) "
              "WorkshopDownloadTotals(nil,1,2) WorkshopDownloadTotals(nil,2,3) WorkshopDownloadTotals(nil,3,4)");

    std::string served;
    for (const char* expected : {"1", "4", "3", "2"})
    {
        // Answering one job starts the next within the same delivery, so the latest query belongs
        // to the next id on each turn. Each query asks for a single item.
        StandIn::Steam::UGCQuery* q = ugc.LastQuery();
        ASSERT_EQ(q->ids.size(), 1u);
        served += std::to_string(q->ids[0]);
        EXPECT_EQ(std::to_string(q->ids[0]), expected);
        AnswerDetails(k_EResultOK, 1);
    }
    EXPECT_EQ(served, "1432");
    const std::string path = "\"" + AppContent() + "/";
    // For each job the file hook comes twice, first with the id as a placeholder title and then
    // with the real details. The callback runs before WorkshopDownloadedFile, and WorkshopEnd
    // comes once, after the last job.
    EXPECT_EQ(TakeEvents(),
              "WorkshopDownloadFile(nil,\"1\",\"77\",\"T1\",1234) cb(" + path + "1\") WorkshopDownloadedFile(nil,\"1\") "
              "WorkshopDownloadTotals(nil,2,4) WorkshopDownloadFile(nil,\"4\",\"0\",\"4\",0) "
              "WorkshopDownloadFile(nil,\"4\",\"77\",\"T4\",1234) cb(" + path + "4\") WorkshopDownloadedFile(nil,\"4\") "
              "WorkshopDownloadTotals(nil,1,4) WorkshopDownloadFile(nil,\"3\",\"0\",\"3\",0) "
              "WorkshopDownloadFile(nil,\"3\",\"77\",\"T3\",1234) cb(" + path + "3\") WorkshopDownloadedFile(nil,\"3\") "
              "WorkshopDownloadTotals(nil,0,4) WorkshopDownloadFile(nil,\"2\",\"0\",\"2\",0) "
              "WorkshopDownloadFile(nil,\"2\",\"77\",\"T2\",1234) cb(" + path + "2\") WorkshopDownloadedFile(nil,\"2\") "
              "WorkshopEnd()");

    // The end reset the total: the next request counts from 1. A further
    // argument does not take the callback's place.
    ASSERT_TRUE(host->RunLua("steamworks.DownloadUGC('1', function(...) record('cb', ...) end, 'extra')"));
    // 31 is the length of "WorkshopDownloadTotals(nil,1,1)", so just the first event is compared.
    EXPECT_EQ(TakeEvents().substr(0, 31), "WorkshopDownloadTotals(nil,1,1)");
    AnswerDetails(k_EResultOK, 1);
    EXPECT_NE(TakeEvents().find("cb(" + path + "1\")"), std::string::npos);
}

// One row: how the stand-in is set, how Steam answers, and what follows.
struct Outcome
{
    const char* name;
    // A plain function pointer, so the rows' lambdas cannot capture anything and get the fixture
    // and the item as arguments.
    void (*arrange)(DownloadUGCTest& t, UGCItem& item);
    EResult code;
    // The number of results Steam reports. It is separate from the code, since a query can succeed
    // with 0 results.
    uint32_t returned;
    // An empty text means that the details alone do not end the job: it goes on to wait for a
    // download.
    const char* callback;   // "cb(...)" of the script, "%c" standing for the app's content folder
    int downloads;          // DownloadItem calls
    // Stays 0 when the job ends, or asks for a download, without an installed copy. A legacy item
    // served from its cached archive needs 2.
    int installInfoCalls;
    const char* warning;    // a text the warnings hold ("" none)
};

TEST_F(DownloadUGCTest, EachOutcomeOfTheDetailsQuery)
{
    StartWorkshop();
    const std::string cacheStamp = [] {
        std::string file(20, 'x');
        file[2] = 'A';
        file[13] = char(0xE8);  // 1000, little endian
        file[14] = char(0x03);
        file[15] = file[16] = 0;
        return file;
    }();
    const Outcome rows[] = {
        {"installed and current", [](DownloadUGCTest& t, UGCItem& item) {
             item.state = k_EItemStateInstalled;
             item.hasInstallInfo = true;
             item.timeStamp = 1000;
             t.host->engine.fileSystem.Addons().itemPaths[5] =
                 "/lib/steamapps/workshop/content/" + std::to_string(kApp) + "/5";
         }, k_EResultOK, 1, "cb(\"%c/5\")", 0, 1, ""},
        {"installed but an older copy", [](DownloadUGCTest&, UGCItem& item) {
             item.state = k_EItemStateInstalled;
             item.hasInstallInfo = true;
             // One second older than the details' 1000 is enough to ask for a download.
             item.timeStamp = 999;
         }, k_EResultOK, 1, "", 1, 1, ""},
        {"legacy with a current cached archive", [](DownloadUGCTest&, UGCItem& item) {
             // The cached file written by the loop carries stamp 1000, so it is handed out and no
             // download starts.
             item.state = k_EItemStateInstalled | k_EItemStateLegacyItem;
             item.hasInstallInfo = true;
             item.timeStamp = 1000;
         }, k_EResultOK, 1, "cb(\"cache/workshop/5.kva\")", 0, 2, ""},
        {"legacy with a stale cached archive", [](DownloadUGCTest& t, UGCItem& item) {
             item.state = k_EItemStateInstalled | k_EItemStateLegacyItem;
             item.hasInstallInfo = true;
             item.timeStamp = 1000;
             // Replaces the good archive. Byte 2 is now 'x' instead of 'A' and the stamp reads
             // 0x78787878 instead of 1000, so the file does not count as current.
             t.WriteGameFile("cache/workshop/5.kva", std::string(20, 'x'));
         }, k_EResultOK, 1, "", 1, 1, ""},
        {"legacy without a cached archive", [](DownloadUGCTest& t, UGCItem& item) {
             item.state = k_EItemStateInstalled | k_EItemStateLegacyItem;
             item.hasInstallInfo = true;
             item.timeStamp = 1000;
             // The loop writes the archive before each row, so this row has to take it away again.
             t.RemoveGameFile("cache/workshop/5.kva");
         }, k_EResultOK, 1, "", 1, 1, ""},
        {"a failed query", [](DownloadUGCTest&, UGCItem&) {}, k_EResultFail, 0, "cb()", 0, 0,
         "steamworks.DownloadUGC: Failed to get addon info for 5, Generic failure\n"},
        {"no results", [](DownloadUGCTest&, UGCItem&) {}, k_EResultOK, 0, "cb()", 0, 0, ""},
        {"only another item", [](DownloadUGCTest&, UGCItem& item) { item.details.m_nPublishedFileId = 6; }, k_EResultOK, 1, "cb()", 0, 0, "DownloadUGC: OnItemInfo got wrong ID 6, expected 5\n"},
        {"Steam refuses the download", [](DownloadUGCTest&, UGCItem& item) { item.downloadStarts = false; },
         k_EResultOK, 1, "cb()", 1, 0, "steamworks.DownloadUGC: Failed to initialize download for addon 5\n"},
        {"an installed item without a folder", [](DownloadUGCTest& t, UGCItem& item) {
             item.state = k_EItemStateInstalled;
             item.hasInstallInfo = true;
             item.timeStamp = 1000;
             // The first row set a folder for item 5 and the loop does not clear itemPaths, so it
             // has to be erased here. A current item without a folder fails with a warning and
             // does not start a download.
             t.host->engine.fileSystem.Addons().itemPaths.erase(5);
         }, k_EResultOK, 1, "cb()", 0, 1, "steamworks.DownloadUGC: Failed to get SteamUGC file for 5\n"},
    };
    for (const Outcome& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Clearing the items also resets their call counters, so the counts checked below belong
        // to this row alone. References from an earlier row are dead after this.
        ugc.items.clear();
        StandIn::ClearConsole();
        // Written again each time because rows may overwrite or remove it. It must come before
        // arrange, which would otherwise have its change undone.
        WriteGameFile("cache/workshop/5.kva", cacheStamp);
        UGCItem& item = Item(5, 1000);
        // Runs after Item has filled in the defaults, so a row can override them, such as the id
        // in "only another item".
        row.arrange(*this, item);
        ASSERT_TRUE(host->RunLua("fetch('5')"));
        // Drops the events of the request itself, so that the next batch holds just what the
        // details answer caused.
        TakeEvents();
        AnswerDetails(row.code, row.returned);
        std::string expected = row.callback;
        if (size_t at = expected.find("%c"); at != std::string::npos)
            expected.replace(at, 2, AppContent());
        const std::string events = TakeEvents();
        // The callback, WorkshopDownloadedFile and WorkshopEnd must follow each other directly,
        // whether the job succeeded or failed.
        if (!expected.empty())
            EXPECT_NE(events.find(expected + " WorkshopDownloadedFile(nil,\"5\") WorkshopEnd()"), std::string::npos)
                << events;
        else
            EXPECT_EQ(events.find("cb("), std::string::npos) << events;
        EXPECT_EQ(ugc.items[5].downloadCalls, row.downloads);
        EXPECT_EQ(ugc.items[5].installInfoCalls, row.installInfoCalls);
        // A row without a warning text demands silence, so an unexpected warning fails it too.
        if (*row.warning)
            EXPECT_NE(Warnings().find(row.warning), std::string::npos) << Warnings();
        else
            EXPECT_EQ(Warnings(), "");
        // These jobs must be ended here. Otherwise the next row's request would wait behind this
        // one, and the download callback would still be registered.
        if (expected.empty())
        {
            // Waiting for the download: end it with a failure.
            BroadcastDownloadResult(kApp, 5, k_EResultAccessDenied);
            EXPECT_NE(TakeEvents().find("cb() WorkshopDownloadedFile(nil,\"5\") WorkshopEnd()"), std::string::npos);
            EXPECT_NE(Warnings().find("steamworks.DownloadUGC: Failed to download addon 5, Access denied "
                                      "(Item hidden/banned?)\n"),
                      std::string::npos);
        }
    }
}

// The 'returned' event comes last, which shows that the whole job, with its callback and
// WorkshopEnd, ends inside the DownloadUGC call and needs no frame or Steam delivery.
TEST_F(DownloadUGCTest, QueriesThatCannotBeMadeOrSentFailAtOnce)
{
    StartWorkshop();
    Item(5);
    ugc.failCreateQuery = true;
    ASSERT_TRUE(host->RunLua("fetch('5') record('returned')"));
    EXPECT_EQ(TakeEvents(),
              "WorkshopDownloadTotals(nil,1,1) WorkshopDownloadTotals(nil,0,1) "
              "WorkshopDownloadFile(nil,\"5\",\"0\",\"5\",0) cb() WorkshopDownloadedFile(nil,\"5\") WorkshopEnd() "
              "returned()");
    ugc.failCreateQuery = false;
    // Here the query is created but cannot be sent. It still has to be released, which TearDown
    // checks through the unreleased query count.
    ugc.failSendQuery = true;
    ASSERT_TRUE(host->RunLua("fetch('5') record('returned')"));
    EXPECT_EQ(TakeEvents(),
              "WorkshopDownloadTotals(nil,1,1) WorkshopDownloadTotals(nil,0,1) "
              "WorkshopDownloadFile(nil,\"5\",\"0\",\"5\",0) cb() WorkshopDownloadedFile(nil,\"5\") WorkshopEnd() "
              "returned()");
    EXPECT_EQ(Warnings(), "");
}

// Steam broadcasts download results to every listener, so a job has to compare both the item id
// and the app before it takes one as its own.
TEST_F(DownloadUGCTest, TheDownloadResultIsTakenOnlyForTheJobsItemAndApp)
{
    StartWorkshop();
    Item(5);
    host->engine.fileSystem.Addons().itemPaths[5] = "/lib/addons/5";
    ASSERT_TRUE(host->RunLua("fetch('5')"));
    AnswerDetails(k_EResultOK, 1);
    // The item is not marked as installed, so the details lead straight to a download.
    ASSERT_EQ(ugc.items[5].downloadCalls, 1);
    TakeEvents();

    // Failures for another item or another app leave the job waiting.
    BroadcastDownloadResult(kApp, 6, k_EResultFail);
    BroadcastDownloadResult(kApp + 1, 5, k_EResultFail);
    EXPECT_EQ(TakeEvents(), "");
    // The job's registration must survive the two foreign results, or its own result could not
    // reach it.
    EXPECT_EQ(StandIn::Steam::RegisteredCallbackCount(DownloadItemResult_t::k_iCallback), 1);

    // The item's own result: the folder, once; a second result starts nothing.
    ugc.items[5].hasDownloadInfo = true;
    ugc.items[5].bytesDownloaded = 10;
    ugc.items[5].bytesTotal = 40;
    host->Frame();
    EXPECT_EQ(TakeEvents(), "WorkshopDownloadProgress(nil,\"5\",\"0\",\"\",10,40)");
    // Frames while the host has no Workshop interface skip the progress.
    host->services.steamUGC = nullptr;
    host->Frames(2);
    // The interface is put back before the result arrives, and the job must have outlived its
    // absence.
    host->services.steamUGC = &ugc;
    EXPECT_EQ(TakeEvents(), "");
    // The first result ends the job and its registration, so the second finds no listener. This
    // folder has no "content" part and reaches the script unchanged.
    BroadcastDownloadResult(kApp, 5, k_EResultOK);
    BroadcastDownloadResult(kApp, 5, k_EResultOK);
    EXPECT_EQ(TakeEvents(), "cb(\"/lib/addons/5\") WorkshopDownloadedFile(nil,\"5\") WorkshopEnd()");
    EXPECT_EQ(StandIn::Steam::RegisteredCallbackCount(DownloadItemResult_t::k_iCallback), 0);
}

// If each failed job started the next by a nested call, thousands of instant failures would nest
// as deeply. The queue works in bounded passes instead and leaves the rest for later frames.
TEST_F(DownloadUGCTest, ABurstOfRequestsThatFailAtOnceNeitherRecursesNorHangsAFrame)
{
    StartWorkshop();
    Item(1);
    // Request 1 waits for its details, so the other 3000 pile up behind it.
    ASSERT_TRUE(host->RunLua("fetch('1') for i = 2, 3001 do fetch(tostring(i)) end"));
    TakeEvents();
    // Every later query fails to send: the queue drains in passes.
    ugc.failSendQuery = true;
    // Request 1 was sent before the failure was switched on, so it is failed by an answer without
    // results. That makes 1 + 3000 = 3001 empty callbacks.
    ugc.items[1].hasDetails = false;
    AnswerDetails(k_EResultOK, 0);
    for (int i = 0; i < 5; ++i)
        host->Frame();
    EXPECT_EQ(host->Eval("(function() local n = 0 for _, e in ipairs(events) do if e == 'cb()' then n = n + 1 end end "
                         "return n end)()"),
              "3001");
    EXPECT_EQ(host->Eval("events[#events]"), "WorkshopEnd()");
    TakeEvents();

    // A callback that asks again each time is served at most one pass a frame.
    ASSERT_TRUE(host->RunLua("n = 0 function again() n = n + 1 if not stop then "
                             "steamworks.DownloadUGC('9', again) end end steamworks.DownloadUGC('9', again)"));
    // Each callback queues a new request that fails at once, so the queue does not run empty by
    // itself. The script call can return just because a pass is bounded, here to at most 1001
    // callbacks.
    const int first = std::stoi(host->Eval("n"));
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 1001);
    host->Frame();
    // The next frame must pick up what the pass left over, or the queue would stall.
    EXPECT_GT(std::stoi(host->Eval("n")), first);
    // Requests still queued are served once more but ask for nothing new, so the count must settle
    // within these frames.
    ASSERT_TRUE(host->RunLua("stop = true"));
    host->Frames(3);
    const std::string settled = host->Eval("n");
    host->Frames(2);
    EXPECT_EQ(host->Eval("n"), settled);
}

TEST_F(DownloadUGCTest, ARestartDropsTheOldQueueAndItsCallbacks)
{
    StartWorkshop();
    Item(5);
    Item(6);
    host->engine.fileSystem.Addons().itemPaths[5] = "/lib/5";
    host->engine.fileSystem.Addons().itemPaths[6] = "/lib/6";
    ugc.items[5].state = ugc.items[6].state = k_EItemStateInstalled;
    ASSERT_TRUE(host->RunLua("fetch('5') fetch('6')"));
    // Kept before the restart, because LastQuery returns another query once new ones are made.
    // Item 5 holds this query while item 6 waits.
    StandIn::Steam::UGCQuery* old = ugc.LastQuery();

    // The restart brings a new script state, so the recorder has to be installed again.
    // EndFavourites completes queries of kind "user", which leaves the old details query pending.
    host->StartLua();
    EndFavourites();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    // A new request starts a fresh queue while the old query still waits.
    ASSERT_TRUE(host->RunLua("fetch('6')"));
    // Just the new request is waiting, but the total goes on from the two requests made before the
    // restart: 2 + 1 = 3.
    EXPECT_EQ(TakeEvents(),
              "WorkshopDownloadTotals(nil,1,3) WorkshopDownloadTotals(nil,0,3) WorkshopDownloadFile(nil,\"6\",\"0\",\"6\",0)");
    StandIn::Steam::UGCQuery* fresh = ugc.LastQuery();
    ASSERT_NE(fresh, old);

    // The old job ends without a script call and without touching the new one.
    ugc.CompleteQuery(old->handle, k_EResultOK, 1, 1);
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "");
    ugc.CompleteQuery(fresh->handle, k_EResultOK, 1, 1);
    StandIn::Steam::Pump();
    EXPECT_EQ(TakeEvents(), "WorkshopDownloadFile(nil,\"6\",\"77\",\"Item 6\",1234) cb(\"/lib/6\") "
                            "WorkshopDownloadedFile(nil,\"6\") WorkshopEnd()");

    // A job waiting for its download when the menu restarts ends at the next
    // download result, whatever item it is for.
    ugc.items[7].hasDetails = true;
    ugc.items[7].details = StandIn::Steam::ScriptedUGC::Details(7, "Seven", 1);
    ASSERT_TRUE(host->RunLua("fetch('7')"));
    AnswerDetails(k_EResultOK, 1);
    // One registration proves that the job is past its details and waiting for a download when the
    // menu restarts.
    ASSERT_EQ(StandIn::Steam::RegisteredCallbackCount(DownloadItemResult_t::k_iCallback), 1);
    host->StartLua();
    EndFavourites();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    // Item 8 would be ignored by a job of the running menu, but one left over from before the
    // restart ends at it and gives up its registration.
    BroadcastDownloadResult(kApp, 8, k_EResultOK);
    EXPECT_EQ(StandIn::Steam::RegisteredCallbackCount(DownloadItemResult_t::k_iCallback), 0);
    // The hooks reach the new script state, but there is no cb event, since the callback belonged
    // to the old one.
    EXPECT_EQ(TakeEvents(), "WorkshopDownloadedFile(nil,\"7\") WorkshopEnd()");
}
} // namespace
