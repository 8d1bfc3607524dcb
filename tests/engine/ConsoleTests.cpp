// Console objects, the module-wide list and the engine's console registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "standin/Engine.h"
#include "standin/Tier0Control.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"

namespace
{
// One console line with the arguments it must split into and the raw text that must remain after
// the first argument. The loop in the test below feeds each line to a new CCommand and compares
// both views, since ArgS is cut from the original line and not put together from the arguments.
struct TokenCase
{
    const char* line;
    std::vector<std::string> args;
    // Keeps the quotes, inner spaces and trailing spaces that the separate arguments lose.
    const char* argS;
};

TEST(CCommandTokenize, SplitsLikeTheEngine)
{
    // A quote starts a new argument even without a space before it, so say"hi"there gives three.
    // An empty pair of quotes counts as an argument, and an unterminated quote runs to the end of
    // the line. A // ends the argument list, yet ArgS still holds the comment text. Spaces before
    // the first word are dropped.
    const TokenCase cases[] = {
        {"say hello", {"say", "hello"}, "hello"},
        {"  say   hello   world  ", {"say", "hello", "world"}, "hello   world  "},
        {"say \"hello world\" 2", {"say", "hello world", "2"}, "\"hello world\" 2"},
        {"say \"unterminated quote", {"say", "unterminated quote"}, "\"unterminated quote"},
        {"echo a // comment b", {"echo", "a"}, "a // comment b"},
        {"// only a comment", {}, ""},
        {"", {}, ""},
        {"single", {"single"}, ""},
        {"say \"\"", {"say", ""}, "\"\""},
        {"a\tb\nc", {"a", "b", "c"}, "b\nc"},
        {"say\"hi\"there", {"say", "hi", "there"}, "\"hi\"there"},
    };
    for (const TokenCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        CCommand cmd;
        // An empty line or a bare comment is still a success, with zero arguments.
        ASSERT_TRUE(cmd.Tokenize(c.line));
        // Must hold before the loop, which reads as many arguments as are expected.
        ASSERT_EQ(cmd.ArgC(), int(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_STREQ(cmd.Arg(int(i)), c.args[i].c_str());
        EXPECT_STREQ(cmd.ArgS(), c.argS);
        EXPECT_STREQ(cmd.Arg(int(c.args.size())), "");  // past the end
        EXPECT_STREQ(cmd.Arg(-1), "");
    }
}

TEST(CCommandTokenize, LimitsLengthAndArgumentCount)
{
    CCommand cmd;
    // A text of exactly COMMAND_MAX_LENGTH characters leaves no room for the terminator, so it is
    // refused and the command has no arguments. One character fewer is the longest line accepted.
    std::string tooLong(COMMAND_MAX_LENGTH, 'x');
    EXPECT_FALSE(cmd.Tokenize(tooLong.c_str()));
    EXPECT_EQ(cmd.ArgC(), 0);
    std::string longest(COMMAND_MAX_LENGTH - 1, 'x');
    // The same object is used again after a refusal, so a failed Tokenize must not spoil the next
    // one.
    EXPECT_TRUE(cmd.Tokenize(longest.c_str()));
    EXPECT_EQ(cmd.ArgC(), 1);

    std::string many;
    // Too many arguments are handled differently from too long a line: Tokenize succeeds, and
    // those beyond COMMAND_MAX_ARGC are dropped.
    for (int i = 0; i < 100; ++i)
        many += "a ";
    ASSERT_TRUE(cmd.Tokenize(many.c_str()));
    EXPECT_EQ(cmd.ArgC(), COMMAND_MAX_ARGC);
}

int g_ChangeCalls = 0;
std::string g_OldValue;
// The variable takes a plain function as its callback, so the results go into globals that a test
// has to reset itself. The old text is copied into a string, so it can be compared after the call
// has returned.
void CountChange(ConVar*, const char* oldValue, float)
{
    ++g_ChangeCalls;
    g_OldValue = oldValue;
}

TEST(ConVarValues, TextFloatIntBoundsAndRevert)
{
    // The pairs after the help text are a switch and a value for the lower and then the upper
    // bound, so this variable ranges from -1 to 10.
    ConVar var("test_values", "2.5", FCVAR_ARCHIVE, "help text", true, -1.0f, true, 10.0f, CountChange);
    EXPECT_STREQ(var.GetName(), "test_values");
    EXPECT_STREQ(var.GetHelpText(), "help text");
    EXPECT_TRUE(var.IsFlagSet(FCVAR_ARCHIVE));
    EXPECT_FALSE(var.IsFlagSet(FCVAR_CHEAT));
    EXPECT_FLOAT_EQ(var.GetFloat(), 2.5f);
    EXPECT_EQ(var.GetInt(), 2);
    EXPECT_STREQ(var.GetString(), "2.5");

    g_ChangeCalls = 0;
    // The integer value is cut and not rounded, so 2.9 still reads as 2. The callback runs
    // although the integer stays the same, because the text changed.
    var.SetValue("2.9");
    EXPECT_EQ(var.GetInt(), 2);
    EXPECT_EQ(g_ChangeCalls, 1);
    EXPECT_EQ(g_OldValue, "2.5");

    var.SetValue(100);  // clamped to the maximum
    EXPECT_FLOAT_EQ(var.GetFloat(), 10.0f);
    EXPECT_EQ(var.GetInt(), 10);
    var.SetValue(-5.0f);  // clamped to the minimum
    EXPECT_FLOAT_EQ(var.GetFloat(), -1.0f);

    float bound = 0;
    EXPECT_TRUE(var.GetMin(bound));
    EXPECT_FLOAT_EQ(bound, -1.0f);
    // With the upper bound switched off, 1000 is stored as it is, where 100 was cut to 10 before.
    var.SetMax(false, 0.0f);
    EXPECT_FALSE(var.GetMax(bound));
    var.SetValue(1000);
    EXPECT_EQ(var.GetInt(), 1000);
    EXPECT_STREQ(var.GetString(), "1000");

    int before = g_ChangeCalls;
    var.SetValue("1000");  // unchanged text: no callback
    EXPECT_EQ(g_ChangeCalls, before);

    var.Revert();
    EXPECT_STREQ(var.GetString(), "2.5");
    EXPECT_STREQ(var.GetDefault(), "2.5");
    // The lower bound of -1 is still active, but true lies above it and is kept.
    var.SetValue(true);
    EXPECT_TRUE(var.GetBool());
}

TEST(ConVarValues, OutOfRangeTextsGiveSaturatedIntegers)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // A conversion from float to int outside the int range is undefined in C++, so the limits have
    // to be applied explicitly. The lowest int is written as a subtraction because 2147483648 does
    // not fit an int literal.
    const Case cases[] = {
        {"1e20", 2147483647},
        {"-1e20", -2147483647 - 1},
        {"nan", 0},
        {"-7.9", -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // As a default value and as a value set later.
        ConVar fromDefault("test_saturated_default", c.text, 0);
        // The constructor and SetValue are both checked, since a text can enter the variable
        // either way and must give the same integer.
        EXPECT_EQ(fromDefault.GetInt(), c.expected);
        ConVar set("test_saturated_set", "0", 0);
        set.SetValue(c.text);
        EXPECT_EQ(set.GetInt(), c.expected);
    }
}

// Gives each test its own engine and console over a temporary folder. dir is declared before
// engine because the engine is built from its path, and members are destroyed in reverse order.
// TearDown runs before that, so the variables leave the console while it still exists.
class ConsoleRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine member is already constructed at this point, so this also drops the calls
        // logged during its start.
        StandIn::ClearCallLog();
    }
    void TearDown() override { ConVar_Unregister(); }

    TempDir dir;
    StandIn::Engine engine{dir.Path()};
};

// Static-like objects of this test library, made before registration.
TEST_F(ConsoleRegistryTest, RegistersTheModuleListInOneCallAndRemovesItInOne)
{
    // Before ConVar_Register these objects are merely on the module's own list, so the console
    // cannot find them yet.
    ConVar early("test_early_var", "1", FCVAR_ARCHIVE);
    ConCommand command("test_early_cmd", [](const CCommand&) {});
    EXPECT_FALSE(early.IsRegistered());
    EXPECT_EQ(engine.console.FindVar("test_early_var"), nullptr);

    ConVar_Register(&engine.console);
    EXPECT_EQ(engine.console.FindVar("TEST_EARLY_VAR"), &early);  // any case
    EXPECT_EQ(engine.console.FindCommand("test_early_cmd"), &command);
    EXPECT_EQ(engine.console.FindVar("test_early_cmd"), nullptr);    // a command is not a variable
    EXPECT_EQ(engine.console.FindCommand("test_early_var"), nullptr);
    EXPECT_EQ(engine.console.FindCommandBase("test_early_cmd"), &command);

    // Made after registration: joins at once.
    ConVar late("test_late_var", "0");
    EXPECT_TRUE(late.IsRegistered());
    EXPECT_EQ(engine.console.FindVar("test_late_var"), &late);

    // Takes out the late variable along with the early ones, although it joined by a different
    // route.
    ConVar_Unregister();
    EXPECT_EQ(engine.console.FindVar("test_early_var"), nullptr);
    EXPECT_EQ(engine.console.FindVar("test_late_var"), nullptr);
    EXPECT_EQ(engine.console.FindCommand("test_early_cmd"), nullptr);
    EXPECT_FALSE(early.IsRegistered());
    EXPECT_EQ(engine.console.GetCommandBaseCount(), 0);
}

TEST_F(ConsoleRegistryTest, ExplicitRegistrationDuplicatesAndDestruction)
{
    const int engineOwn = engine.console.GetCommandBaseCount();  // the engine's own variables
    // Created on the heap so that the test can destroy it while the console is still in use.
    auto* scripted = new ConVar("test_script_var", "x", FCVAR_LUA_CLIENT);
    engine.console.RegisterConCommand(scripted);
    engine.console.RegisterConCommand(scripted);  // twice: ignored
    EXPECT_EQ(engine.console.GetCommandBaseCount(), engineOwn + 1);

    // Names are compared without regard to case, so this one collides. The first registration wins
    // and the lookup keeps returning the scripted variable.
    ConVar clash("TEST_SCRIPT_VAR", "y");
    engine.console.RegisterConCommand(&clash);     // same name: refused
    EXPECT_FALSE(clash.IsRegistered());
    EXPECT_EQ(engine.console.FindVar("test_script_var"), scripted);

    // The destructor has to take the object off the registry, or the console would keep a pointer
    // to freed memory.
    delete scripted;  // leaves the registry itself
    EXPECT_EQ(engine.console.FindVar("test_script_var"), nullptr);
    EXPECT_EQ(engine.console.GetCommandBaseCount(), engineOwn);
    engine.console.UnregisterConCommand(&clash);   // not registered: ignored
}

TEST_F(ConsoleRegistryTest, ConVarRefReadsMissingAsZeroAndWarnsUnlessTold)
{
    // Recording is a global switch, so it is turned off again at the end of the test.
    StandIn::SetConsoleRecording(true);
    StandIn::ClearConsole();
    // The second argument silences the warning about a variable that does not exist. The value
    // reads as 0 and the text as empty either way.
    ConVarRef quiet("test_missing", true);
    EXPECT_EQ(quiet.GetInt(), 0);
    EXPECT_STREQ(quiet.GetString(), "");
    EXPECT_EQ(StandIn::ConsoleText(), "");

    ConVarRef loud("test_missing");
    EXPECT_EQ(loud.GetInt(), 0);
    EXPECT_NE(StandIn::ConsoleText().find("test_missing"), std::string::npos);

    ConVar var("test_missing", "3");
    engine.console.RegisterConCommand(&var);
    // The reference was made before the variable existed, so it must look the name up again and
    // not remember the failure.
    EXPECT_EQ(quiet.GetInt(), 3);  // found once it exists
    StandIn::SetConsoleRecording(false);
}

std::vector<std::string> g_Ran;
void RecordCommand(const CCommand& args)
{
    // Stores the argument count, a colon and the raw argument text, so one string shows how a
    // command was split.
    g_Ran.push_back(std::to_string(args.ArgC()) + ":" + args.ArgS());
}

TEST_F(ConsoleRegistryTest, CommandBufferSplitsRunsAndWaits)
{
    struct SplitCase
    {
        const char* text;
        std::vector<std::string> commands;
    };
    // A semicolon inside quotes does not split, but a line break or carriage return does, even
    // within an open quote, and the next command starts outside the quote. A comment runs to the
    // end of its line and takes its semicolons along, so "a // c; d" leaves "a " with its space.
    // Empty commands are dropped.
    const SplitCase cases[] = {
        {"a;b", {"a", "b"}},
        {"say \"x;y\";b", {"say \"x;y\"", "b"}},
        {"a\nb\r\n", {"a", "b"}},
        {"say x\rquit", {"say x", "quit"}},
        {"say \"a\rquit\"", {"say \"a", "quit\""}},
        {"a // c; d\nb", {"a ", "b"}},
        {"say \"a\nb", {"say \"a", "b"}},
        {";;  ;", {}},
    };
    for (const SplitCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StandIn::ConsoleRegistry::SplitCommands(c.text), c.commands);
    }

    g_Ran.clear();
    ConCommand cmd("test_cmd", RecordCommand);
    ConVar var("test_var", "0");
    engine.console.RegisterConCommand(&cmd);
    engine.console.RegisterConCommand(&var);
    // The text is queued here and runs in Execute, which returns how many commands it ran. The
    // first call runs test_cmd and test_var and stops at wait, giving 2. The second runs the
    // remaining test_cmd, giving 1.
    engine.client.ExecuteClientCommand("test_cmd 1 \"2 3\";test_var 7;wait;test_cmd");
    EXPECT_EQ(engine.console.Execute(), 2);
    // The three arguments are the command's own name, 1 and the quoted "2 3".
    EXPECT_EQ(g_Ran, (std::vector<std::string>{"3:1 \"2 3\""}));
    EXPECT_EQ(var.GetInt(), 7);
    EXPECT_EQ(engine.console.Execute(), 1);  // after the wait
    EXPECT_EQ(g_Ran.size(), 2u);
    // The log holds the request as one text, as it was before splitting.
    EXPECT_GE(StandIn::FindCall("engine.ExecuteClientCommand(test_cmd 1 \"2 3\";test_var 7;wait;test_cmd)"), 0);
}
} // namespace
