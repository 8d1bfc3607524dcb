// foyer-host as a person runs it.
#include "MenuFixture.h"

#include <filesystem>

#include "../support/RunCommand.h"

namespace
{
struct ProgramRun
{
    int status;
    std::string output;
};

// Runs a command line through the shell; stdout and stderr together.
ProgramRun RunProgram(const std::string& command)
{
    // The -1 is a starting value that equals none of the exit codes 0, 1 and 2 the tests below
    // expect, so a status left unset is not taken for one of them.
    ProgramRun run{-1, std::string()};
    run.output = RunCommand(command + " 2>&1", &run.status);
    return run;
}

// Makes one shell word of any text. Single quotes stop the shell from expanding anything inside
// them, and a quote within the text closes the word, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string HostProgram()
{
    return Harness::ExecutableDir() + "/foyer-host";
}

// A copy of the project's sample content inside the test's game folder.
std::string SampleGame(const std::string& gameDir)
{
    const std::string folder = gameDir + "/sample";
    // The recursive option brings in the subfolders. This overload throws when copying fails, so a
    // test does not go on with half a game folder.
    std::filesystem::copy(FOYER_SAMPLE_CONTENT, folder, std::filesystem::copy_options::recursive);
    return folder;
}
} // namespace

TEST_F(MenuTest, FoyerHostRunsTheSampleMenuAndItsCode)
{
    // The Lua code holds spaces and single quotes of its own, so it reaches the program as one
    // argument only through Quote.
    const ProgramRun run = RunProgram(HostProgram() + " --game " + Quote(SampleGame(GameDir())) + " --frames 4 --run-lua " +
                               Quote("print('run-lua sees ' .. VERSIONSTR)"));
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"Menu started\n", "  getupvalue:  removed\n", "run-lua sees 2024.06.01\n",
                             "Menu has run 3 frames\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << " in:\n" << run.output;
    // The sample menu's scripts run without errors.
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

TEST_F(MenuTest, FoyerHostReportsCodeThatFails)
{
    // The error is raised by the code given on the command line, and it has to show in the exit
    // status. Any value but 0 will do.
    const ProgramRun run = RunProgram(HostProgram() + " --game " + Quote(SampleGame(GameDir())) + " --frames 1 --run-lua " +
                               Quote("error('bad code')"));
    EXPECT_NE(run.status, 0) << run.output;
}

TEST_F(MenuTest, FoyerHostRefusesBadArguments)
{
    // In order: nothing at all, no game folder, an option without its value, a frame count that is
    // not a number, and an unknown option. Status 2 sets these apart from the 1 of a program that
    // could not load its module.
    for (const char* arguments : {"", "--frames 3", "--game", "--game . --frames many", "--unknown"})
    {
        SCOPED_TRACE(arguments);
        const ProgramRun run = RunProgram(HostProgram() + " " + arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("usage: foyer-host"), std::string::npos) << run.output;
    }
}

TEST_F(MenuTest, FoyerHostFailsWithoutTheModule)
{
    // A program folder with everything but the module (the program is
    // copied: it looks for the module beside its real file).
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(GameDir()) / "bin";
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(Harness::ExecutableDir()))
    {
        // The names decide what goes along: libraries start with "lib" and hold ".so" anywhere, so
        // a versioned "libx.so.1" counts too. "foyer.so" lacks the prefix and stays behind, which
        // is the point of the test.
        const std::string name = entry.path().filename();
        if (name == "foyer-host")
            fs::copy_file(entry.path(), folder / name);
        else if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
            fs::create_symlink(entry.path(), folder / name);
    }
    const ProgramRun run = RunProgram(Quote((folder / "foyer-host").string()) + " --game " + Quote(GameDir()));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("foyer-host: could not load the module"), std::string::npos) << run.output;
}
