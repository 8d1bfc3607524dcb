// Legacy Workshop items end to end: Steam's single file is read from outside
// the game folder, unpacked on a thread into "cache/workshop/", stamped or
// renamed by its kind and handed to the script; damaged, cut-off and tiny
// files fail cleanly; a restart while a job unpacks calls into no script.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/TempDir.h"
#include "LegacyFixture.h"
#include "WorkshopTest.h"
#include "workshop/DownloadUGCManager.h"

namespace
{
// As no two bytes are equal, a stamp written in another byte order would give a different file.
constexpr uint32_t kUpdated = 0x5F3759DF;  // four different bytes

// Fixture that plays Steam's side of a legacy download. Install() puts the file in steamLib and
// scripts the item, RequestAndDownload() carries a script request up to the download result, and
// CallbackArrived() then runs frames while the thread unpacks. Install() must come first, since
// the later steps use the item it set up. What the module did is read from the recorded events,
// the console and the files in the game folder.
class LegacyItemTest : public WorkshopTest
{
protected:
    // Steam has the file installed outside the game folder; the details say
    // the item was updated at kUpdated.
    void Install(PublishedFileId_t id, const std::string& file)
    {
        const std::string path = steamLib.File(std::to_string(id) + ".bin");
        steamLib.Write(std::to_string(id) + ".bin", file);
        StandIn::Steam::UGCItem& item = Item(id, kUpdated, ("Legacy " + std::to_string(id)).c_str());
        item.state = k_EItemStateInstalled | k_EItemStateLegacyItem;
        item.hasInstallInfo = true;
        // For a legacy item Steam's install info names the file itself, not a folder that holds
        // it.
        item.folder = path;
        // Differs from kUpdated, so the installed file counts as old and the request goes on to a
        // download, which RequestAndDownload() asserts.
        item.timeStamp = 1;
    }

    // DownloadUGC through to the download's end; the events up to there are dropped.
    void RequestAndDownload(PublishedFileId_t id)
    {
        ASSERT_TRUE(host->RunLua("fetch('" + std::to_string(id) + "')"));
        AnswerDetails(k_EResultOK, 1);
        // The module must have asked for the download before its result is broadcast; otherwise
        // the result would belong to no request.
        ASSERT_EQ(ugc.items[id].downloadCalls, 1);
        TakeEvents();
        BroadcastDownloadResult(kApp, id, k_EResultOK);
    }

    // Polls over frames, as the thread's finish time is not fixed. The prefix "cb(" matches
    // success, cb("path"), as well as failure, cb(), so callers still have to check which one
    // came. The events stay in the list for TakeEvents().
    bool CallbackArrived()
    {
        return FramesUntil("(function() for _, e in ipairs(events) do if e:sub(1, 3) == 'cb(' then return true end "
                           "end return false end)()");
    }

    // A file that can't be opened reads as an empty string, so a comparison with a payload that
    // isn't empty also proves that the file exists.
    std::string ReadGameFile(const std::string& rel)
    {
        std::ifstream in(GameDir() + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool GameFileExists(const std::string& rel) { return std::filesystem::exists(GameDir() + "/" + rel); }

    TempDir steamLib;
};

TEST_F(LegacyItemTest, UnpackedItemsAreStampedOrRenamedByKind)
{
    StartWorkshop();
    // Nobody made the cache folder: the first extraction does.
    ASSERT_FALSE(GameFileExists("cache/workshop"));
    struct Row
    {
        PublishedFileId_t id;
        char kind;
        size_t size;
        const char* path;   // where the callback points
        // true: the file must equal the payload with kUpdated stamped in; false: the bare payload,
        // byte for byte.
        bool stamped;
    };
    // Of these kinds only 'A' is stamped. 'X' keeps the .kva name like an archive but stays
    // unstamped. The last row has 614400 bytes, which is two full blocks of 262144 and a rest of
    // 90112, so full and partial blocks are both written.
    const Row rows[] = {
        {101, 'A', 3000, "cache/workshop/101.kva", true},
        {102, 'S', 3000, "cache/workshop/102.kvs", false},
        {103, 'P', 3000, "cache/workshop/103.dupe", false},
        {104, 'O', 3000, "cache/workshop/104.dem", false},
        {105, 'X', 3000, "cache/workshop/105.kva", false},
        // More than one 256 KiB block of output.
        {106, 'A', 600 * 1024, "cache/workshop/106.kva", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        const std::string payload = Legacy::MakePayload(row.kind, row.size, uint32_t(row.id));
        Install(row.id, Legacy::MakeFile(payload));
        RequestAndDownload(row.id);
        ASSERT_TRUE(CallbackArrived());
        // Kept in a variable because TakeEvents() empties the list and the text is needed twice.
        const std::string events = TakeEvents();
        const std::string id = std::to_string(row.id);
        // Looked up as a part of the text, not compared whole: how many progress events come
        // before it depends on the thread's timing. The three must follow each other directly, the
        // callback first.
        EXPECT_NE(events.find("cb(\"" + std::string(row.path) + "\") WorkshopDownloadedFile(nil,\"" + id +
                              "\") WorkshopEnd()"),
                  std::string::npos)
            << events;
        EXPECT_EQ(ReadGameFile(row.path), row.stamped ? Legacy::Stamped(payload, kUpdated) : payload);
        // For the renamed kinds the .kva has to be gone, which tells a rename from a copy.
        if (std::string(row.path).find(".kva") == std::string::npos)
        {
            EXPECT_FALSE(GameFileExists("cache/workshop/" + id + ".kva"));
        }
        // Extraction progress, when a frame saw it, is a percentage.
        EXPECT_EQ(host->Eval("(function() for v in ('" + events + "'):gmatch('WorkshopExtractProgress%(nil,\"%d+\",\"0\",\"\",(%d+)%)') do "
                             "if tonumber(v) > 100 then return v end end return 'in range' end)()"),
                  "in range");
    }
    EXPECT_EQ(Warnings(), "");

    // A later request finds the stamped archive current and downloads nothing.
    ugc.items[101].downloadCalls = 0;
    // Both counters restart at zero so that the checks below count the second request alone.
    ugc.items[101].installInfoCalls = 0;
    // Now equal to the item's update time, so the installed file counts as current.
    ugc.items[101].timeStamp = kUpdated;
    ASSERT_TRUE(host->RunLua("fetch('101')"));
    AnswerDetails(k_EResultOK, 1);
    // No wait for frames here: nothing is unpacked, so the callback is already recorded once the
    // details are answered.
    EXPECT_NE(TakeEvents().find("cb(\"cache/workshop/101.kva\")"), std::string::npos);
    EXPECT_EQ(ugc.items[101].downloadCalls, 0);
    EXPECT_EQ(ugc.items[101].installInfoCalls, 2);
}

TEST_F(LegacyItemTest, DamagedShortAndForeignFiles)
{
    StartWorkshop();
    const std::string payload = Legacy::MakePayload('A', 5000, 7);
    // The packed block without its trailer, from which the rows below build their damaged and
    // shortened files.
    const std::string block = Legacy::MakeBlock(payload);
    std::string damaged = block;
    // Flips bits in bytes 13 to 19; XOR with a value other than zero changes every byte it
    // touches. The first 13 bytes stay intact, so the failure comes from the data after them, and
    // the size check keeps the loop inside a short block.
    for (size_t i = 13; i < 20 && i < damaged.size(); ++i)
        damaged[i] = char(damaged[i] ^ 0x5A);
    struct Row
    {
        const char* name;
        std::string file;
        const char* callback;
        const char* warning;
    };
    // '%' holds the place of the item id. The string has a name of its own because the rows keep
    // its c_str(), which is valid only while it lives.
    const std::string failed = "steamworks.DownloadUGC: Extraction failed.. Oh oh! (cache/workshop/%.kva)\n";
    // The first row is the one that succeeds: a missing trailer earns a warning, yet the file is
    // unpacked and stamped as usual. The other rows end in cb() without a path.
    const Row rows[] = {
        {"no trailer", block, "cb(\"cache/workshop/%.kva\")",
         "Addon Legacy % (%) was created with a 3rd party tool, which might cause install/load issues.\n"},
        {"a damaged stream", damaged + Legacy::Trailer(), "cb()", failed.c_str()},
        {"a cut-off block", block.substr(0, block.size() / 2) + Legacy::Trailer(), "cb()", failed.c_str()},
        {"0 bytes", "", "cb()", "steamworks.DownloadUGC: This should never happen: Addon Legacy % (%) is 0 bytes!?\n"},
        {"5 bytes ending in the trailer", "\x01\xCE\xCA\xEF\xBE", "cb()", failed.c_str()},
        {"exactly the trailer", Legacy::Trailer(), "cb()", failed.c_str()},
        {"the trailer after a block too short", std::string(13, '\0') + Legacy::Trailer(), "cb()", failed.c_str()},
        {"3 bytes", "abc", "cb()", failed.c_str()},
    };
    // Counted up before use, so the rows get the ids 201 to 208 and none meets a cache file left
    // by another.
    PublishedFileId_t id = 200;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ++id;
        const std::string text = std::to_string(id);
        // Replaces each '%' in its own copy, so "Legacy % (%)" becomes "Legacy 201 (201)" for the
        // first row. The loop ends because the inserted id is digits only and brings no new '%'.
        auto fill = [&](std::string s) {
            for (size_t at; (at = s.find('%')) != std::string::npos;)
                s.replace(at, 1, text);
            return s;
        };
        StandIn::ClearConsole();
        Install(id, row.file);
        RequestAndDownload(id);
        ASSERT_TRUE(CallbackArrived());
        const std::string events = TakeEvents();
        EXPECT_NE(events.find(fill(row.callback) + " WorkshopDownloadedFile(nil,\"" + text + "\") WorkshopEnd()"),
                  std::string::npos)
            << events;
        EXPECT_NE(Warnings().find(fill(row.warning)), std::string::npos) << Warnings();
        // A failed extraction must not leave a partial .kva behind, where a later request could
        // find it.
        if (std::string(row.callback) == "cb()")
            EXPECT_FALSE(GameFileExists("cache/workshop/" + text + ".kva"));
        else
            EXPECT_EQ(ReadGameFile("cache/workshop/" + text + ".kva"), Legacy::Stamped(payload, kUpdated));
    }
}

TEST_F(LegacyItemTest, AFailedRenameIsAFailedDownload)
{
    StartWorkshop();
    const std::string payload = Legacy::MakePayload('S', 100, 3);
    Install(301, Legacy::MakeFile(payload));
    // Something that is no file already holds the save's name.
    std::filesystem::create_directories(GameDir() + "/cache/workshop/301.kvs/x");
    // The obstacle has to stand before the job runs. A file can't be renamed onto a folder, and
    // the entry x inside keeps the folder from being removed as an empty one.
    RequestAndDownload(301);
    ASSERT_TRUE(CallbackArrived());
    // Unpacking itself succeeds here; the rename alone turns the result into cb() without a path,
    // followed by the same closing events.
    EXPECT_NE(TakeEvents().find("cb() WorkshopDownloadedFile(nil,\"301\") WorkshopEnd()"), std::string::npos);
    EXPECT_NE(Warnings().find("steamworks.DownloadUGC: Failed to rename 'cache/workshop/301.kva' to "
                              "'cache/workshop/301.kvs'!\n"),
              std::string::npos)
        << Warnings();
}

TEST_F(LegacyItemTest, ARestartWhileUnpackingCallsNoScriptAndLeavesNoJob)
{
    StartWorkshop();
    const std::string payload = Legacy::MakePayload('A', 4000, 9);
    Install(401, Legacy::MakeFile(payload));
    // The second item already has a local path, so its request, made after the restart, can be
    // answered without a download or a thread.
    Item(402);
    host->engine.fileSystem.Addons().itemPaths[402] = "/lib/402";
    ugc.items[402].state = k_EItemStateInstalled;

    // The extraction's output is a pipe: the thread waits until the test reads it.
    std::filesystem::create_directories(GameDir() + "/cache/workshop");
    const std::string pipe = GameDir() + "/cache/workshop/401.kva";
    // Opening a pipe for writing blocks until someone opens it for reading, which holds the
    // extraction at a known point without any sleep.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    RequestAndDownload(401);
    // Frames go by, yet no callback may come while the thread is held.
    host->Frames(3);
    EXPECT_EQ(TakeEvents().find("cb("), std::string::npos);

    // The new script state has none of the old globals, so the recorder is loaded again before
    // anything is recorded.
    host->StartLua();
    EndFavourites();
    ASSERT_TRUE(host->RunLua(kRecorder, "recorder"));
    ASSERT_TRUE(host->RunLua("fetch('402')"));
    TakeEvents();

    // The manager has internal linkage and is found by its mangled name, in which 20 is the length
    // of the variable's name. Renaming the variable, or moving it out of file scope, means
    // changing this string.
    const auto* manager = static_cast<const DownloadUGCManager*>(ModuleVariable("_ZL20g_DownloadUGCManager"));
    ASSERT_NE(manager, nullptr);
    // The restart moved the unfinished job here: its thread still runs, so the job can't simply be
    // destroyed, and its script is gone.
    EXPECT_EQ(manager->orphans.size(), 1u);

    // Let the old extraction end: its job ends on a frame, quietly.
    std::string unpacked;
    // Opening the pipe for reading releases the extraction, and the read ends when the writer
    // closes it. The join comes before unpacked is compared, so the two threads never use the
    // string at once.
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        unpacked.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    reader.join();
    EXPECT_EQ(unpacked, payload);
    // The job's end is noticed on a frame, so frames have to run. The limit of 400 rounds at 5 ms,
    // about 2 seconds, makes a stuck job fail the check below instead of hanging the test.
    for (int i = 0; i < 400 && !manager->orphans.empty(); ++i)
    {
        host->Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(manager->orphans.empty());
    EXPECT_EQ(TakeEvents(), "");

    // The new job was not disturbed.
    AnswerDetails(k_EResultOK, 1);
    // Compared whole, so a stray event from the old job would show up here too.
    EXPECT_EQ(TakeEvents(), "WorkshopDownloadFile(nil,\"402\",\"77\",\"Item 402\",1234) cb(\"/lib/402\") "
                            "WorkshopDownloadedFile(nil,\"402\") WorkshopEnd()");
}
} // namespace
