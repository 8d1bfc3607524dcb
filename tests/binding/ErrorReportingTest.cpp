// The menu callback's error block and the error globals, in a directly driven
// menu state (realms other than the menu's need a state the module does not make).
#include <string>

#include "BareMenuState.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"

// Checks how a Lua error report turns into the menu's console block, and where menu messages and
// errors end up. The first test calls FormatMenuError on plain report structs; the others drive
// g_LuaMenuCallback, directly or through scripts run in the fixture's state. The outcome is read
// from two recorders, the reporter's list of errors and the console capture. Both keep growing
// within a test, so the tests clear them or expect running totals.
TEST(MenuErrorFormat, BlockHasOneIndentedLinePerLevel)
{
    // Level n is indented by n + 1 spaces: two before "1.", four before "3.". An empty function
    // name prints as "unknown" and an empty file as "filename"; a line of -1 is printed as it
    // stands.
    struct
    {
        const char* name;
        LuaErrorReport report;
        const char* expected;
    } cases[] = {
        {"no stack", {"m", "menu", {}}, "\n[MENU ERROR] m\n\n"},
        {"unnamed levels", {"m", "menu", {{"", "", 3}, {"", "", 7}}},
         "\n[MENU ERROR] m\n  1. unknown - filename:3\n   2. unknown - filename:7\n\n"},
        {"realistic", {"lua/menu.lua:12: attempt to call a nil value", "menu",
                       {{"lua/menu.lua", "DoThing", 12}, {"lua/init.lua", "", 40}, {"[C]", "pcall", -1}}},
         "\n[MENU ERROR] lua/menu.lua:12: attempt to call a nil value\n"
         "  1. DoThing - lua/menu.lua:12\n"
         "   2. unknown - lua/init.lua:40\n"
         "    3. pcall - [C]:-1\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMenuError(&c.report), c.expected) << c.name;
}

using MenuCallbackTest = BareMenuState;

TEST_F(MenuCallbackTest, LuaErrorGoesToTheReporterAndTheConsoleButNotTheHook)
{
    // The stub hook sets a global when run, so the nil read at the end proves that a direct
    // LuaError call runs no hook.
    ASSERT_TRUE(Exec("hook = { Run = function(...) hooked = true end }"));
    StandIn::ClearConsole();
    LuaErrorReport report{"broken", "menu", {{"a.lua", "f", 2}}};
    g_LuaMenuCallback.LuaError(&report);
    ASSERT_EQ(reporter.luaErrors.size(), 1u);
    EXPECT_EQ(reporter.luaErrors[0].message, "broken");
    auto lines = ConsoleOf(StandIn::SpewKind::Colour);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "\n[MENU ERROR] broken\n  1. f - a.lua:2\n\n");
    EXPECT_EQ(lines[0].colour, Color(120, 220, 100, 255));
    EXPECT_EQ(Eval("return hooked"), "nil");

    // The console is not cleared here, so a second block makes two: printing must not depend on
    // having a reporter.
    services.reporter = nullptr;
    g_LuaMenuCallback.LuaError(&report);
    EXPECT_EQ(ConsoleOf(StandIn::SpewKind::Colour).size(), 2u);
}

TEST_F(MenuCallbackTest, PrintsAndHandles)
{
    g_LuaMenuCallback.Msg("plain %s");
    g_LuaMenuCallback.MsgColour("red", Color(255, 0, 0, 255));
    g_LuaMenuCallback.ErrorPrint("err", false);
    // Notify leaves no console line, so four calls give three lines.
    g_LuaMenuCallback.Notify("ignored");
    auto lines = ConsoleOf(StandIn::SpewKind::Colour);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "plain %s");
    EXPECT_EQ(lines[0].colour, g_MenuMsgColour);
    EXPECT_EQ(lines[1].colour, Color(255, 0, 0, 255));
    EXPECT_EQ(lines[2].colour, g_MenuPrintColour);

    // The handle takes its own reference, which outlives the Pop and goes back when the handle is
    // destroyed. Destroying null must change nothing.
    size_t before = lua->LiveReferenceCount();
    ILuaObject* object = g_LuaMenuCallback.CreateLuaObject();
    lua->PushString("held");
    object->SetFromStack(-1);
    lua->Pop();
    EXPECT_EQ(lua->LiveReferenceCount(), before + 1);
    g_LuaMenuCallback.DestroyLuaObject(object);
    g_LuaMenuCallback.DestroyLuaObject(nullptr);
    EXPECT_EQ(lua->LiveReferenceCount(), before);
}

TEST_F(MenuCallbackTest, ErrorRealmFollowsTheState)
{
    struct
    {
        int realm;
        const char* text;
    } cases[] = {{LuaRealm_Client, "client"}, {LuaRealm_Server, "server"}, {LuaRealm_Menu, "menu"}};
    for (const auto& c : cases)
    {
        reporter.luaErrors.clear();
        lua->SetRealm(c.realm);
        ASSERT_TRUE(Exec("Error('x')"));
        ASSERT_EQ(reporter.luaErrors.size(), 1u);
        EXPECT_EQ(reporter.luaErrors[0].realm, c.text);
    }
    lua->SetRealm(LuaRealm_Menu);
}

TEST_F(MenuCallbackTest, MessagesAreNeverFormatStrings)
{
    // Used as a format, this text would lose a percent sign at %% and read arguments that were
    // never passed. It must arrive unchanged by every route below.
    const std::string text = "%s%d%n%%";
    ASSERT_TRUE(Exec("hook = { Run = function(_, message) hooked = message end }"));
    StandIn::ClearConsole();
    // Unlike a direct LuaError call, a script's Error also reaches hook.Run.
    ASSERT_TRUE(Exec("Error('" + text + "')"));
    ASSERT_EQ(reporter.luaErrors.size(), 1u);
    EXPECT_EQ(reporter.luaErrors[0].message, text);
    EXPECT_EQ(Eval("return hooked"), text);
    EXPECT_NE(Console(StandIn::SpewKind::Colour).find(text), std::string::npos) << Console(StandIn::SpewKind::Colour);

    ASSERT_TRUE(Exec("ErrorNoHaltWithStack('" + text + "')"));
    ASSERT_EQ(reporter.luaErrors.size(), 2u);
    EXPECT_NE(reporter.luaErrors[1].message.find(text), std::string::npos) << reporter.luaErrors[1].message;

    StandIn::ClearConsole();
    LuaErrorReport report{text, "menu", {{text, text, 1}}};
    g_LuaMenuCallback.LuaError(&report);
    EXPECT_EQ(Console(StandIn::SpewKind::Colour), "\n[MENU ERROR] " + text + "\n  1. " + text + " - " + text + ":1\n\n");
}
