// The engine file system over real folders: path ids, writability, refusals.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/TempDir.h"
#include "standin/Engine.h"
#include "standin/Tier0Control.h"
#include "tier1/utlbuffer.h"

namespace
{
// Sets up a game folder with one file each under cfg, data and lua, and an engine whose file
// system works on it. The tests go through fs and then look at the disk through dir, so a result
// can be checked without relying on the code under test. The member order matters: the engine
// needs the folder's path, and fs refers into the engine.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.Write("cfg/config.cfg", "bind a b\n");
        dir.Write("data/notes.txt", "data");
        dir.Write("lua/includes/init_menu.lua", "print('menu')");
        // Runs after the engine has been constructed, so tests that read the log see their own
        // calls alone.
        StandIn::ClearCallLog();
    }

    TempDir dir;
    StandIn::Engine engine{dir.Path()};
    StandIn::FileSystem& fs = engine.fileSystem;
};

TEST_F(FileSystemTest, PathIdsMapToFoldersUnderTheGameFolder)
{
    struct Case
    {
        const char* file;
        const char* pathId;
        bool exists;
    };
    // A path id selects the folder that a name is relative to. The menu script is
    // includes/init_menu.lua under the Lua ids but lua/includes/init_menu.lua under MOD. A path
    // with ".." is judged by where it ends: ./cfg/../cfg stays inside and works, while
    // cfg/../../outside.txt climbs out and is refused.
    const Case cases[] = {
        {"cfg/config.cfg", "MOD", true},
        {"cfg/config.cfg", "GAME", true},
        {"cfg/config.cfg", "DATA", false},
        {"notes.txt", "DATA", true},
        {"notes.txt", "data", true},  // path ids ignore case
        {"includes/init_menu.lua", "LuaMenu", true},
        {"includes/init_menu.lua", "LUA", true},
        {"includes/init_menu.lua", "lsv", true},
        {"includes/init_menu.lua", "MOD", false},
        {"lua/includes/init_menu.lua", "MOD", true},
        {"includes/init_menu.lua", nullptr, true},  // every folder
        {"cfg/config.cfg", "NOSUCHID", false},
        {"cfg/missing.cfg", "MOD", false},
        {"cfg\\config.cfg", "MOD", true},  // backslashes
        {"./cfg/../cfg/config.cfg", "MOD", true},
        {"../outside.txt", "MOD", false},  // leaving the folder is refused
        {"cfg/../../outside.txt", "MOD", false},
    };
    for (const Case& c : cases)
    {
        // The null path id needs its own text, because appending a null pointer to a std::string
        // is undefined.
        SCOPED_TRACE(std::string(c.file) + " @ " + (c.pathId ? c.pathId : "null"));
        EXPECT_EQ(fs.FileExists(c.file, c.pathId), c.exists);
    }
    EXPECT_TRUE(fs.IsDirectory("cfg", "MOD"));
    EXPECT_FALSE(fs.IsDirectory("cfg/config.cfg", "MOD"));

    std::string text;
    ASSERT_TRUE(fs.ReadFile("includes/init_menu.lua", "LuaMenu", text));
    EXPECT_EQ(text, "print('menu')");
    EXPECT_FALSE(fs.ReadFile("cfg", "MOD", text));  // a folder is not a file
    // The last argument limits the read to 4 bytes, so of "bind a b" just the first word arrives.
    ASSERT_TRUE(fs.ReadFile("cfg/config.cfg", "MOD", text, 4));
    EXPECT_EQ(text, "bind");

    char full[512];
    ASSERT_NE(fs.RelativePathToFullPath("cfg/config.cfg", "MOD", full, sizeof(full)), nullptr);
    EXPECT_EQ(std::string(full), dir.File("cfg/config.cfg"));
    char rel[512];
    // Turns the full path from above back into the relative one. A path outside the folder has no
    // relative form and gives false.
    ASSERT_TRUE(fs.FullPathToRelativePath(full, "MOD", rel, sizeof(rel)));
    EXPECT_STREQ(rel, "cfg/config.cfg");
    EXPECT_FALSE(fs.FullPathToRelativePath("/etc/passwd", "MOD", rel, sizeof(rel)));
    EXPECT_EQ(fs.RelativePathToFullPath("../x", "MOD", full, sizeof(full)), nullptr);
}

TEST_F(FileSystemTest, WritesCreateFoldersAndHonourReadOnlyFiles)
{
    // Neither settings nor settings/new exists yet, so the write has to create both folders.
    ASSERT_TRUE(fs.WriteFile("settings/new/file.txt", "MOD", "abc", 3));
    EXPECT_EQ(dir.Read("settings/new/file.txt"), "abc");
    ASSERT_TRUE(fs.WriteFile("saved.txt", "DATA", "d", 1));
    EXPECT_EQ(dir.Read("data/saved.txt"), "d");
    EXPECT_FALSE(fs.WriteFile("../escape.txt", "MOD", "x", 1));

    EXPECT_TRUE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    EXPECT_FALSE(fs.IsFileWritable("cfg/missing.cfg", "MOD"));  // missing: not writable

    // A read-only file must refuse both ways of writing, WriteFile as well as Open with "wb".
    fs.SetReadOnly("cfg/config.cfg", "MOD", true);
    EXPECT_FALSE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    EXPECT_FALSE(fs.WriteFile("cfg/config.cfg", "MOD", "x", 1));
    EXPECT_EQ(fs.Open("cfg/config.cfg", "wb", "MOD"), nullptr);
    // Opening with "wb" normally empties a file, so the refusal has to come before the file is
    // touched.
    EXPECT_EQ(dir.Read("cfg/config.cfg"), "bind a b\n");

    // SetFileWritable's answer is a switch; a refusal changes nothing.
    fs.SetFileWritableResult(false);
    // The call is refused although the file exists, and the file stays read-only. Code that makes
    // a file writable therefore has to look at the answer.
    EXPECT_FALSE(fs.SetFileWritable("cfg/config.cfg", true, "MOD"));
    EXPECT_FALSE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    fs.SetFileWritableResult(true);
    EXPECT_TRUE(fs.SetFileWritable("cfg/config.cfg", true, "MOD"));
    EXPECT_TRUE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    EXPECT_FALSE(fs.SetFileWritable("cfg/missing.cfg", true, "MOD"));

    // A file without its owner's write bit counts as read-only, and is fixed.
    chmod(dir.File("data/notes.txt").c_str(), 0444);
    // Mode 0444 has no write bit for anyone. SetFileWritable must change the real file mode here,
    // so that the next query succeeds.
    EXPECT_FALSE(fs.IsFileWritable("notes.txt", "DATA"));
    EXPECT_TRUE(fs.SetFileWritable("notes.txt", true, "DATA"));
    EXPECT_TRUE(fs.IsFileWritable("notes.txt", "DATA"));

    auto log = StandIn::CallLogWithPrefix("filesystem.SetFileWritable");
    ASSERT_GE(log.size(), 2u);
    // The first entry is the call that was refused, which shows that calls are logged whatever
    // their result. The flag true is logged as 1.
    EXPECT_EQ(log[0], "filesystem.SetFileWritable(cfg/config.cfg,1,MOD)");
}

TEST_F(FileSystemTest, OpenFilesReadWriteSeekAndLines)
{
    // The log folder does not exist yet, so opening for writing creates it.
    FileHandle_t out = fs.Open("log/out.txt", "w", "MOD");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fs.Write("one\ntwo\n", 8, out), 8);
    // The size counts the 8 bytes just written even though the file is still open.
    EXPECT_EQ(fs.Size(out), 8u);
    fs.Close(out);
    fs.Close(out);  // a second close is ignored

    FileHandle_t in = fs.Open("log/out.txt", "r", "GAME");
    ASSERT_NE(in, nullptr);
    char line[16];
    ASSERT_NE(fs.ReadLine(line, sizeof(line), in), nullptr);
    // ReadLine keeps the line break, so the position after it is 4 and not 3.
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(fs.Tell(in), 4u);
    // Four bytes back from the end of an 8 byte file is position 4, the start of the second line.
    fs.Seek(in, -4, FILESYSTEM_SEEK_TAIL);
    // Zeroed so that the 4 bytes read are followed by a terminator, as Read adds none.
    char buffer[8] = {};
    // Eight bytes are asked for and 4 are left, so the short count is returned and the end of the
    // file is reached.
    EXPECT_EQ(fs.Read(buffer, 8, in), 4);
    EXPECT_STREQ(buffer, "two\n");
    EXPECT_TRUE(fs.EndOfFile(in));
    fs.Close(in);
    EXPECT_EQ(fs.Open("log/missing.txt", "rb", "MOD"), nullptr);
}

TEST_F(FileSystemTest, FindListsMatchesOfEveryFolderOnce)
{
    // One more match beside init_menu.lua, and one file a folder deeper that the pattern must not
    // reach.
    dir.Write("lua/includes/extra.lua", "");
    dir.Write("lua/includes/sub/x.lua", "");
    std::set<std::string> names;
    FileFindHandle_t handle;
    // The search returns bare names without the folder. A null name ends the loop, but the handle
    // still has to be closed afterwards.
    for (const char* name = fs.FindFirstEx("includes/*.lua", "LuaMenu", &handle); name; name = fs.FindNext(handle))
        names.insert(name);
    fs.FindClose(handle);
    EXPECT_EQ(names, (std::set<std::string>{"extra.lua", "init_menu.lua"}));

    // Folders are listed along with files, and FindIsDirectory tells them apart.
    const char* first = fs.FindFirstEx("includes/s*", "LuaMenu", &handle);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "sub");
    EXPECT_TRUE(fs.FindIsDirectory(handle));
    fs.FindClose(handle);
    // A refused pattern returns null and also sets the handle to the invalid value, so no old
    // handle is left in the variable.
    EXPECT_EQ(fs.FindFirstEx("../*", "MOD", &handle), nullptr);
    EXPECT_EQ(handle, FILESYSTEM_INVALID_FIND_HANDLE);
}

TEST_F(FileSystemTest, ContentCountAndManagersAreRecorders)
{
    EXPECT_EQ(fs.GetContentChangeCount(), 0u);
    // Set to 5 and bumped once, the counter reads 6.
    fs.SetContentChangeCount(5);
    fs.BumpContentChangeCount();
    EXPECT_EQ(fs.GetContentChangeCount(), 6u);

    IAddonManager* addons = fs.GetAddonManager();
    ASSERT_NE(addons, nullptr);
    addons->UncacheTest();
    addons->CleanupArchives();
    // Called through the interface that the engine's users see. The next lines read the effect
    // back through the concrete objects.
    fs.GetGamemodeManager()->SetActive("sandbox");
    EXPECT_EQ(fs.Gamemodes().Active(), "sandbox");
    EXPECT_EQ(fs.Addons().uncacheTests, 1);
    // FindCall gives a position in the log, so comparing two of them checks the order of the
    // calls.
    EXPECT_GE(StandIn::FindCall("addons.CleanupArchives()"), StandIn::FindCall("addons.UncacheTest()"));
    EXPECT_GE(StandIn::FindCall("gamemodes.SetActive(sandbox)"), 0);
    // The manager can be taken away, so that code which must cope with a null one can be run.
    fs.SetAddonManager(nullptr);
    EXPECT_EQ(fs.GetAddonManager(), nullptr);
}
} // namespace

namespace
{
TEST_F(FileSystemTest, LinksThatLeaveTheFolderOfAPathIdAreRefused)
{
    // A second folder that the game folder has no claim to. Its contents are checked at the end to
    // see that nothing got through.
    TempDir outside;
    outside.Write("secret.txt", "s");
    outside.Write("folder/inner.txt", "i");
    // Four links are made: to a file outside, to a folder outside, to an outside name that does
    // not exist, and to a file within data. The names themselves contain no "..", so a check of
    // the text alone would accept them.
    ASSERT_EQ(symlink(outside.File("secret.txt").c_str(), dir.File("data/out.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.File("folder").c_str(), dir.File("data/outdir").c_str()), 0);
    ASSERT_EQ(symlink(outside.File("nothing.txt").c_str(), dir.File("data/dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("data/notes.txt").c_str(), dir.File("data/in.txt").c_str()), 0);

    std::string text;
    EXPECT_FALSE(fs.FileExists("out.txt", "DATA"));
    EXPECT_FALSE(fs.ReadFile("out.txt", "DATA", text));
    EXPECT_EQ(fs.Open("out.txt", "rb", "DATA"), nullptr);
    EXPECT_EQ(fs.Open("outdir/inner.txt", "rb", "DATA"), nullptr);
    EXPECT_FALSE(fs.IsDirectory("outdir", "DATA"));
    // Writing through a link, dangling or not, would create or change a file outside.
    EXPECT_EQ(fs.Open("out.txt", "wb", "DATA"), nullptr);
    // The target does not exist, so a normal open for writing would create it outside the folder.
    EXPECT_EQ(fs.Open("dangling.txt", "wb", "DATA"), nullptr);
    EXPECT_EQ(fs.Open("outdir/new.txt", "wb", "DATA"), nullptr);
    EXPECT_FALSE(fs.WriteFile("outdir/new.txt", "DATA", "x", 1));
    // The result is not looked at here. The check for folder/made below shows whether anything was
    // created.
    fs.CreateDirHierarchy("outdir/made", "DATA");
    // The source is a valid file, so the refusal must come from the destination.
    EXPECT_FALSE(fs.RenameFile("notes.txt", "outdir/moved.txt", "DATA"));
    EXPECT_FALSE(fs.RemoveFile("out.txt", "DATA"));
    FileFindHandle_t handle;
    EXPECT_EQ(fs.FindFirstEx("outdir/*", "DATA", &handle), nullptr);
    // The failed search leaves an invalid handle, and closing that has no effect.
    fs.FindClose(handle);
    // Return values alone would not prove that nothing was written, so the outside folder itself
    // is inspected.
    EXPECT_EQ(outside.Read("secret.txt"), "s");
    EXPECT_FALSE(std::filesystem::exists(outside.File("nothing.txt")));
    EXPECT_FALSE(std::filesystem::exists(outside.File("folder/new.txt")));
    EXPECT_FALSE(std::filesystem::exists(outside.File("folder/made")));
    EXPECT_FALSE(std::filesystem::exists(outside.File("folder/moved.txt")));

    // A link that stays inside is followed.
    ASSERT_TRUE(fs.ReadFile("in.txt", "DATA", text));
    EXPECT_EQ(text, "data");
    // "MOD" holds data/, so the same link read from there stays inside too.
    EXPECT_FALSE(fs.FileExists("data/out.txt", "MOD"));
    // The two ids differ in their root folder, yet the link to notes.txt stays within both.
    EXPECT_TRUE(fs.FileExists("data/in.txt", "MOD"));
}

TEST_F(FileSystemTest, OpenHandlesAreCountedAndStrayClosesShow)
{
    EXPECT_EQ(fs.OpenHandleCount(), 0);
    FileHandle_t a = fs.Open("notes.txt", "rb", "DATA");
    // Opened for writing so that the test holds two handles of different kinds at once.
    FileHandle_t b = fs.Open("new.txt", "wb", "DATA");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fs.OpenHandleCount(), 2);
    fs.Close(a);
    EXPECT_EQ(fs.OpenHandleCount(), 1);
    EXPECT_EQ(fs.StrayCloses(), 0);
    // The handle is already closed, so this close is counted as a stray one and must not lower the
    // count of open handles, which stays at 1.
    fs.Close(a);
    EXPECT_EQ(fs.StrayCloses(), 1);
    EXPECT_EQ(fs.OpenHandleCount(), 1);
    // Size sees buffered writes; reads and writes on a closed handle do nothing.
    EXPECT_EQ(fs.Write("abc", 3, b), 3);
    EXPECT_EQ(fs.Size(b), 3u);
    char c;
    // Reading from the closed handle returns 0 bytes, while b is unaffected and still open.
    EXPECT_EQ(fs.Read(&c, 1, a), 0);
    fs.Close(b);
    EXPECT_EQ(fs.OpenHandleCount(), 0);
    // Handles are numbered in the order they were opened. The second close of a is logged as
    // stray, without a number.
    EXPECT_EQ(StandIn::CallLogWithPrefix("filesystem.Close("),
              (std::vector<std::string>{"filesystem.Close(h1)", "filesystem.Close(stray)", "filesystem.Close(h2)"}));
    // Find handles are counted too, and closing the invalid one is harmless.
    FileFindHandle_t find;
    ASSERT_NE(fs.FindFirstEx("*", "DATA", &find), nullptr);
    EXPECT_EQ(fs.OpenFindCount(), 1);
    fs.FindClose(find);
    // The count below must be exactly 0, so closing the invalid handle may not push it below.
    fs.FindClose(FILESYSTEM_INVALID_FIND_HANDLE);
    EXPECT_EQ(fs.OpenFindCount(), 0);
}

// Records what the completion callback was given.
struct AsyncSeen
{
    int calls = 0;
    // Starts at -1 so that a callback reporting 0 bytes can be told from one that did not run.
    int bytes = -1;
    FSAsyncStatus_t status = FSASYNC_STATUS_PENDING;
    std::string data;
    std::string fileName;
    StandIn::FileSystem* releaseFrom = nullptr;  // releases its own handle in the callback
    // The handle to release inside the callback. The test has AsyncReadMultiple write it here
    // before the read completes.
    FSAsyncControl_t control = nullptr;
};

void OnAsyncRead(const FileAsyncRequest_t& request, int bytes, FSAsyncStatus_t status)
{
    // The request carries a pointer to the AsyncSeen object, which is how a plain function finds
    // the test's data.
    auto* seen = static_cast<AsyncSeen*>(request.context);
    ++seen->calls;
    seen->bytes = bytes;
    seen->status = status;
    seen->fileName = request.fileName;
    // The data has no promised terminator, so its length comes from the byte count. On an error
    // the text stays empty.
    if (status == FSASYNC_OK && request.data)
        seen->data.assign(static_cast<const char*>(request.data), size_t(bytes));
    // Comes last because releasing the handle may end the request, and its name and data have been
    // copied by then.
    if (seen->releaseFrom)
        seen->releaseFrom->AsyncReleaseHandle(seen->control);
}

// Builds a request for one file under MOD, leaving offset and length at their defaults. It stores
// the address of seen and the name pointer, so both must outlive the request.
FileAsyncRequest_t WholeFile(const char* name, AsyncSeen& seen)
{
    FileAsyncRequest_t request;
    request.fileName = name;
    request.callback = OnAsyncRead;
    request.context = &seen;
    request.pathId = "MOD";
    request.specificFile = FS_INVALID_ASYNC_FILE;
    return request;
}

TEST_F(FileSystemTest, AsynchronousReadsFinishWhenTheModeSays)
{
    struct Case
    {
        StandIn::AsyncMode mode;
        const char* file;
        int bytes;
        FSAsyncStatus_t status;
        std::string data;
    };
    // "bind a b" and its line break make 9 bytes. A missing file, a folder and a path that leaves
    // the game folder give the same open error with 0 bytes, in whichever mode they are tried
    // here.
    const Case cases[] = {
        {StandIn::AsyncMode::Synchronous, "cfg/config.cfg", 9, FSASYNC_OK, "bind a b\n"},
        {StandIn::AsyncMode::Deferred, "cfg/config.cfg", 9, FSASYNC_OK, "bind a b\n"},
        {StandIn::AsyncMode::Synchronous, "cfg/missing.cfg", 0, FSASYNC_ERR_FILEOPEN, ""},
        {StandIn::AsyncMode::Deferred, "cfg", 0, FSASYNC_ERR_FILEOPEN, ""},
        {StandIn::AsyncMode::Deferred, "../outside", 0, FSASYNC_ERR_FILEOPEN, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        fs.SetAsyncMode(c.mode);
        AsyncSeen seen;
        FileAsyncRequest_t request = WholeFile(c.file, seen);
        FSAsyncControl_t control = nullptr;
        // The request itself succeeds even for a file that cannot be opened. The failure is
        // reported through the callback and the status.
        ASSERT_EQ(fs.AsyncReadMultiple(&request, 1, &control), FSASYNC_OK);
        ASSERT_NE(control, nullptr);
        // In deferred mode nothing happens until CompleteAsyncReads is called. In synchronous mode
        // the callback has already run at this point.
        if (c.mode == StandIn::AsyncMode::Deferred)
        {
            EXPECT_EQ(seen.calls, 0);
            EXPECT_EQ(fs.PendingAsyncReads(), 1);
            EXPECT_EQ(fs.CompleteAsyncReads(), 1);
        }
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.bytes, c.bytes);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.data, c.data);
        EXPECT_EQ(seen.fileName, c.file);
        // A finished request can no longer be aborted, so asking for that returns the status it
        // ended with. The handle stays counted until it is released.
        EXPECT_EQ(fs.AsyncEndRequest(control, true), c.status);  // finished: its status
        EXPECT_EQ(fs.AsyncHandleCount(), 1);
        fs.AsyncReleaseHandle(control);
        EXPECT_EQ(fs.AsyncHandleCount(), 0);
        // Neither ending nor releasing a finished request may run the callback a second time.
        EXPECT_EQ(seen.calls, 1);
    }
}

TEST_F(FileSystemTest, AsynchronousRequestsCanBeEndedAndReleasedEarly)
{
    AsyncSeen aborted, finishedNow, dropped, released;
    // No mode is set in this test, and the checks below rely on the requests still being
    // unfinished after they are made.
    FileAsyncRequest_t requests[] = {
        WholeFile("cfg/config.cfg", aborted),
        WholeFile("cfg/config.cfg", finishedNow),
        WholeFile("cfg/config.cfg", dropped),
    };
    FSAsyncControl_t controls[3] = {};
    ASSERT_EQ(fs.AsyncReadMultiple(requests, 3, controls), FSASYNC_OK);
    // With true an unfinished request is aborted and its callback does not run. With false the
    // read is completed on the spot, so the data is there as soon as the call returns.
    EXPECT_EQ(fs.AsyncEndRequest(controls[0], true), FSASYNC_STATUS_ABORTED);
    EXPECT_EQ(fs.AsyncEndRequest(controls[1], false), FSASYNC_OK);
    EXPECT_EQ(finishedNow.data, "bind a b\n");
    fs.AsyncReleaseHandle(controls[2]);  // unfinished: dropped
    // One request was aborted, one finished and one dropped, so nothing is left to complete. The
    // aborted and finished ones still hold handles until they are released below.
    EXPECT_EQ(fs.PendingAsyncReads(), 0);
    EXPECT_EQ(fs.CompleteAsyncReads(), 0);
    EXPECT_EQ(aborted.calls, 0);
    EXPECT_EQ(dropped.calls, 0);
    fs.AsyncReleaseHandle(controls[0]);
    fs.AsyncReleaseHandle(controls[1]);
    fs.AsyncReleaseHandle(controls[1]);  // a second release is ignored
    EXPECT_EQ(fs.AsyncHandleCount(), 0);

    // A callback may release its own request; without a handle the request
    // frees itself.
    released.releaseFrom = &fs;
    FileAsyncRequest_t own = WholeFile("cfg/config.cfg", released);
    // The handle is stored in the object that the callback reads, and the read runs later, so it
    // is in place when the callback releases it.
    ASSERT_EQ(fs.AsyncReadMultiple(&own, 1, &released.control), FSASYNC_OK);
    AsyncSeen unhandled;
    FileAsyncRequest_t loose = WholeFile("data/notes.txt", unhandled);
    // Passing null for the handles means that the caller cannot release the request, so it has to
    // clean up after itself on completion.
    ASSERT_EQ(fs.AsyncReadMultiple(&loose, 1, nullptr), FSASYNC_OK);
    EXPECT_EQ(fs.CompleteAsyncReads(), 2);
    EXPECT_EQ(released.calls, 1);
    EXPECT_EQ(unhandled.data, "data");
    // Zero shows that both ways worked: the release from within the callback and the request
    // without a handle.
    EXPECT_EQ(fs.AsyncHandleCount(), 0);
}

TEST_F(FileSystemTest, ThePhraseTableAnswersTokensItHolds)
{
    ILanguageLookup* phrases = fs.GetLanguageLookup();
    ASSERT_NE(phrases, nullptr);
    fs.Phrases().Add("#menu_title", L"Korvane");
    // Filled with letters so that a terminator found in it must have been written by Find.
    wchar_t out[4] = {L'x', L'x', L'x', L'x'};
    // The size counts characters including the terminator, so 4 leaves room for 3 letters. A cut
    // text still counts as found.
    EXPECT_TRUE(phrases->Find("#menu_title", out, 4));
    EXPECT_EQ(std::wstring(out), L"Kor");  // cut to the buffer, terminated
    EXPECT_FALSE(phrases->Find("#missing", out, 4));
    // A buffer of size 0 cannot even take the terminator, so the lookup fails although the phrase
    // exists.
    EXPECT_FALSE(phrases->Find("#menu_title", out, 0));
    fs.SetLanguageLookup(nullptr);
    EXPECT_EQ(fs.GetLanguageLookup(), nullptr);
}
} // namespace

namespace
{
TEST_F(FileSystemTest, ByteBuffersAreReadAndWrittenWhole)
{
    CUtlBuffer out;
    // The number takes 4 bytes with the lowest first, and the text 4 letters plus a terminator,
    // which makes 9 bytes in all.
    out.PutUnsignedInt(2);
    out.PutString("addr");
    ASSERT_TRUE(fs.WriteFile("settings/perm.bin", "MOD", out));
    // The length is given explicitly because the expected bytes contain zeros, at which a plain
    // literal would end.
    EXPECT_EQ(dir.Read("settings/perm.bin"), std::string("\x02\0\0\0addr\0", 9));

    CUtlBuffer in;
    in.PutChar('>');  // reads append at the put position
    ASSERT_TRUE(fs.ReadFile("settings/perm.bin", "MOD", in));
    // One byte was in the buffer before and the file adds 9, so the put position is 10. The older
    // byte is still the first one read.
    EXPECT_EQ(in.TellPut(), 10);
    EXPECT_EQ(in.GetChar(), '>');
    EXPECT_EQ(in.GetUnsignedInt(), 2u);

    CUtlBuffer part;
    // Reads at most 3 bytes from offset 5. In "bind a b" offset 5 is the letter a, so the result
    // is "a b".
    ASSERT_TRUE(fs.ReadFile("cfg/config.cfg", "MOD", part, 3, 5));
    EXPECT_EQ(std::string(static_cast<const char*>(part.Base()), size_t(part.TellPut())), "a b");
    CUtlBuffer none;
    EXPECT_FALSE(fs.ReadFile("cfg/missing.cfg", "MOD", none));
    EXPECT_FALSE(fs.ReadFile("../x", "MOD", none));
    // A failed read must leave the buffer as it was, with nothing appended.
    EXPECT_EQ(none.TellPut(), 0);
    fs.SetReadOnly("settings/perm.bin", "MOD", true);
    // The read-only mark also applies to the overload that takes a buffer.
    EXPECT_FALSE(fs.WriteFile("settings/perm.bin", "MOD", out));
}
} // namespace
