// The settings-writability check at the end of StartLua.
#include "MenuFixture.h"

#include "standin/Tier0Control.h"

namespace
{
// One row of the check: the file's path under the "MOD" path and the text reported for it. The
// text has no line break, as in the problem report; the console line adds one.
struct SettingsFile
{
    const char* path;
    const char* line;
};

// The rows stand in the order in which the module checks the files, and the tests compare them
// with the reports by index. The map pack comes first and is the one file the module tries to make
// writable before it reports.
const SettingsFile kSettingsFiles[] = {
    {"cache/map_pack.bsp", "'cache/map_pack.bsp' is not writable! Expect errors on workshop maps!"},
    {"cfg/config.cfg", "'cfg/config.cfg' is not writable! User settings will not save!"},
    {"cfg/client.vdf", "'cfg/client.vdf' is not writable! Lua user settings will not save!"},
    {"cfg/server.vdf", "'cfg/server.vdf' is not writable! Lua server settings will not save!"},
    {"cfg/mountdepots.txt", "'cfg/mountdepots.txt' is not writable! Mountable game status will not save!"},
    {"cfg/addonnomount.txt",
     "'cfg/addonnomount.txt' is not writable! Disabled status of Workshop Addons will not save!"},
    {"settings/addonpresets.txt", "'settings/addonpresets.txt' is not writable! Addon presets will not save!"},
    {"korvane.ver", "'korvane.ver' is not writable! You might not be able to join online servers!"},
    {"cl.db", "'cl.db' is not writable! Certain Client addon data will not save!"},
    {"sv.db", "'sv.db' is not writable! Certain Server addon data will not save!"},
    {"mn.db", "'mn.db' is not writable! Certain Menu preferences will not save!"},
};

// Keeps only the plain messages, with their line breaks. Warnings and other kinds of output are
// left out, so they do not upset an exact comparison.
std::vector<std::string> MessageLines()
{
    std::vector<std::string> lines;
    for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
        if (line.kind == StandIn::SpewKind::Msg)
            lines.push_back(line.text);
    return lines;
}
} // namespace

TEST_F(MenuTest, AnUnwritableSettingsFileGivesOneLineAndOneProblem)
{
    // The file has to exist: a read-only mark on a missing file gives no report.
    WriteGameFile("cfg/config.cfg", "bind w +forward\n");
    MakeHost();
    host->engine.fileSystem.SetReadOnly("cfg/config.cfg", "MOD", true);
    ASSERT_TRUE(host->Init());
    host->StartLua();

    EXPECT_EQ(MessageLines(),
              (std::vector<std::string>{"'cfg/config.cfg' is not writable! User settings will not save!\n"}));
    // Stops the test here if the list has another size, since the next lines read its first
    // element.
    ASSERT_EQ(host->services.reporter.problems.size(), 1u);
    EXPECT_EQ(host->services.reporter.problems[0].id, "readonly_file");
    EXPECT_EQ(host->services.reporter.problems[0].severity, 1);
    EXPECT_EQ(host->services.reporter.problems[0].text,
              "'cfg/config.cfg' is not writable! User settings will not save!");
    // The check runs after the menu has started.
    const long menuStart = StandIn::FindCall("lua.hook.Call(MenuStart)");
    // A MenuStart call that was not found gives a negative index, which would pass the comparison
    // below. The map pack is the first file of the table, so its FileExists call marks the start
    // of the check.
    ASSERT_GE(menuStart, 0);
    EXPECT_LT(menuStart, StandIn::FindCall("filesystem.FileExists(cache/map_pack.bsp,MOD)"));
    // Only the map pack is ever made writable.
    EXPECT_TRUE(Log("filesystem.SetFileWritable").empty());
}

TEST_F(MenuTest, EveryUnwritableSettingsFileIsReportedInTableOrder)
{
    for (const SettingsFile& file : kSettingsFiles)
        WriteGameFile(file.path, "x");
    MakeHost();
    for (const SettingsFile& file : kSettingsFiles)
        host->engine.fileSystem.SetReadOnly(file.path, "MOD", true);
    // Makes the attempt on the map pack fail. If it succeeded, that file would drop out and only
    // ten of the eleven lines would appear.
    host->engine.fileSystem.SetFileWritableResult(false);
    ASSERT_TRUE(host->Init());
    host->StartLua();

    std::vector<std::string> expectedLines;
    for (const SettingsFile& file : kSettingsFiles)
        expectedLines.push_back(std::string(file.line) + "\n");
    EXPECT_EQ(MessageLines(), expectedLines);
    const auto& problems = host->services.reporter.problems;
    // With equal sizes the index below is valid in both lists.
    ASSERT_EQ(problems.size(), std::size(kSettingsFiles));
    for (size_t i = 0; i < problems.size(); ++i)
    {
        EXPECT_EQ(problems[i].id, "readonly_file");
        EXPECT_EQ(problems[i].severity, 1);
        EXPECT_EQ(problems[i].text, kSettingsFiles[i].line);
    }
    // All eleven files are read-only, yet there is one attempt only, and it is not repeated after
    // it fails.
    EXPECT_EQ(Log("filesystem.SetFileWritable"),
              (std::vector<std::string>{"filesystem.SetFileWritable(cache/map_pack.bsp,1,MOD)"}));
}

TEST_F(MenuTest, TheMapPackIsMadeWritableSilently)
{
    WriteGameFile("cache/map_pack.bsp", "pack");
    MakeHost();
    // Unlike the test before, the result of SetFileWritable is left as it is, so the attempt
    // succeeds and the file counts as writable afterwards.
    host->engine.fileSystem.SetReadOnly("cache/map_pack.bsp", "MOD", true);
    ASSERT_TRUE(host->Init());
    host->StartLua();
    EXPECT_EQ(Log("filesystem.SetFileWritable"),
              (std::vector<std::string>{"filesystem.SetFileWritable(cache/map_pack.bsp,1,MOD)"}));
    EXPECT_TRUE(host->engine.fileSystem.IsFileWritable("cache/map_pack.bsp", "MOD"));
    EXPECT_TRUE(MessageLines().empty());
    EXPECT_TRUE(host->services.reporter.problems.empty());
}

TEST_F(MenuTest, MissingOrWritableSettingsFilesAreSilent)
{
    // Two ways to stay silent: this file exists and can be written, while cfg/server.vdf is marked
    // read-only but was never created. The other files of the table are missing as well.
    WriteGameFile("cfg/client.vdf", "writable");
    MakeHost();
    host->engine.fileSystem.SetReadOnly("cfg/server.vdf", "MOD", true);  // read-only but missing
    ASSERT_TRUE(host->Init());
    host->StartLua();
    EXPECT_TRUE(MessageLines().empty());
    EXPECT_TRUE(host->services.reporter.problems.empty());
}

TEST_F(MenuTest, WithoutAProblemReporterOnlyTheLineIsPrinted)
{
    // An empty file is enough, because the check asks whether it exists and can be written, not
    // what it holds.
    WriteGameFile("mn.db", "");
    MakeHost();
    host->engine.fileSystem.SetReadOnly("mn.db", "MOD", true);
    // Only the pointer handed to the module is cleared. The reporter object itself stays, so the
    // last line can show that nothing reached it.
    host->services.problemReporter = nullptr;
    ASSERT_TRUE(host->Init());
    host->StartLua();
    EXPECT_EQ(MessageLines(),
              (std::vector<std::string>{"'mn.db' is not writable! Certain Menu preferences will not save!\n"}));
    EXPECT_TRUE(host->services.reporter.problems.empty());
}
