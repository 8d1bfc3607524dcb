// The file library in the menu state: what reaches the file system for each
// path, and what scripts get back.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "FileScenario.h"

namespace
{
using Calls = std::vector<std::string>;

// The module's sort mode of the last file.Find (a std::string, whose name
// carries the library's ABI tag).
std::string SortMode()
{
    // The string is the mangled symbol of g_FileFindSortMode. A renamed global needs a new string
    // here, which the compiler cannot notice.
    return MenuTest::ReadModuleVariable<std::string>("_Z18g_FileFindSortModeB5cxx11");
}

// Gives a file or folder a fixed time, so that date orders do not depend on how fast the test
// created them.
void SetTime(const std::string& path, time_t when)
{
    // The first field is the access time and the second the modification time; both get the same
    // value.
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

TEST_F(FileScenario, PathsReachTheFileSystemWithSingleForwardSlashes)
{
    WriteGameFile("data/a/b.txt", "x");
    // In the raw string "a\\b.txt" is Lua source for a\b.txt. The five spellings mix single,
    // double and triple separators and must all end as a/b.txt.
    Run(R"(
        seen = {}
        for _, path in ipairs({ "a\\b.txt", "a//b.txt", "a\\/b.txt", "a\\\\b.txt", "a///b.txt" }) do
            seen[#seen + 1] = tostring(file.Exists(path, "DATA"))
        end
        seen = table.concat(seen, " ")
    )");
    EXPECT_EQ(Eval("seen"), "true true true true true");
    // Five equal entries and nothing else: a path that FileExists confirms is not tested as a
    // folder afterwards.
    Calls expected(5, "filesystem.FileExists(a/b.txt,DATA)");
    EXPECT_EQ(FileCalls(), expected);

    // A folder exists too; a name that is not a file is also tested as a folder.
    ClearLog();
    // FileExists already answers true for the folder, so the expected log has no IsDirectory call
    // for it.
    EXPECT_EQ(Eval("file.Exists('a', 'DATA')"), "true");
    // Four backslashes in C++ are two in the Lua source and one in the path that the library gets.
    EXPECT_EQ(Eval("file.Exists('a\\\\missing', 'DATA')"), "false");
    EXPECT_EQ(FileCalls(), (Calls{"filesystem.FileExists(a,DATA)", "filesystem.FileExists(a/missing,DATA)",
                                  "filesystem.IsDirectory(a/missing,DATA)"}));
}

TEST_F(FileScenario, ScriptCachePathIdsAskTheLuaService)
{
    WriteGameFile("lua/includes/extra.lua", "");
    // "LuA" matches in any letter case and reaches the service as lsv, as the log below shows.
    EXPECT_EQ(Eval("file.Exists('includes/extra.lua', 'LuA')"), "true");
    EXPECT_EQ(Eval("file.IsDir('includes', 'lsv')"), "true");
    // The folder name already ends in a slash, and the service must still see one slash, the same
    // as for 'includes'.
    EXPECT_EQ(Eval("file.IsDir('includes/', 'lcl')"), "true");
    EXPECT_EQ(Eval("file.IsDir('includes', 'GAME')"), "false");
    auto service = StandIn::CallLogWithPrefix("luaservice.");
    // File and folder tests use the same service call: the last argument is 0 for Exists and 1 for
    // IsDir, and a folder name is passed with a slash at its end.
    EXPECT_EQ(service, (Calls{"luaservice.ScriptFileExists(includes/extra.lua,lsv,0)",
                              "luaservice.ScriptFileExists(includes/,lsv,1)",
                              "luaservice.ScriptFileExists(includes/,lcl,1)"}));
    // FindCall gives a position in the log, or -1 when there is no such entry, so 0 or more means
    // that the call was made.
    EXPECT_GE(StandIn::FindCall("filesystem.IsDirectory(includes,GAME)"), 0);
}

TEST_F(FileScenario, OpenLowerCasesPathsItWritesAndPathsOfData)
{
    struct Case
    {
        const char* call;
        const char* opened;  // the Open that reached the file system, or null
        // Kept apart from opened, because an Open can reach the file system and still find no
        // file.
        bool gotFile;
    };
    // Order matters: the first row creates notes.txt, which the second reads. With "GAME" and a
    // read mode the capitals stay, and nothing is found. No row creates the folder sub beforehand,
    // so the append has to bring it into being.
    const Case cases[] = {
        {"file.Open('Notes.TXT', 'w', 'DATA')", "filesystem.Open(notes.txt,w,DATA)", true},
        {"file.Open('Notes.TXT', 'r', 'data')", "filesystem.Open(notes.txt,r,data)", true},
        {"file.Open('Notes.TXT', 'r', 'GAME')", "filesystem.Open(Notes.TXT,r,GAME)", false},
        {"file.Open('Sub\\\\X.txt', 'ab', 'DATA')", "filesystem.Open(sub/x.txt,ab,DATA)", true},
        {"file.Open('x.txt', 'w', 'data')", nullptr, false},    // writing needs "DATA" exactly
        {"file.Open('x.lua', 'w', 'DATA')", nullptr, false},    // not a writable extension
        {"file.Open('x.lua', 'rb', 'LUA')", "filesystem.Open(x.lua,rb,lsv)", false},
        {"file.Open('../x.txt', 'r', 'GAME')", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        ClearLog();
        // The file is closed at once so that no row leaves a handle behind; f stays global for the
        // check that follows.
        Run(std::string("f = ") + c.call + " if f then f:Close() end");
        EXPECT_EQ(Eval("f ~= nil"), c.gotFile ? "true" : "false");
        auto opens = StandIn::CallLogWithPrefix("filesystem.Open(");
        // The complete list of opens is compared, so a refused path must not have reached Open in
        // any form.
        EXPECT_EQ(opens, c.opened ? Calls{c.opened} : Calls{});
    }
    EXPECT_TRUE(std::filesystem::exists(GameDir() + "/data/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(GameDir() + "/data/sub/x.txt"));
    EXPECT_EQ(Fs().OpenHandleCount(), 0);
    // A refused path gives nil silently; only an invalid mode, tested next, makes a report.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FileScenario, AnInvalidModeIsReportedAndTheThirdArgumentIsNotRead)
{
    // Argument 3 is missing: reading it would raise the argument error.
    Run("r = { pcall(file.Open, 'x.txt', 'rw') }");
    EXPECT_EQ(Eval("r[1]"), "true");
    // r holds only pcall's status, so file.Open returned no value.
    EXPECT_EQ(Eval("#r"), "1");
    EXPECT_EQ(ReportedMessages(), (Calls{"file.Open: Invalid read mode 'rw'!"}));
    EXPECT_TRUE(StandIn::CallLogWithPrefix("filesystem.Open").empty());
    // The mode is compared whole: a mode that only starts like a valid one is invalid.
    Run("r = { pcall(file.Open, 'x.txt', 'r\\0b', 'DATA') }");
    // The mode is three bytes long: r, a zero byte and b. Compared only up to the zero byte it
    // would pass as "r" and open the file.
    EXPECT_EQ(Eval("#r"), "1");
    // The list was not cleared, so this is the report for 'rw' plus one for the mode with the zero
    // byte.
    EXPECT_EQ(Reports().size(), 2u);
    // A missing mode raises the argument error.
    EXPECT_EQ(Eval("select(1, pcall(file.Open, 'x.txt'))"), "false");
}

// Names and times are chosen so that the orders can be told apart, and .hidden must not turn up in
// a list.
TEST_F(FileScenario, FindSortsListsAndAlwaysClosesItsHandle)
{
    WriteGameFile("data/b.txt", "");
    WriteGameFile("data/A.txt", "");
    // A.txt and a.txt are two files, so the test needs a file system that tells letter case apart.
    WriteGameFile("data/a.txt", "");
    WriteGameFile("data/.hidden", "");
    WriteGameFile("data/sub/x.txt", "");
    WriteGameFile("data/old/y.txt", "");
    SetTime(GameDir() + "/data/b.txt", 3000);
    SetTime(GameDir() + "/data/A.txt", 1000);
    SetTime(GameDir() + "/data/a.txt", 2000);
    // Creating a file in a folder changes the folder's own time, so folder times are set after all
    // files are written.
    SetTime(GameDir() + "/data/sub", 500);
    SetTime(GameDir() + "/data/old", 600);
    // Joins both results into one string, files before the bar and folders after it.
    Run(R"(
        function listed(...)
            local files, folders = file.Find(...)
            return table.concat(files, ",") .. "|" .. table.concat(folders, ",")
        end
    )");
    // By time the files are A 1000, a 2000, b 3000 and the folders sub 500, old 600. Files come
    // out alike for 'namedesc' and 'datedesc'; the folders differ, with sub,old by name and
    // old,sub by date. An unknown mode sorts as 'nameasc'.
    const std::pair<const char*, const char*> cases[] = {
        {"listed('*', 'DATA')", "A.txt,a.txt,b.txt|old,sub"},
        {"listed('*', 'DATA', 'nameasc')", "A.txt,a.txt,b.txt|old,sub"},
        {"listed('*', 'DATA', 'namedesc')", "b.txt,a.txt,A.txt|sub,old"},
        {"listed('*', 'DATA', 'datedesc')", "b.txt,a.txt,A.txt|old,sub"},
        {"listed('*', 'DATA', 'dateasc')", "A.txt,a.txt,b.txt|sub,old"},
        {"listed('*', 'DATA', 'bogus')", "A.txt,a.txt,b.txt|old,sub"},
        {"listed('*.txt', 'DATA')", "A.txt,a.txt,b.txt|"},
        {"listed('sub\\\\*', 'DATA', 'datedesc')", "x.txt|"},
        {"listed('nothing*', 'DATA')", "|"},
        {"listed('missing/*', 'DATA')", "|"},
    };
    for (const auto& [call, result] : cases)
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(Eval(call), result);
        // Checked after each search, including those that find nothing, so that a leaked handle is
        // tied to its row.
        EXPECT_EQ(Fs().OpenFindCount(), 0);
    }
    // The date orders read each time under the pattern's folder.
    EXPECT_GE(StandIn::FindCall("filesystem.GetFileTime(sub/x.txt,DATA)"), 0);
    // A search that found nothing closes the handle it never got.
    ClearLog();
    Eval("listed('nothing*', 'DATA')");
    // -1 is the handle of the failed search, and it is passed to FindClose all the same.
    EXPECT_EQ(FileCalls(), (Calls{"filesystem.FindFirstEx(nothing*,DATA)", "filesystem.FindClose(-1)"}));
    // A refused pattern gives no value and reaches nothing.
    ClearLog();
    // Differs from a search without hits, which gives two empty tables as the rows above show.
    EXPECT_EQ(Eval("select('#', file.Find('../*', 'DATA'))"), "0");
    EXPECT_TRUE(FileCalls().empty());
}

TEST_F(FileScenario, FindInTheScriptCacheListsByNameWhateverTheOrder)
{
    WriteGameFile("lua/list/b.lua", "");
    WriteGameFile("lua/list/a.lua", "");
    WriteGameFile("lua/list/inner/c.lua", "");
    // b.lua is the newer file, so 'datedesc' would list it first. The expected a.lua,b.lua can
    // only come from the order by name.
    SetTime(GameDir() + "/lua/list/a.lua", 1000);
    SetTime(GameDir() + "/lua/list/b.lua", 2000);
    Run("files, folders = file.Find('list/*', 'LUA', 'datedesc')");
    EXPECT_EQ(Eval("table.concat(files, ',') .. '|' .. table.concat(folders, ',')"), "a.lua,b.lua|inner");
    // The search in the script cache replaces the requested 'datedesc' with "nameasc" in the
    // shared variable, too.
    EXPECT_EQ(SortMode(), "nameasc");
    EXPECT_GE(StandIn::FindCall("luaservice.FindScriptFiles(list/*,lsv)"), 0);
    // -1 means that the call is not in the log: no time is read when the order is by name.
    EXPECT_EQ(StandIn::FindCall("filesystem.GetFileTime(list/a.lua,lsv)"), -1);
    // The mode of the last call stays.
    Run("file.Find('*', 'DATA', 'namedesc')");
    EXPECT_EQ(SortMode(), "namedesc");
}

TEST_F(FileScenario, RefusedPathsGiveTheirAnswerAndReachNothing)
{
    // keep.txt really exists, so a false for it comes from the refusal and not from a missing
    // file.
    WriteGameFile("data/keep.txt", "k");
    WriteGameFile("x.txt", "in MOD");
    // Refusals differ by function: Exists, IsDir, Rename and Delete give false, Time gives 0, and
    // Size, CreateDir and Open show as nil.
    const std::pair<const char*, const char*> cases[] = {
        {"file.Exists('../keep.txt', 'DATA')", "false"},
        {"file.IsDir('/etc', 'GAME')", "false"},
        {"file.Size('x.log', 'DATA')", "nil"},
        {"file.Time('x.log', 'DATA')", "0"},
        {"file.Rename('keep.txt', '../keep.txt')", "false"},
        {"file.Rename('keep.txt', 'keep.lua')", "false"},
        {"file.Rename('../keep.txt', 'k.txt')", "false"},
        {"file.Delete('x.txt', 'MOD')", "false"},
        {"file.Delete('keep.lua')", "false"},
        {"file.CreateDir('../saves')", "nil"},
        {"file.Open('cfg/config.cfg', 'r', 'MOD')", "nil"},
    };
    for (const auto& [call, result] : cases)
    {
        SCOPED_TRACE(call);
        ClearLog();
        // The parentheses turn a call without results into nil; the counts after the loop show
        // which functions return nothing.
        EXPECT_EQ(Eval(std::string("(") + call + ")"), result);
        // A refused target still lets the source's folder test through.
        if (std::string(call).rfind("file.Rename('keep.txt'", 0) == 0)
            EXPECT_EQ(FileCalls(), Calls{"filesystem.IsDirectory(keep.txt,DATA)"});
        else
            EXPECT_EQ(FileCalls(), Calls{});
    }
    EXPECT_EQ(Eval("select('#', file.Size('x.log', 'DATA'))"), "0");
    // 'saves' is an allowed name, so CreateDir returns no value on this path either.
    EXPECT_EQ(Eval("select('#', file.CreateDir('saves'))"), "0");
    EXPECT_EQ(Eval("type(file.Time('x.log', 'DATA'))"), "number");
    EXPECT_TRUE(std::filesystem::exists(GameDir() + "/x.txt"));
    // '../saves' would have ended up here, while the allowed 'saves' belongs under data.
    EXPECT_FALSE(std::filesystem::exists(GameDir() + "/saves"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FileScenario, RenameDeleteAndCreateDirWorkInsideData)
{
    WriteGameFile("data/a.txt", "a");
    WriteGameFile("data/gone.txt", "g");
    // Both names are lower-cased, so 'A.txt' finds a.txt and the result is b.txt.
    EXPECT_EQ(Eval("file.Rename('A.txt', 'B.txt')"), "true");
    EXPECT_GE(StandIn::FindCall("filesystem.RenameFile(a.txt,b.txt,DATA)"), 0);
    EXPECT_EQ(Eval("file.Rename('missing.txt', 'other.txt')"), "false");
    Run("file.CreateDir('saves\\\\slot1')");
    EXPECT_GE(StandIn::FindCall("filesystem.CreateDirHierarchy(saves/slot1,DATA)"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(GameDir() + "/data/saves/slot1"));
    // A folder's new name needs no writable extension.
    EXPECT_EQ(Eval("file.Rename('saves', 'saves.old')"), "true");
    // The folder moves with its content, so slot1 is found under the new name.
    EXPECT_TRUE(std::filesystem::is_directory(GameDir() + "/data/saves.old/slot1"));
    // Delete keeps the letter case and defaults to "DATA".
    EXPECT_EQ(Eval("file.Delete('Gone.txt')"), "false");
    // The logged name shows that the path was accepted and that the file system did not find it;
    // the file is gone.txt.
    EXPECT_GE(StandIn::FindCall("filesystem.RemoveFile(Gone.txt,DATA)"), 0);
    // An explicit nil counts as a missing path id and also means "DATA".
    EXPECT_EQ(Eval("file.Delete('gone.txt', nil)"), "true");
    EXPECT_FALSE(std::filesystem::exists(GameDir() + "/data/gone.txt"));
    // The one byte written to a.txt at the start, now under its new name.
    EXPECT_EQ(Eval("file.Size('b.txt', 'DATA')"), "1");
    EXPECT_EQ(Eval("file.Time('b.txt', 'DATA') > 0"), "true");
    EXPECT_EQ(Eval("file.Time('missing.txt', 'DATA')"), "0");
    // Wrong argument types raise.
    EXPECT_EQ(Eval("select(1, pcall(file.Exists, 'a.txt'))"), "false");
    // Only a missing or nil path id falls back to "DATA"; a table raises.
    EXPECT_EQ(Eval("select(1, pcall(file.Delete, 'a.txt', {}))"), "false");
}

// The paths hold no ".." and no leading slash, so their text does not show that they lead out.
// Each call must be stopped because of where the link points.
TEST_F(FileScenario, ALinkInsideDataCannotReachOutside)
{
    TempDir outside;
    outside.Write("secret.txt", "secret");
    // No file is written under data in this test, so the folder that takes the link has to be
    // created first.
    std::filesystem::create_directories(GameDir() + "/data");
    ASSERT_EQ(symlink(outside.Path().c_str(), (GameDir() + "/data/out").c_str()), 0);
    EXPECT_EQ(Eval("file.Exists('out/secret.txt', 'DATA')"), "false");
    EXPECT_EQ(Eval("(file.Open('out/secret.txt', 'r', 'DATA'))"), "nil");
    EXPECT_EQ(Eval("(file.Open('out/new.txt', 'w', 'DATA'))"), "nil");
    EXPECT_EQ(Eval("file.Delete('out/secret.txt')"), "false");
    Run("file.CreateDir('out/made')");
    // Read by its real path and not through the link, so the check does not depend on the library.
    EXPECT_EQ(outside.Read("secret.txt"), "secret");
    EXPECT_FALSE(std::filesystem::exists(outside.File("new.txt")));
    EXPECT_FALSE(std::filesystem::exists(outside.File("made")));
}
} // namespace
