// Console commands and variables from the menu state of the loaded module:
// RunConsoleCommand and the lines the engine receives, the frame that runs
// them, CreateConVar, GetConVar, the ConVar class and script commands.
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "standin/Tier0Control.h"
#include "tier1/convar.h"

namespace
{
// A report's message without the '[string "chunk"]:line: ' in front.
std::string WithoutLocation(const std::string& message)
{
    // A message that does not begin with a chunk location is returned whole.
    if (message.rfind("[string \"", 0) != 0)
        return message;
    // The location ends at the first ": " after the chunk name. Starting that search at end + 3
    // steps over the name, which may hold ": " itself: '[string "a: b"]:4: text' gives "text".
    const size_t end = message.find("\"]:");
    const size_t colon = end == std::string::npos ? end : message.find(": ", end + 3);
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Gives each test a host whose menu state is already running and whose records are empty. Tests
// act through Lua code or through the engine console, then read the outcome from Reports, Lines,
// the call log or the registered variables themselves.
class ConsoleScenario : public MenuTest
{
protected:
    // The base SetUp has to come first, as it prepares what Start uses. The final Clear drops
    // whatever start-up recorded, so a test sees only its own lines and reports. A missing menu
    // state is fatal here, and the test body is then skipped.
    void SetUp() override
    {
        MenuTest::SetUp();
        Start();
        ASSERT_NE(host->MenuState(), nullptr);
        Clear();
    }

    // Only the records are emptied. Text already queued in the engine console stays there, so a
    // test that needs an empty queue calls Execute as well.
    void Clear()
    {
        host->services.reporter.luaErrors.clear();
        host->engine.client.clientCommands.clear();
        StandIn::ClearCallLog();
    }

    // Messages of the reports since the last Clear, without their location.
    std::vector<std::string> Reports()
    {
        std::vector<std::string> messages;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
        {
            messages.push_back(WithoutLocation(report.message));
        }
        return messages;
    }

    // This is the live list, not a copy, so its contents change with the next command and with
    // Clear.
    std::vector<std::string>& Lines() { return host->engine.client.clientCommands; }

    // A fatal assertion leaves only this helper. The calling test goes on after a failed chunk,
    // and its later checks may fail as a consequence.
    void Run(const std::string& code)
    {
        ASSERT_TRUE(host->RunLua(code)) << code;
    }

    // An engine console variable, registered with the stand-in's registry.
    ConVar& EngineVar(const char* name, const char* value, int flags)
    {
        // Each variable has its own allocation, so its address stays the same when the vector
        // grows. The registry receives that address and the caller keeps a reference to it.
        m_Vars.emplace_back(std::make_unique<ConVar>(name, value, flags, "engine help"));
        host->engine.console.RegisterConCommand(m_Vars.back().get());
        return *m_Vars.back();
    }

    // The host goes first, so that the variables outlive the console they were registered with.
    // Clearing m_Vars before it would free them while the console still exists.
    void TearDown() override
    {
        host.reset();
        m_Vars.clear();
        MenuTest::TearDown();
    }

private:
    // Owns the variables made by EngineVar until TearDown.
    std::vector<std::unique_ptr<ConVar>> m_Vars;
};

// An empty callback for commands that only need to occupy a name.
void Nothing(const CCommand&) {}

// A line is the bare command name, then the arguments in double quotes, then ";". Refusals are
// reported and not raised as errors, so the calling chunk still succeeds.
TEST_F(ConsoleScenario, RunConsoleCommandQuotesArgumentsAndRefusesWhatIsBlocked)
{
    struct Case
    {
        const char* call;
        const char* line;    // null: nothing runs
        const char* report;  // null: no report
    };
    // Inside an argument a double quote becomes an apostrophe and a line break becomes a space, so
    // it cannot leave its quotes or its line. Numbers get two decimals, and 1.005 gives "1.00"
    // because its binary value lies slightly below. Nil or a boolean ends the list, while a zero
    // byte only cuts its own argument. Two arguments of 511 characters need 3 + 514 + 514 + 1 =
    // 1032 characters, which is too long.
    const Case cases[] = {
        {R"(RunConsoleCommand("say", "a\"b\nc", 2))", "say \"a'b c\" \"2.00\";", nullptr},
        {R"(RunConsoleCommand("say", "x\ry\r\nz"))", "say \"x y  z\";", nullptr},
        {R"(RunConsoleCommand("say", "a;quit", "//b"))", "say \"a;quit\" \"//b\";", nullptr},
        {R"(RunConsoleCommand("say", 1.005, -3))", "say \"1.00\" \"-3.00\";", nullptr},
        {R"(RunConsoleCommand("say", nil, "x"))", "say;", nullptr},
        {R"(RunConsoleCommand("say", "a\0quit", "b"))", "say \"a\" \"b\";", nullptr},
        {R"(RunConsoleCommand("say", "a", true, "b"))", "say \"a\";", nullptr},
        {R"(RunConsoleCommand("say"))", "say;", nullptr},
        {R"(RunConsoleCommand("QUIT"))", nullptr, "RunConsoleCommand: Command is blocked! (quit)"},
        {R"(RunConsoleCommand("Lua_Run", 'print(1)'))", nullptr, "RunConsoleCommand: Command is blocked! (lua_run)"},
        {R"(RunConsoleCommand("say", "hi", "CON_LOGFILE"))", nullptr,
         "RunConsoleCommand: Command argument is blocked! (say CON_LOGFILE)"},
        {R"(RunConsoleCommand("say hi"))", nullptr,
         "RunConsoleCommand: Command has invalid characters! (say hi)\n\tThe first parameter of this function should "
         "contain only the command, the second parameter should contain arguments."},
        {R"(RunConsoleCommand("say;quit"))", nullptr,
         "RunConsoleCommand: Command has invalid characters! (say;quit)\n\tThe first parameter of this function "
         "should contain only the command, the second parameter should contain arguments."},
        {R"(RunConsoleCommand("x", "1"))", nullptr, "RunConsoleCommand: Command is too short, bailing! (x)"},
        {R"(RunConsoleCommand("say", string.rep("a", 511), string.rep("b", 511)))", nullptr,
         "RunConsoleCommand: Command is too long, bailing! (say)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Without this, lines and reports of earlier rows would be counted again.
        Clear();
        Run(c.call);
        if (c.line)
            EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
        else
            EXPECT_TRUE(Lines().empty());
        if (c.report)
            EXPECT_EQ(Reports(), std::vector<std::string>{c.report});
        else
            EXPECT_TRUE(Reports().empty());
    }
}

TEST_F(ConsoleScenario, RunConsoleCommandLimitsArgumentsAndLineLength)
{
    // Positions 2 to 63 are read; the 64th and later are ignored.
    Run(R"(local t = {} for i = 1, 70 do t[i] = "a" .. i end RunConsoleCommand("say", unpack(t)))");
    // Fatal, because the first line is read below and must exist.
    ASSERT_EQ(Lines().size(), 1u);
    std::string expected = "say";
    // The command itself is position 1, so positions 2 to 63 hold a1 to a62.
    for (int i = 1; i <= 62; ++i)
        expected += " \"a" + std::to_string(i) + "\"";
    EXPECT_EQ(Lines()[0], expected + ";");

    // One argument keeps at most 511 characters, inside its quotes.
    Clear();
    Run(R"(RunConsoleCommand("say", string.rep("a", 600)))");
    EXPECT_EQ(Lines(), std::vector<std::string>{"say \"" + std::string(511, 'a') + "\";"});

    // The longest line that fits (1023 characters with its ";") runs whole.
    Clear();
    // The length adds up as 3 for "say", 511 + 3 and 502 + 3 for the arguments with their space
    // and quotes, and 1 for the semicolon: 1023.
    Run(R"(RunConsoleCommand("say", string.rep("a", 511), string.rep("b", 502)))");
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].size(), 1023u);
    EXPECT_EQ(Lines()[0].substr(Lines()[0].size() - 2), "\";");

    // A line one character longer is refused instead of cut, so the next
    // line is never read as its continuation.
    host->engine.console.Execute();
    Clear();
    // With 503 characters the first line would come to 1024. Its refusal does not stop the chunk,
    // so the second call still queues its own line.
    Run(R"(RunConsoleCommand("say", string.rep("a", 511), string.rep("b", 503))
           RunConsoleCommand("say", "; quit"))");
    EXPECT_EQ(Lines(), std::vector<std::string>{"say \"; quit\";"});
    // Forgets what has run so far, so that the list read after the frame holds only the short
    // line.
    host->engine.console.ClearExecuted();
    host->Frame();
    EXPECT_EQ(host->engine.console.ExecutedCommands(), std::vector<std::string>{"say \"; quit\""});
}

TEST_F(ConsoleScenario, IsConCommandBlockedChecksEveryCommandOfTheText)
{
    // The Lua code joins eight answers into one string, and tostring is needed because
    // table.concat does not accept booleans. The last but one is true because of its argument, not
    // its command.
    EXPECT_EQ(host->Eval(R"(table.concat({
        tostring(IsConCommandBlocked("echo")),
        tostring(IsConCommandBlocked("say x; quit")),
        tostring(IsConCommandBlocked("say x\nquit")),
        tostring(IsConCommandBlocked("say \"a;quit\"")),
        tostring(IsConCommandBlocked("say x // ; quit")),
        tostring(IsConCommandBlocked("wait; quit")),
        tostring(IsConCommandBlocked("say con_logfile")),
        tostring(IsConCommandBlocked("say hello")),
    }, " "))"),
              "true true true false false true true false");
}

TEST_F(ConsoleScenario, AFrameRunsTheQueuedCommandsOnceUpToAWait)
{
    // The value is still 0 right after RunConsoleCommand, which shows that the call only queues
    // the line. It takes a frame to run it.
    ConVar& probe = EngineVar("frame_probe", "0", 0);
    Run(R"(RunConsoleCommand("frame_probe", "5"))");
    EXPECT_EQ(probe.GetInt(), 0);
    host->Frame();
    EXPECT_EQ(probe.GetInt(), 5);

    // A wait ends the work of the current frame. The first frame sets 6 and leaves the rest, and
    // the second sets 7.
    host->engine.client.ExecuteClientCommand("frame_probe 6;wait;frame_probe 7");
    host->Frame();
    EXPECT_EQ(probe.GetInt(), 6);
    host->Frame();
    EXPECT_EQ(probe.GetInt(), 7);
}

TEST_F(ConsoleScenario, ACommandThatQueuesItselfRunsOncePerFrame)
{
    // The command is queued again while it is running. It must land in the next frame's work,
    // because running it in the same frame would never end.
    Run(R"(
        AddConsoleCommand("again")
        runs = 0
        concommand = { Run = function() runs = runs + 1 RunConsoleCommand("again") end }
        RunConsoleCommand("again")
    )");
    // Three frames give three runs: the first comes from the call in the chunk, the other two from
    // the command itself.
    host->Frames(3);
    EXPECT_EQ(host->Eval("runs"), "3");

    // What follows a wait still runs before what was queued meanwhile.
    Run("runs = 0 order = {} concommand.Run = function(_, name, args) order[#order + 1] = args[1] end");
    // The last run above queued one more "again". Running it now leaves the queue empty for the
    // ordered lines.
    host->engine.console.Execute();
    host->engine.client.ExecuteClientCommand("again 1;wait;again 2");
    host->engine.client.ExecuteClientCommand("again 3");
    // This frame runs "again 1" and stops at the wait, so 2 and 3 are still pending when 4 is
    // queued behind them.
    host->Frame();
    host->engine.client.ExecuteClientCommand("again 4");
    host->Frame();
    EXPECT_EQ(host->Eval("table.concat(order, ',')"), "1,2,3,4");
}

TEST_F(ConsoleScenario, CreateConVarRefusesReportsAndCreates)
{
    // The name belongs to a command and not to a variable, which is a separate reason for refusal.
    ConCommand existing("existing_cmd", Nothing);
    host->engine.console.RegisterConCommand(&existing);
    struct Case
    {
        const char* call;
        const char* result;  // tostring of the results
        std::vector<std::string> reports;
    };
    // Refusals return no value, so their result text is empty. Optional arguments of the wrong
    // type are different: each is reported and ignored, and the variable is still created. Names
    // appear in the reports as the script spelled them.
    const Case cases[] = {
        {R"(CreateConVar("quit", "1"))", "", {"CreateConVar: ConVar name is blocked! (quit)"}},
        {R"(CreateConVar("RCON_PASSWORD", "1"))", "", {"CreateConVar: ConVar name is blocked! (RCON_PASSWORD)"}},
        {R"(CreateConVar("existing_cmd", "1"))", "",
         {"CreateConVar: Cannot override an existing console command! (existing_cmd)"}},
        {R"(CreateConVar("x", "1"))", "", {"CreateConVar: ConVar name is too short! (x)"}},
        {R"(CreateConVar("my var", "1"))", "", {"CreateConVar: Invalid ConVar name! (my var)"}},
        {R"(CreateConVar("my;var", "1"))", "", {"CreateConVar: Invalid ConVar name! (my;var)"}},
        {R"(CreateConVar("typed_help", "1", 0, 5, "low", {}))", "ConVar [typed_help]",
         {"bad argument #4 to CreateConVar (string expected, got number)",
          "bad argument #5 to CreateConVar (number expected, got string)",
          "bad argument #6 to CreateConVar (number expected, got table)"}},
        {R"(CreateConVar("plain_var", "3", 0, "Help"))", "ConVar [plain_var]", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        Clear();
        // The wrapper counts with select('#'), so returning nothing gives an empty text while
        // returning nil would give "nil". The extra parentheses around select keep one value out
        // of the several it returns.
        EXPECT_EQ(host->Eval("(function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) "
                             "end return table.concat(t, ',') end)(" +
                             std::string(c.call) + ")"),
                  c.result);
        EXPECT_EQ(Reports(), c.reports);
    }
    EXPECT_EQ(host->engine.console.FindVar("quit"), nullptr);
    EXPECT_EQ(host->engine.console.FindVar("x"), nullptr);
    ConVar* typed = host->engine.console.FindVar("typed_help");
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed->GetHelpText(), "");
    // Only a place for GetMin and GetMax to write to. Their return value says whether a bound is
    // set, and the wrongly typed ones must not have been.
    float bound = 0;
    EXPECT_FALSE(typed->GetMin(bound));
    EXPECT_FALSE(typed->GetMax(bound));
    ConVar* plain = host->engine.console.FindVar("plain_var");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetHelpText(), "Help");
    // No flags were passed, so both of these were added by CreateConVar.
    EXPECT_EQ(plain->GetFlags(), FCVAR_DEMO | FCVAR_LUA_CLIENT);
}

TEST_F(ConsoleScenario, CreateConVarFlagsBoundsExistingVariablesAndTheUserInfoCallback)
{
    // The callback is a plain function pointer, so the lambda cannot capture anything and needs a
    // static list. Clearing it keeps a repeated run in the same process from seeing old entries.
    static std::vector<std::string> s_Changes;
    s_Changes.clear();
    FnChangeCallback_t record = [](ConVar* var, const char* old, float oldValue) {
        s_Changes.push_back(std::string(var->GetName()) + "|" + old + "|" + std::to_string(int(oldValue)));
    };
    host->engine.console.InstallGlobalChangeCallback(record);
    ConVar& hidden = EngineVar("engine_hidden", "4", FCVAR_HIDDEN);
    ConVar& visible = EngineVar("engine_visible", "8", FCVAR_ARCHIVE);

    Run(R"(
        bounded = CreateConVar("bounded_var", "5", FCVAR_ARCHIVE, "h", 1, 10)
        unbounded = CreateConVar("unbounded_var", "5")
        norecord = CreateConVar("norecord_var", "5", FCVAR_DONTRECORD)
        userinfo = CreateConVar("userinfo_var", "abc", FCVAR_USERINFO)
    )");
    EXPECT_EQ(host->Eval("bounded:GetMin() .. ' ' .. bounded:GetMax()"), "1 10");
    // Without a bound the getters return no value at all, so the two counts join to "00".
    EXPECT_EQ(host->Eval("select('#', unbounded:GetMin()) .. select('#', unbounded:GetMax())"), "00");
    // Adding flags works like combining them here because they are different bits, none of them
    // repeated.
    EXPECT_EQ(host->Eval("bounded:GetFlags() == FCVAR_ARCHIVE + FCVAR_DEMO + FCVAR_LUA_CLIENT"), "true");
    // FCVAR_DONTRECORD keeps FCVAR_DEMO from being added, and stays set itself.
    EXPECT_EQ(host->Eval("norecord:IsFlagSet(FCVAR_DEMO)"), "false");
    EXPECT_EQ(host->Eval("norecord:IsFlagSet(FCVAR_DONTRECORD)"), "true");
    // Of the four new variables only the one with FCVAR_USERINFO reaches the callback, with an
    // empty old text and an old value of 0.
    EXPECT_EQ(s_Changes, std::vector<std::string>{"userinfo_var||0"});

    // An existing variable: a hidden one gives nothing, a visible one itself;
    // neither changes.
    EXPECT_EQ(host->Eval("select('#', CreateConVar('engine_hidden', '9', FCVAR_ARCHIVE, 'new', 0, 1))"), "0");
    EXPECT_EQ(host->Eval("CreateConVar('engine_visible', '9', FCVAR_CHEAT, 'new', 0, 1)"), "ConVar [engine_visible]");
    // Both calls offered new flags, help and bounds. The checks below prove that none of them were
    // taken over.
    for (ConVar* var : {&hidden, &visible})
    {
        float bound = 0;
        EXPECT_FALSE(var->GetMin(bound));
        EXPECT_STREQ(var->GetHelpText(), "engine help");
    }
    EXPECT_EQ(hidden.GetFlags(), FCVAR_HIDDEN);
    EXPECT_STREQ(hidden.GetDefault(), "4");
    EXPECT_EQ(visible.GetFlags(), FCVAR_ARCHIVE);
    EXPECT_STREQ(visible.GetDefault(), "8");
    host->engine.console.RemoveGlobalChangeCallback(record);
}

TEST_F(ConsoleScenario, GetConVarAndConVarExistsShowOnlyVisibleVariables)
{
    EngineVar("engine_plain", "1", 0);
    EngineVar("engine_hidden2", "1", FCVAR_HIDDEN);
    EngineVar("engine_serverlua", "1", FCVAR_HIDDEN | FCVAR_LUA_SERVER);
    EngineVar("sv_password", "hunter2", FCVAR_PROTECTED);
    EngineVar("tv_password", "x", 0);
    EngineVar("con_logfile", "log.txt", 0);
    Run(R"(CreateConVar("script_made", "1"))");
    struct Case
    {
        const char* name;
        const char* exists;
        const char* found;
    };
    // The two lookups apply different rules. ConVarExists follows visibility alone, so
    // "tv_password" exists, while GetConVar also turns away names on the lists and gives nil.
    // Variables made by scripts carry FCVAR_LUA_CLIENT, which hides them from both.
    const Case cases[] = {
        {"engine_plain", "true", "ConVar [engine_plain]"},
        {"ENGINE_PLAIN", "true", "ConVar [engine_plain]"},
        {"engine_hidden2", "false", "nil"},
        {"engine_serverlua", "true", "ConVar [engine_serverlua]"},
        {"sv_password", "false", "nil"},
        {"tv_password", "true", "nil"},
        {"con_logfile", "true", "nil"},
        {"script_made", "false", "nil"},
        {"no_such_var", "false", "nil"},
        {"MaxPlayers", "true", "nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("'") + c.name + "'";
        EXPECT_EQ(host->Eval("ConVarExists(" + name + ")"), c.exists);
        // The outer parentheses turn a call without results into nil, so tostring has something to
        // show.
        EXPECT_EQ(host->Eval("(GetConVar(" + name + "))"), c.found);
        EXPECT_EQ(host->Eval("(GetConVar_Internal(" + name + "))"), c.found);
    }
}

TEST_F(ConsoleScenario, ConVarChangesOnlyScriptVariablesThatAreNotReplicated)
{
    ConVar& plain = EngineVar("engine_guard", "1", 0);
    ConVar& replicated = EngineVar("engine_replicated", "1", FCVAR_REPLICATED);
    // The script has to keep what CreateConVar returns, because GetConVar does not find script
    // variables. The try function calls a setter under pcall and keeps only the success flag and
    // the part of the error in parentheses.
    Run(R"(
        vars = {
            lua = CreateConVar("guard_lua", "1"),
            lua_replicated = CreateConVar("guard_lua_replicated", "1", FCVAR_REPLICATED),
            none = GetConVar("engine_guard"),
            replicated = GetConVar("engine_replicated"),
        }
        function try(kind, method)
            local var = vars[kind]
            local ok, err = pcall(function() var[method](var, 7) end)
            return tostring(ok) .. "|" .. (err and err:match('%(.*%)') or "")
        end
    )");
    const char* const replicatedError = "false|(attempted to modify replicated ConVar from client)";
    const char* const notLuaError = "false|(attempted to modify ConVar not created by Lua)";
    struct Case
    {
        const char* kind;
        const char* setInt;
        const char* value;  // after SetInt(7) and, when allowed, Revert
    };
    // The replicated rule is tested before the ownership rule: "engine_replicated" breaks both,
    // and its error speaks of replication.
    const Case cases[] = {
        {"lua", "true|", "1"},
        {"lua_replicated", replicatedError, "1"},
        {"none", notLuaError, "1"},
        {"replicated", replicatedError, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const std::string var = std::string("vars.") + c.kind;
        EXPECT_EQ(host->Eval(std::string("try('") + c.kind + "', 'SetInt')"), c.setInt);
        // The expected outcome of SetInt also decides the value to look for: 7 if the change went
        // through, otherwise the original 1.
        const bool allowed = std::string(c.setInt) == "true|";
        EXPECT_EQ(host->Eval(var + ":GetInt()"), allowed ? "7" : "1");
        // Revert is guarded like SetInt and has to give the same outcome. It is fetched from the
        // variable and called with it as an explicit argument, so no method call is involved.
        const std::string revert = host->Eval("(function() local ok, err = pcall(" + var +
                                              ".Revert, " + var + ") return tostring(ok) .. '|' .. "
                                              "(err and err:match('%(.*%)') or '') end)()");
        EXPECT_EQ(revert, c.setInt);
        EXPECT_EQ(host->Eval(var + ":GetString()"), c.value);
    }
    // The error is an argument error at position 1: self of the method call.
    EXPECT_EQ(host->Eval("select(2, pcall(function() vars.none:SetString('x') end)):match(\"calling 'SetString' on bad self\") ~= nil"),
              "true");
    // Called as a plain function, the same failure is worded as argument 1 instead of a bad self.
    EXPECT_EQ(host->Eval("select(2, pcall(vars.none.SetString, vars.none, 'x')):match('bad argument #1 ') ~= nil"), "true");
    EXPECT_EQ(plain.GetInt(), 1);
    EXPECT_EQ(replicated.GetInt(), 1);
}

TEST_F(ConsoleScenario, ConVarGettersAndSetters)
{
    // An engine variable gets the same treatment as a script's: FCVAR_NEVER_AS_STRING replaces the
    // text that GetString returns.
    EngineVar("engine_secret", "hidden text", FCVAR_NEVER_AS_STRING);
    Run(R"(
        v = CreateConVar("getter_var", "4.5", FCVAR_ARCHIVE, "Getter help", 0, 100)
        nas = CreateConVar("never_string_var", "12", FCVAR_NEVER_AS_STRING)
    )");
    // The rows share one variable and run in order, so each setter changes what later rows start
    // from. SetInt(-2.9) drops the fraction and is then held at the minimum 0, and 1e300 ends at
    // the maximum 100. An empty string counts as true, as in Lua itself, while nil counts as
    // false.
    const std::pair<const char*, const char*> cases[] = {
        {"tostring(v)", "ConVar [getter_var]"},
        {"v:GetName()", "getter_var"},
        {"v:GetDefault()", "4.5"},
        {"v:GetHelpText()", "Getter help"},
        {"v:GetString()", "4.5"},
        {"v:GetFloat()", "4.5"},
        {"v:GetInt()", "4"},
        {"v:GetBool()", "true"},
        {"v:IsFlagSet(FCVAR_ARCHIVE)", "true"},
        {"v:IsFlagSet(FCVAR_CHEAT)", "false"},
        {"(function() v:SetInt(2.9) return v:GetInt() end)()", "2"},
        {"(function() v:SetInt(-2.9) return v:GetInt() end)()", "0"},
        {"(function() v:SetFloat(1.5) return v:GetFloat() end)()", "1.5"},
        {"(function() v:SetString('42') return v:GetString() end)()", "42"},
        {"(function() v:SetBool('') return v:GetInt() end)()", "1"},
        {"(function() v:SetBool(nil) return v:GetInt() end)()", "0"},
        {"(function() v:SetBool(false) return v:GetBool() end)()", "false"},
        {"(function() v:SetInt(1e300) return v:GetInt() end)()", "100"},
        {"(function() v:Revert() return v:GetString() end)()", "4.5"},
        {"nas:GetString()", "FCVAR_NEVER_AS_STRING"},
        {"nas:GetInt()", "12"},
        {"GetConVar('engine_secret'):GetString()", "FCVAR_NEVER_AS_STRING"},
        {"v.GetName == FindMetaTable('ConVar').GetName", "true"},
        {"select(2, pcall(v.GetName, {})):match('ConVar expected, got table') ~= nil", "true"},
        {"select(2, pcall(v.SetInt, v)):match('number expected') ~= nil", "true"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(host->Eval(expression), expected) << expression;
}

TEST_F(ConsoleScenario, ConVarHasItsSeventeenMethodsAndRefusesADeadValue)
{
    // The names are looked up one by one in the metatable, so a missing method lowers the count.
    // The total includes __tostring.
    EXPECT_EQ(host->Eval(R"((function()
        local meta, n = FindMetaTable("ConVar"), 0
        for _, name in ipairs({ "__tostring", "GetName", "GetDefault", "GetHelpText", "GetString", "GetFloat",
            "GetInt", "GetBool", "SetString", "SetFloat", "SetInt", "SetBool", "GetFlags", "IsFlagSet", "Revert",
            "GetMax", "GetMin" }) do
            if type(meta[name]) == "function" then n = n + 1 end
        end
        return n
    end)())"),
              "17");

    // A ConVar value whose variable is gone.
    ILuaRuntime* lua = host->MenuState();
    lua->PushTypedUserdata(nullptr, 27);
    // Takes the value pushed by the line before, so the two calls belong together.
    lua->GlobalTable()->SetMember("dead");
    EXPECT_EQ(host->Eval("tostring(dead)"), "ConVar [NULL]");
    // These methods raise an error for a dead value, whereas tostring above still answers.
    for (const char* method : {"GetName", "GetString", "GetInt", "SetInt", "Revert", "GetMin", "IsFlagSet"})
    {
        SCOPED_TRACE(method);
        // The argument 1 is there for the methods that need one, so that the missing variable is
        // the only reason to fail.
        EXPECT_EQ(host->Eval(std::string("select(2, pcall(function() return dead:") + method +
                             "(1) end)):match('Tried to use a NULL ConVar!') ~= nil"),
                  "true");
    }
}

TEST_F(ConsoleScenario, AConVarWhoseVariableIsGoneIsNull)
{
    // The engine frees the variables of a library it unloads; a script may
    // still hold them.
    auto* gone = new ConVar("engine_unloaded", "1", 0);
    host->engine.console.RegisterConCommand(gone);
    // The script takes its value while the variable still exists, and the next line proves that it
    // works before the deletion.
    Run("held = GetConVar('engine_unloaded')");
    EXPECT_EQ(host->Eval("held:GetString()"), "1");
    // The test owns this variable itself. One made by EngineVar would be freed a second time in
    // TearDown.
    delete gone;
    // Something else may now live where the variable was.
    ConCommand other("engine_other", Nothing);
    host->engine.console.RegisterConCommand(&other);
    // The held value must notice that its variable has gone, even though another object has been
    // registered since.
    EXPECT_EQ(host->Eval("tostring(held)"), "ConVar [NULL]");
    EXPECT_EQ(host->Eval("select(2, pcall(function() return held:GetString() end)):match('Tried to use a NULL ConVar!') ~= nil"),
              "true");
}

TEST_F(ConsoleScenario, AddConsoleCommandCreatesEachNewNameOnce)
{
    EngineVar("engine_taken", "1", 0);
    // Registering "engine_taken" is not part of what is measured, so the call log starts empty
    // here.
    Clear();
    // Blocked names and names already taken are passed over without a report. Repeating "my_cmd"
    // in another case or with other help neither registers it again nor changes it.
    Run(R"(
        AddConsoleCommand("quit")
        AddConsoleCommand("Lua_Run", "help")
        AddConsoleCommand("engine_taken")
        AddConsoleCommand("my_cmd", "My help", FCVAR_ARCHIVE + FCVAR_SERVER_CAN_EXECUTE + FCVAR_CLIENTCMD_CAN_EXECUTE)
        AddConsoleCommand("my_cmd", "Other help")
        AddConsoleCommand("MY_CMD")
        AddConsoleCommand("bare_cmd")
    )");
    // The parentheses around the vector keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(Log("cvar.RegisterConCommand("),
              (std::vector<std::string>{"cvar.RegisterConCommand(my_cmd)", "cvar.RegisterConCommand(bare_cmd)"}));
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(host->engine.console.FindCommand("quit"), nullptr);
    ConCommand* command = host->engine.console.FindCommand("my_cmd");
    ASSERT_NE(command, nullptr);
    // The help of the first call stays, although the second one brought its own.
    EXPECT_STREQ(command->GetHelpText(), "My help");
    // A game server may never start a script's command.
    EXPECT_EQ(command->GetFlags(), FCVAR_ARCHIVE | FCVAR_LUA_CLIENT);
    ASSERT_NE(host->engine.console.FindCommand("bare_cmd"), nullptr);
    EXPECT_STREQ(host->engine.console.FindCommand("bare_cmd")->GetHelpText(), "");
    // A missing name is a script error, unlike a refused one, which passes silently.
    EXPECT_EQ(host->Eval("select(2, pcall(AddConsoleCommand)):match('string expected') ~= nil"), "true");
}

TEST_F(ConsoleScenario, ScriptCommandsRunThroughConcommandRun)
{
    // Each run is recorded as player, name, arguments with their count, and the raw argument text,
    // so one string shows what the callback received.
    Run(R"(
        AddConsoleCommand("mycmd")
        runs = {}
        concommand = { Run = function(ply, name, args, argText)
            runs[#runs + 1] = tostring(ply) .. "|" .. name .. "|" .. table.concat(args, ",") .. "#" .. #args .. "|" .. argText
        end }
    )");
    // Both spellings reach the same command, and the callback gets the name as it was typed. The
    // list has the quotes removed, while the raw text keeps them.
    host->engine.console.AddText("mycmd a \"b c\";MyCmd");
    host->engine.console.Execute();
    EXPECT_EQ(host->Eval("table.concat(runs, '\\n')"), "nil|mycmd|a,b c#2|a \"b c\"\nnil|MyCmd|#0|");

    // Without concommand.Run (or concommand) nothing happens, and nothing is reported.
    Clear();
    // A Run member that is not a function is treated like a missing one.
    Run("concommand = { Run = 5 }");
    host->engine.console.AddText("mycmd x");
    host->engine.console.Execute();
    Run("concommand = nil");
    host->engine.console.AddText("mycmd x");
    host->engine.console.Execute();
    EXPECT_TRUE(Reports().empty());

    // An error in concommand.Run is the script's, reported as usual.
    Run(R"(concommand = { Run = function() error("run failed") end })");
    host->engine.console.AddText("mycmd");
    host->engine.console.Execute();
    // Exactly one report is expected, and the check is fatal because the next line reads it.
    ASSERT_EQ(host->services.reporter.luaErrors.size(), 1u);
    EXPECT_NE(host->services.reporter.luaErrors[0].message.find("run failed"), std::string::npos);
}

TEST_F(ConsoleScenario, ScriptCommandsCompleteThroughConcommandAutoComplete)
{
    // The global mode picks what the completion function returns, so one function covers the good
    // and the bad answers. It also stores its arguments in seen.
    Run(R"(
        AddConsoleCommand("mycmd")
        mode = "many"
        concommand = { AutoComplete = function(name, rest, args)
            seen = name .. "|" .. rest .. "|" .. table.concat(args, ",")
            if mode == "many" then
                local t = {} for i = 1, 100 do t[i] = "mycmd " .. i end return t
            elseif mode == "number" then return { "first", 2, "third" }
            elseif mode == "long" then return { string.rep("x", 200) }
            elseif mode == "error" then error("no completion")
            else return "not a table" end
        end }
    )");
    ConCommand* command = host->engine.console.FindCommand("mycmd");
    ASSERT_NE(command, nullptr);
    char out[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH] = {};

    // Of the 100 entries offered only 63 are taken, so "mycmd 63" is the last one and the row
    // after it stays empty.
    EXPECT_EQ(command->AutoCompleteSuggest("mycmd fo \"b a\"", out), 63);
    // The middle part is everything after the command name, with its leading space and quotes. The
    // third part is the same text split into arguments.
    EXPECT_EQ(host->Eval("seen"), "mycmd| fo \"b a\"|fo,b a");
    EXPECT_STREQ(out[0], "mycmd 1");
    EXPECT_STREQ(out[62], "mycmd 63");
    EXPECT_STREQ(out[63], "");

    EXPECT_EQ(command->AutoCompleteSuggest("mycmd", out), 63);
    EXPECT_EQ(host->Eval("seen"), "mycmd||");

    // A list ends at its first entry that is not a string, so { "first", 2, "third" } counts as 1.
    // An error or a result that is not a table gives 0.
    const std::pair<const char*, int> cases[] = {{"number", 1}, {"long", 1}, {"error", 0}, {"other", 0}};
    for (const auto& [mode, expected] : cases)
    {
        SCOPED_TRACE(mode);
        Run(std::string("mode = '") + mode + "'");
        // Entries of the previous mode would otherwise remain and could satisfy the checks below.
        memset(out, 0, sizeof(out));
        EXPECT_EQ(command->AutoCompleteSuggest("mycmd fo", out), expected);
        if (std::string(mode) == "number")
            EXPECT_STREQ(out[0], "first");
        // An entry of 200 characters is cut to 127, which leaves room for the closing zero.
        if (std::string(mode) == "long")
            EXPECT_EQ(std::string(out[0]), std::string(127, 'x'));
    }
    // A partial text longer than one entry still names the command by its first 127 characters.
    Run("mode = 'many'");
    const std::string longPartial = std::string(200, 'n');
    command->AutoCompleteSuggest(longPartial.c_str(), out);
    // The 200 characters split into 127 for the name and 73 for the rest. With two separators and
    // no arguments that makes 202.
    EXPECT_EQ(host->Eval("#seen"), std::to_string(127 + 1 + 73 + 1));

    Run("concommand = nil");
    EXPECT_EQ(command->AutoCompleteSuggest("mycmd fo", out), 0);
}

TEST_F(ConsoleScenario, ScriptConsoleObjectsEndWithTheirMenuState)
{
    // One command and one variable, because both kinds have to disappear with the state that made
    // them.
    Run(R"(AddConsoleCommand("state_cmd") CreateConVar("state_var", "1"))");
    ASSERT_NE(host->engine.console.FindCommand("state_cmd"), nullptr);
    // Starting Lua again replaces the menu state. The lookups below must then find neither object,
    // or the console would still reach into the ended state.
    host->StartLua();
    EXPECT_EQ(host->engine.console.FindCommand("state_cmd"), nullptr);
    EXPECT_EQ(host->engine.console.FindVar("state_var"), nullptr);
    // The new state may make them again.
    Run(R"(AddConsoleCommand("state_cmd") ran = 0 concommand = { Run = function() ran = ran + 1 end })");
    // Running the command shows that the new registration leads to the new state's callback.
    host->engine.console.AddText("state_cmd");
    host->engine.console.Execute();
    EXPECT_EQ(host->Eval("ran"), "1");
}

TEST_F(ConsoleScenario, VariableDescriptionsCarryTheScriptFlagWords)
{
    // FCVAR_DONTRECORD has no word of its own, so the printed flags are "archive" and the added
    // "lua_client".
    Run(R"(CreateConVar("described_var", "2", FCVAR_ARCHIVE + FCVAR_DONTRECORD, "Described"))");
    StandIn::ClearConsole();
    // A variable's name without a value prints its description instead of changing it.
    host->engine.console.ExecuteCommand("described_var");
    EXPECT_EQ(StandIn::ConsoleText(), "\"described_var\" = \"2\" ( def. \"2\" )\n archive lua_client\n - Described\n");
}
} // namespace
