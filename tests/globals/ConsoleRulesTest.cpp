// The console rules behind the script globals: block lists, the command line
// check, the shared command splitter and the console flag words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/ConsoleBlockList.h"
#include "standin/Tier0Control.h"
#include "tier1/convar.h"

namespace
{
std::string Text(const char* text)
{
    return text ? text : "<null>";
}

TEST(ConsoleBlockList, NamesArgumentsAndProtectedVariablesIgnoreCaseButNotPrefixes)
{
    struct Case
    {
        const char* text;
        const char* command;   // IsBlockedConCommand
        const char* argument;  // IsBlockedConCommandArgument
        bool allowedVariable;  // IsAllowedConVarName
    };
    // Only whole names match, so "quit2", "qui" and " quit" pass. A match returns the list's own
    // spelling, as "QUIT" gives "quit". The three rules are independent: "con_logfile" is refused
    // as command and as argument, yet is allowed as a variable name.
    const Case cases[] = {
        {"quit", "quit", nullptr, true},
        {"QUIT", "quit", nullptr, true},
        {"Lua_Run_Cl", "lua_run_cl", nullptr, true},
        {"+VOICERECORD", "+voicerecord", nullptr, true},
        {"plugin_load", "plugin_load", nullptr, true},
        {"quit2", nullptr, nullptr, true},
        {"qui", nullptr, nullptr, true},
        {" quit", nullptr, nullptr, true},
        {"say", nullptr, nullptr, true},
        {"con_logfile", "con_logfile", "con_logfile", true},
        {"CON_LOGFILE", "con_logfile", "con_logfile", true},
        {"con_logfile2", nullptr, nullptr, true},
        {"rcon_password", "rcon_password", nullptr, false},
        {"TV_RelayPassword", nullptr, nullptr, false},
        {"lua_error_url", "lua_error_url", nullptr, false},
        {"sv_password", nullptr, nullptr, true},
        {"", nullptr, nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(IsBlockedConCommand(c.text)), Text(c.command));
        EXPECT_EQ(Text(IsBlockedConCommandArgument(c.text)), Text(c.argument));
        EXPECT_EQ(IsAllowedConVarName(c.text), c.allowedVariable);
    }
    // A null name counts as neither blocked nor protected.
    EXPECT_EQ(IsBlockedConCommand(nullptr), nullptr);
    EXPECT_TRUE(IsAllowedConVarName(nullptr));
}

TEST(ConsoleBlockList, CommandCharacters)
{
    // The empty text passes because it holds no character to refuse, so a minimum length needs its
    // own check. Letters outside ASCII are refused, as the two bytes of the accented one show.
    const std::pair<const char*, bool> cases[] = {
        {"azAZ09+-.^_!~", true}, {"", true},         {"say hi", false}, {"a;b", false}, {"a\"b", false},
        {"a\nb", false},         {"a/b", false},    {"\xc3\xa9", false}, {"a$", false},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(HasOnlyCommandCharacters(text), expected);
    }
}

TEST(ConsoleBlockList, EveryCommandOfALineIsCheckedAsTheBufferSplitsIt)
{
    // At 705 characters this line checks that an overlong argument does not hide the command in
    // front of it.
    const std::string longQuit = "quit " + std::string(700, 'x');
    struct Case
    {
        std::string text;
        const char* blocked;  // null: not blocked
    };
    // A semicolon splits commands except inside quotes or after //, and a comment lasts only to
    // the end of its line. When an argument is what is blocked, the name reported is that of the
    // command: "say con_logfile" gives "say".
    const Case cases[] = {
        {"echo", "echo"},
        {"ECHO hi", "echo"},
        {"say x; quit", "quit"},
        {"say x\nquit", "quit"},
        {"say x\rquit", "quit"},
        {"say \"a;quit\"", nullptr},
        {"say \"a\nquit\"", "quit"},  // a line break ends the quotes
        {"say x // ; quit", nullptr},
        {"say x // ; quit\nexit", "exit"},
        {"wait; quit", "quit"},
        {"say con_logfile", "say"},
        {"say \"CON_LOGFILE\"", "say"},
        {"say con_logfile2", nullptr},
        {"say hello;;", nullptr},
        {"", nullptr},
        {longQuit, "quit"},
        {"say " + std::string(700, 'y') + ";echo", "echo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 40));
        // The marker text proves that the output string is left alone when nothing is blocked.
        std::string blocked = "<untouched>";
        const bool isBlocked = IsConCommandLineBlocked(c.text.c_str(), &blocked);
        EXPECT_EQ(isBlocked, c.blocked != nullptr);
        EXPECT_EQ(blocked, c.blocked ? c.blocked : "<untouched>");
    }
}

TEST(ConsoleBlockList, VisibilityToScripts)
{
    struct Case
    {
        int flags;
        bool visible;
    };
    // FCVAR_LUA_SERVER makes a hidden variable visible again, but it does not outweigh
    // FCVAR_LUA_CLIENT or FCVAR_PROTECTED.
    const Case cases[] = {
        {0, true},
        {FCVAR_ARCHIVE, true},
        {FCVAR_LUA_CLIENT, false},
        {FCVAR_LUA_CLIENT | FCVAR_LUA_SERVER, false},
        {FCVAR_HIDDEN, false},
        {FCVAR_DEVELOPMENTONLY, false},
        {FCVAR_UNREGISTERED, false},
        {FCVAR_HIDDEN | FCVAR_LUA_SERVER, true},
        {FCVAR_LUA_SERVER, true},
        {FCVAR_PROTECTED, false},
        {FCVAR_PROTECTED | FCVAR_LUA_SERVER, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        ConVar var("visibility_probe", "1", c.flags);
        EXPECT_EQ(IsConVarVisibleToLua(&var), c.visible);
    }
    EXPECT_FALSE(IsConVarVisibleToLua(nullptr));
}

TEST(ConsoleFlagWords, WordsInTheEngineOrderAndNoLineWithoutAny)
{
    // Recording has to be on before anything is printed, since ConsoleText is what the checks
    // below read.
    StandIn::SetConsoleEcho(false);
    StandIn::SetConsoleRecording(true);
    const int every = FCVAR_GAMEDLL | FCVAR_CLIENTDLL | FCVAR_ARCHIVE | FCVAR_NOTIFY | FCVAR_SPONLY |
                      FCVAR_NOT_CONNECTED | FCVAR_CHEAT | FCVAR_REPLICATED | FCVAR_SERVER_CAN_EXECUTE |
                      FCVAR_CLIENTCMD_CAN_EXECUTE | FCVAR_LUA_CLIENT | FCVAR_LUA_SERVER;
    // Words follow a fixed order with a space before each. A set made up only of flags without a
    // word, such as FCVAR_PROTECTED with FCVAR_DEMO, prints nothing, not even the line break.
    const std::pair<int, const char*> cases[] = {
        {FCVAR_ARCHIVE | FCVAR_LUA_CLIENT, " archive lua_client\n"},
        {FCVAR_LUA_SERVER, " lua_server\n"},
        {0, ""},
        {FCVAR_PROTECTED | FCVAR_DEMO | FCVAR_USERINFO, ""},
        {every, " game client archive notify singleplayer notconnected cheat replicated server_can_execute "
                "clientcmd_can_execute lua_client lua_server\n"},
    };
    for (const auto& [flags, words] : cases)
    {
        SCOPED_TRACE(flags);
        ConVar var("flag_words_probe", "1", flags);
        StandIn::ClearConsole();
        ConVar_PrintFlags(&var);
        EXPECT_EQ(StandIn::ConsoleText(), words);
    }

    // The minimum of 1 is switched on and the maximum is switched off, so the printed line shows
    // "min." and no maximum.
    ConVar described("described_probe", "3", FCVAR_ARCHIVE, "Some help", true, 1.0f, false, 0.0f);
    StandIn::ClearConsole();
    ConVar_PrintDescription(&described);
    EXPECT_EQ(StandIn::ConsoleText(),
              "\"described_probe\" = \"3\" ( def. \"3\" ) min. 1.000000\n archive\n - Some help\n");
}
} // namespace
