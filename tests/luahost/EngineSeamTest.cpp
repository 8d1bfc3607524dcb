// The Lua service against the stand-in engine: console objects that scripts
// create, and script files read through the engine file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "luahost/LuaScriptFiles.h"
#include "luahost/StandInLuaObject.h"
#include "luahost/StandInLuaRuntime.h"
#include "luahost/StandInLuaStateService.h"
#include "standin/Console.h"
#include "standin/FileSystem.h"
#include "tier1/convar.h"

namespace
{
std::vector<std::string> g_commandRuns;

void RunCommand(const CCommand& args)
{
    g_commandRuns.emplace_back(args.ArgS());
}

class EngineSeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/luahost-engine-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_game = pattern;
        m_fileSystem = std::make_unique<StandIn::FileSystem>(m_game);
        m_files = std::make_unique<EngineScriptFiles>(m_fileSystem.get());
        m_service = std::make_unique<StandInLuaStateService>(m_files.get(), &m_console);
        m_rt = static_cast<StandInLuaRuntime*>(m_service->CreateLuaState(LuaRealm_Menu, false));
        // The callback is tied to the runtime before InitState receives it, and the path id is set
        // before a test runs its first script file.
        m_callback.Attach(m_rt);
        ASSERT_TRUE(m_rt->InitState(&m_callback, false));
        m_rt->SetScriptPathId("LuaMenu");
    }

    void TearDown() override
    {
        // Reset by hand because m_callback is declared after m_service: by default members die in
        // reverse order, and the callback would be gone before the service that reports to it.
        m_service.reset();
        std::filesystem::remove_all(m_game);
    }

    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::path full = std::filesystem::path(m_game) / path;
        std::filesystem::create_directories(full.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a script can read it.
        std::ofstream(full) << text;
    }

    std::string m_game;
    StandIn::ConsoleRegistry m_console;
    std::unique_ptr<StandIn::FileSystem> m_fileSystem;
    std::unique_ptr<EngineScriptFiles> m_files;
    std::unique_ptr<StandInLuaStateService> m_service;
    RecordingLuaCallback m_callback;
    StandInLuaRuntime* m_rt = nullptr;
};
} // namespace

// Console objects made for scripts live in the engine's registry, carry the
// script flag, and leave the registry when their state closes.
TEST_F(EngineSeamTest, ScriptConsoleObjectsLiveAsLongAsTheirState)
{
    // Only 128 is passed in, so the script flag checked below must come from the runtime.
    ConVar* variable = m_rt->NewLuaConVar("menu_test_volume", "5", "How loud", 128);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(m_console.FindVar("menu_test_volume"), variable);
    EXPECT_TRUE(variable->IsFlagSet(FCVAR_LUA_CLIENT));
    EXPECT_TRUE(variable->IsFlagSet(128));
    EXPECT_STREQ(variable->GetString(), "5");
    EXPECT_STREQ(variable->GetHelpText(), "How loud");
    variable->SetMin(true, 1);
    // The minimum of 1 is active, so setting 0 is clamped and reads back as 1.
    variable->SetValue(0.0f);
    EXPECT_EQ(variable->GetFloat(), 1.0f);

    g_commandRuns.clear();
    ConCommand* command = m_rt->NewLuaConCommand("menu_test_cmd", nullptr, 0, RunCommand, nullptr);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(m_console.FindCommand("menu_test_cmd"), command);
    EXPECT_TRUE(command->IsFlagSet(FCVAR_LUA_CLIENT));
    // ArgS gives the raw text after the command name, so the quotes survive and both arguments
    // arrive as one string.
    m_console.ExecuteCommand("menu_test_cmd one \"two words\"");
    ASSERT_EQ(g_commandRuns.size(), 1u);
    EXPECT_EQ(g_commandRuns[0], "one \"two words\"");
    EXPECT_EQ(m_rt->ConsoleObjectCount(), 2u);

    m_service->CloseLuaState(m_rt);
    EXPECT_EQ(m_console.FindVar("menu_test_volume"), nullptr);
    EXPECT_EQ(m_console.FindCommand("menu_test_cmd"), nullptr);
    EXPECT_EQ(m_rt->ConsoleObjectCount(), 0u);
}

// Scripts are read through the engine file system under the script path id;
// the script-cache queries answer through it too.
TEST_F(EngineSeamTest, ScriptsComeThroughTheEngineFileSystem)
{
    Write("lua/includes/init_menu.lua", "started = include('extra.lua')");
    Write("lua/includes/extra.lua", "return 'extra ran'");
    Write("lua/includes/modules/helper.lua", "");
    // This file lies in the game folder beside lua/, so "../secret.lua" names something that
    // exists and a refusal cannot be put down to a missing file.
    Write("secret.lua", "started = 'escaped'");

    m_rt->PushCFunction([](lua_State* L) -> int {
        ILuaRuntime* rt = StandInLuaRuntime::OfState(L);
        rt->BindState(L);
        std::string current = rt->CurrentScriptPath();
        int top = rt->GetTop();
        rt->RunScriptFile(rt->CheckString(1), true, true, current.c_str(), false);
        // The script leaves its results above the argument: top is 1 before, 2 after the one
        // string from extra.lua, so include returns 1 value.
        return rt->GetTop() - top;
    });
    m_rt->GlobalTable()->SetMember("include");
    EXPECT_TRUE(m_rt->RunScriptFile("includes/init_menu.lua", true, true, "!UNKNOWN", true));
    EXPECT_STREQ(m_rt->GlobalTable()->GetMemberString("started", ""), "extra ran");
    // Error reporting is off here, which is why the callback's error list is still empty below.
    // Had the script run, "started" would now read "escaped".
    EXPECT_FALSE(m_rt->RunScriptFile("../secret.lua", true, false, "", true));
    EXPECT_STREQ(m_rt->GlobalTable()->GetMemberString("started", ""), "extra ran");
    EXPECT_TRUE(m_callback.errors.empty());

    EXPECT_TRUE(m_service->ScriptFileExists("includes/extra.lua", "lsv", false));
    // The last argument asks for a folder; the same path fails when a file is asked for.
    EXPECT_TRUE(m_service->ScriptFileExists("includes/modules/", "lsv", true));
    EXPECT_FALSE(m_service->ScriptFileExists("includes/modules/", "lsv", false));
    EXPECT_FALSE(m_service->ScriptFileExists("../secret.lua", "lsv", false));
    std::vector<LuaScriptFileEntry> found;
    m_service->FindScriptFiles("includes/*", "lsv", found);
    // The two scripts and the modules folder match. The search does not descend, so helper.lua is
    // not counted.
    ASSERT_EQ(found.size(), 3u);
    int folders = 0;
    for (const LuaScriptFileEntry& entry : found)
        folders += entry.isFolder ? 1 : 0;
    EXPECT_EQ(folders, 1);
}
