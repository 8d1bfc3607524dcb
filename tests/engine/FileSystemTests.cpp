// The engine file system over real folders: path ids, writability, refusals.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>

#include "../support/TempDir.h"
#include "standin/Engine.h"
#include "standin/Tier0Control.h"

namespace
{
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.Write("cfg/config.cfg", "bind a b\n");
        dir.Write("data/notes.txt", "data");
        dir.Write("lua/includes/init_menu.lua", "print('menu')");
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
        SCOPED_TRACE(std::string(c.file) + " @ " + (c.pathId ? c.pathId : "null"));
        EXPECT_EQ(fs.FileExists(c.file, c.pathId), c.exists);
    }
    EXPECT_TRUE(fs.IsDirectory("cfg", "MOD"));
    EXPECT_FALSE(fs.IsDirectory("cfg/config.cfg", "MOD"));

    std::string text;
    ASSERT_TRUE(fs.ReadFile("includes/init_menu.lua", "LuaMenu", text));
    EXPECT_EQ(text, "print('menu')");
    EXPECT_FALSE(fs.ReadFile("cfg", "MOD", text));  // a folder is not a file
    ASSERT_TRUE(fs.ReadFile("cfg/config.cfg", "MOD", text, 4));
    EXPECT_EQ(text, "bind");

    char full[512];
    ASSERT_NE(fs.RelativePathToFullPath("cfg/config.cfg", "MOD", full, sizeof(full)), nullptr);
    EXPECT_EQ(std::string(full), dir.File("cfg/config.cfg"));
    char rel[512];
    ASSERT_TRUE(fs.FullPathToRelativePath(full, "MOD", rel, sizeof(rel)));
    EXPECT_STREQ(rel, "cfg/config.cfg");
    EXPECT_FALSE(fs.FullPathToRelativePath("/etc/passwd", "MOD", rel, sizeof(rel)));
    EXPECT_EQ(fs.RelativePathToFullPath("../x", "MOD", full, sizeof(full)), nullptr);
}

TEST_F(FileSystemTest, WritesCreateFoldersAndHonourReadOnlyFiles)
{
    ASSERT_TRUE(fs.WriteFile("settings/new/file.txt", "MOD", "abc", 3));
    EXPECT_EQ(dir.Read("settings/new/file.txt"), "abc");
    ASSERT_TRUE(fs.WriteFile("saved.txt", "DATA", "d", 1));
    EXPECT_EQ(dir.Read("data/saved.txt"), "d");
    EXPECT_FALSE(fs.WriteFile("../escape.txt", "MOD", "x", 1));

    EXPECT_TRUE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    EXPECT_FALSE(fs.IsFileWritable("cfg/missing.cfg", "MOD"));  // missing: not writable

    fs.SetReadOnly("cfg/config.cfg", "MOD", true);
    EXPECT_FALSE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    EXPECT_FALSE(fs.WriteFile("cfg/config.cfg", "MOD", "x", 1));
    EXPECT_EQ(fs.Open("cfg/config.cfg", "wb", "MOD"), nullptr);
    EXPECT_EQ(dir.Read("cfg/config.cfg"), "bind a b\n");

    // SetFileWritable's answer is a switch; a refusal changes nothing.
    fs.SetFileWritableResult(false);
    EXPECT_FALSE(fs.SetFileWritable("cfg/config.cfg", true, "MOD"));
    EXPECT_FALSE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    fs.SetFileWritableResult(true);
    EXPECT_TRUE(fs.SetFileWritable("cfg/config.cfg", true, "MOD"));
    EXPECT_TRUE(fs.IsFileWritable("cfg/config.cfg", "MOD"));
    EXPECT_FALSE(fs.SetFileWritable("cfg/missing.cfg", true, "MOD"));

    // A file without its owner's write bit counts as read-only, and is fixed.
    chmod(dir.File("data/notes.txt").c_str(), 0444);
    EXPECT_FALSE(fs.IsFileWritable("notes.txt", "DATA"));
    EXPECT_TRUE(fs.SetFileWritable("notes.txt", true, "DATA"));
    EXPECT_TRUE(fs.IsFileWritable("notes.txt", "DATA"));

    auto log = StandIn::CallLogWithPrefix("filesystem.SetFileWritable");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "filesystem.SetFileWritable(cfg/config.cfg,1,MOD)");
}

TEST_F(FileSystemTest, OpenFilesReadWriteSeekAndLines)
{
    FileHandle_t out = fs.Open("log/out.txt", "w", "MOD");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fs.Write("one\ntwo\n", 8, out), 8);
    EXPECT_EQ(fs.Size(out), 8u);
    fs.Close(out);
    fs.Close(out);  // a second close is ignored

    FileHandle_t in = fs.Open("log/out.txt", "r", "GAME");
    ASSERT_NE(in, nullptr);
    char line[16];
    ASSERT_NE(fs.ReadLine(line, sizeof(line), in), nullptr);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(fs.Tell(in), 4u);
    fs.Seek(in, -4, FILESYSTEM_SEEK_TAIL);
    char buffer[8] = {};
    EXPECT_EQ(fs.Read(buffer, 8, in), 4);
    EXPECT_STREQ(buffer, "two\n");
    EXPECT_TRUE(fs.EndOfFile(in));
    fs.Close(in);
    EXPECT_EQ(fs.Open("log/missing.txt", "rb", "MOD"), nullptr);
}

TEST_F(FileSystemTest, FindListsMatchesOfEveryFolderOnce)
{
    dir.Write("lua/includes/extra.lua", "");
    dir.Write("lua/includes/sub/x.lua", "");
    std::set<std::string> names;
    FileFindHandle_t handle;
    for (const char* name = fs.FindFirstEx("includes/*.lua", "LuaMenu", &handle); name; name = fs.FindNext(handle))
        names.insert(name);
    fs.FindClose(handle);
    EXPECT_EQ(names, (std::set<std::string>{"extra.lua", "init_menu.lua"}));

    const char* first = fs.FindFirstEx("includes/s*", "LuaMenu", &handle);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "sub");
    EXPECT_TRUE(fs.FindIsDirectory(handle));
    fs.FindClose(handle);
    EXPECT_EQ(fs.FindFirstEx("../*", "MOD", &handle), nullptr);
    EXPECT_EQ(handle, FILESYSTEM_INVALID_FIND_HANDLE);
}

TEST_F(FileSystemTest, ContentCountAndManagersAreRecorders)
{
    EXPECT_EQ(fs.GetContentChangeCount(), 0u);
    fs.SetContentChangeCount(5);
    fs.BumpContentChangeCount();
    EXPECT_EQ(fs.GetContentChangeCount(), 6u);

    IAddonManager* addons = fs.GetAddonManager();
    ASSERT_NE(addons, nullptr);
    addons->UncacheTest();
    addons->CleanupArchives();
    fs.GetGamemodeManager()->SetActive("sandbox");
    EXPECT_EQ(fs.Gamemodes().Active(), "sandbox");
    EXPECT_EQ(fs.Addons().uncacheTests, 1);
    EXPECT_GE(StandIn::FindCall("addons.CleanupArchives()"), StandIn::FindCall("addons.UncacheTest()"));
    EXPECT_GE(StandIn::FindCall("gamemodes.SetActive(sandbox)"), 0);
    fs.SetAddonManager(nullptr);
    EXPECT_EQ(fs.GetAddonManager(), nullptr);
}
} // namespace
