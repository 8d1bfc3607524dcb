// Shutting the module down, and its console command.
#include "MenuFixture.h"

#include <dlfcn.h>

#include "standin/Tier0Control.h"

namespace
{
// The value of one of the module's exported pointer globals.
void* ExportedPointer(const char* name)
{
    // RTLD_NOLOAD keeps this from loading the module anew, which would show fresh globals instead
    // of those of the running one.
    void* module = dlopen((Harness::ExecutableDir() + "/foyer.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return nullptr;
    // dlsym gives the address of the variable, so one more read is needed for the pointer it
    // holds. That read comes before dlclose, while the handle still keeps the module in place.
    void** address = static_cast<void**>(dlsym(module, name));
    void* value = address ? *address : nullptr;
    dlclose(module);
    return value;
}
} // namespace

TEST_F(MenuTest, ShutdownRunsItsStepsInOrder)
{
    Start();
    ASSERT_EQ(LuaGeneration(), 0u);
    // Null is also what ExportedPointer returns for an unknown name or a module that is not
    // loaded. Seeing values here gives meaning to the nulls after Shutdown.
    EXPECT_NE(ExportedPointer("cvar"), nullptr);
    EXPECT_NE(ExportedPointer("g_pFullFileSystem"), nullptr);
    ClearLog();
    host->Shutdown();

    const std::vector<std::string> steps = {
        "addons.SetDownloadNotification(null)",
        "luaservice.CloseScriptPath(LuaMenu)",
        "luaservice.CloseLuaState(state)",
        "ivgui.FlushPending()",
        "cvar.UnregisterConCommand(menu_cleanupkvas)",
    };
    // Starting at -1 makes the first search begin at index 0. Each later one begins just behind
    // the last hit: after a step found at 4 the search goes on from 5, so a step that came too
    // early is not found.
    long at = -1;
    for (const std::string& step : steps)
    {
        const long found = StandIn::FindCall(step, size_t(at + 1));
        EXPECT_GT(found, at) << step;
        at = found;
    }
    // The variable must be unregistered too, but its place among the steps is left open.
    EXPECT_GE(StandIn::FindCall("cvar.UnregisterConCommand(cl_enable_loadingurl)"), 0);
    EXPECT_EQ(host->engine.console.FindCommandBase("menu_cleanupkvas"), nullptr);
    EXPECT_EQ(host->engine.console.FindCommandBase("cl_enable_loadingurl"), nullptr);
    EXPECT_EQ(host->engine.fileSystem.Addons().GetDownloadNotification(), nullptr);
    EXPECT_EQ(host->MenuState(), nullptr);
    EXPECT_EQ(MenuLuaPointer(), nullptr);
    EXPECT_EQ(LuaGeneration(), 1u);
    // The tier libraries are disconnected.
    EXPECT_EQ(ExportedPointer("cvar"), nullptr);
    EXPECT_EQ(ExportedPointer("g_pFullFileSystem"), nullptr);
}

TEST_F(MenuTest, ShutdownWithoutStartLuaClosesNoState)
{
    MakeHost();
    ASSERT_TRUE(host->Init());
    ClearLog();
    host->Shutdown();
    EXPECT_TRUE(Log("luaservice.").empty());
    // The service keeps closed states in this list, so an empty list means that none was ever
    // made.
    EXPECT_TRUE(host->luaService.Runtimes().empty());
    EXPECT_EQ(LuaGeneration(), 0u);
    EXPECT_GE(StandIn::FindCall("ivgui.FlushPending()"), 0);
}

TEST_F(MenuTest, MenuCleanupKvasCleansTheArchives)
{
    MakeHost();
    ASSERT_TRUE(host->Init());
    // Drops what Init may have printed, so the console text below is the command's own.
    StandIn::ClearConsole();
    host->engine.console.ExecuteCommand("menu_cleanupkvas");
    EXPECT_EQ(host->engine.fileSystem.Addons().cleanups, 1);
    EXPECT_EQ(ConsoleText(), "");
}

TEST_F(MenuTest, MenuCleanupKvasRefusesUnderNoworkshop)
{
    // The switch does not stop Init or the registration of the command; it is the command that
    // refuses when it runs.
    MakeHost({"-noworkshop"});
    ASSERT_TRUE(host->Init());
    StandIn::ClearConsole();
    host->engine.console.ExecuteCommand("menu_cleanupkvas");
    EXPECT_EQ(host->engine.fileSystem.Addons().cleanups, 0);
    const std::vector<StandIn::SpewLine> lines = StandIn::ConsoleLines();
    // Exactly one line, checked before it is read by index.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, StandIn::SpewKind::Warning);
    EXPECT_EQ(lines[0].text, "menu_cleanupkvas does not work with -noworkshop!\n");
}
