// The binding framework in the menu state of the loaded module: the error
// globals, the "OnLuaError" hook, errors forwarded by the engine and errors
// raised inside the state, the class metatables and handles across a restart.
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "filesystem.h"
#include "lua/ILuaRuntime.h"
#include "luahost/StandInLuaRuntime.h"
#include "standin/Tier0Control.h"

namespace
{
// Records every "OnLuaError" call: argument count, arguments, stack as
// "File:Line:Function" texts.
const char* const kHookRecorder = R"(
hooked = {}
hook.Add("OnLuaError", "binding-recorder", function(...)
    local args = { ... }
    local entry = { n = select('#', ...), message = args[1], realm = args[2], title = args[4], id = args[5], stack = {} }
    for i, e in ipairs(args[3] or {}) do entry.stack[i] = e.File .. ':' .. e.Line .. ':' .. e.Function end
    hooked[#hooked + 1] = entry
end)
bad = setmetatable({}, { __tostring = function() error('no text for you') end })
)";

// Fixture that gives each test a started menu state with the recorder hook installed. A test runs
// Lua through the host, then compares up to three outcomes of the same error: the C++ reports, the
// console lines by kind, and the Lua table hooked, read back as text through Eval.
class MenuStateScenario : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Start();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // the menu state without checking it for null again.
        ASSERT_NE(host->MenuState(), nullptr);
        ASSERT_TRUE(host->RunLua(kHookRecorder));
        // Clearing comes last because the tests check exact counts and whole console texts;
        // anything reported or printed while starting up would be counted against them.
        Reports().clear();
        StandIn::ClearConsole();
    }

    // Returns the live vector, not a copy, so tests can clear it. References taken into it are
    // valid only until the next clear or growth.
    std::vector<LuaErrorReport>& Reports() { return host->services.reporter.luaErrors; }

    static std::vector<StandIn::SpewLine> Lines(StandIn::SpewKind kind)
    {
        std::vector<StandIn::SpewLine> lines;
        for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
            if (line.kind == kind)
                lines.push_back(line);
        return lines;
    }

    // Joins the texts of one kind in console order and adds no separator, so an expected text has
    // to contain the line breaks that were printed.
    static std::string Text(StandIn::SpewKind kind)
    {
        std::string text;
        for (const StandIn::SpewLine& line : Lines(kind))
            text += line.text;
        return text;
    }
};
}

TEST_F(MenuStateScenario, ErrorGlobalsArePlainGlobals)
{
    EXPECT_EQ(host->Eval("GLOBAL"), "nil");
    EXPECT_EQ(host->Eval("type(Error) .. type(ErrorNoHalt) .. type(ErrorNoHaltWithStack)"), "functionfunctionfunction");
}

TEST_F(MenuStateScenario, ErrorAndErrorNoHaltReportRunTheHookAndPrintWithoutHalting)
{
    for (const char* function : {"Error", "ErrorNoHalt"})
    {
        SCOPED_TRACE(function);
        Reports().clear();
        StandIn::ClearConsole();
        ASSERT_TRUE(host->RunLua("hooked = {} after = nil\n" + std::string(function) + "('a', 1, nil, true, 2.5) after = true"));
        EXPECT_EQ(host->Eval("after"), "true");

        ASSERT_EQ(Reports().size(), 1u);
        const LuaErrorReport& report = Reports()[0];
        // The five arguments are joined without separators, and nil and true appear as their
        // words.
        EXPECT_EQ(report.message, "a1niltrue2.5");
        EXPECT_EQ(report.realm, "menu");
        ASSERT_FALSE(report.stack.empty());
        EXPECT_EQ(report.stack[0].line, 2);

        EXPECT_EQ(host->Eval("#hooked"), "1");
        // The count comes from select('#', ...), so trailing nils would be counted too. Three
        // means message, realm and stack, with no addon title or id passed at all.
        EXPECT_EQ(host->Eval("hooked[1].n"), "3");
        EXPECT_EQ(host->Eval("hooked[1].message"), "a1niltrue2.5");
        EXPECT_EQ(host->Eval("hooked[1].realm"), "menu");
        EXPECT_EQ(host->Eval("#hooked[1].stack"), std::to_string(report.stack.size()));
        // Lua entry 1 matches C++ entry 0. The call sits in the main chunk, which has no function
        // name, so the text ends with the colon after the line number.
        EXPECT_EQ(host->Eval("hooked[1].stack[1]"), report.stack[0].source + ":2:");

        // The runtime's error print: the message alone, in the menu colour.
        bool printed = false;
        // Searches the coloured lines for the message, and the flag makes the test fail when no
        // line matches; otherwise the colour check could be passed over silently.
        for (const StandIn::SpewLine& line : Lines(StandIn::SpewKind::Colour))
            if (line.text.find("a1niltrue2.5") != std::string::npos)
            {
                printed = true;
                EXPECT_EQ(line.colour, Color(120, 220, 100, 255));
            }
        EXPECT_TRUE(printed) << StandIn::ConsoleText();
    }
}

TEST_F(MenuStateScenario, ErrorWithoutArgumentsReportsAnEmptyMessageAndStillRunsTheHook)
{
    // Joining no arguments gives an empty message, and an empty message must not be taken as a
    // reason to skip the report or the hook.
    ASSERT_TRUE(host->RunLua("Error()"));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, "");
    EXPECT_EQ(host->Eval("#hooked"), "1");
    EXPECT_EQ(host->Eval("hooked[1].message"), "");
}

TEST_F(MenuStateScenario, ArgumentWithoutTextGivesEachFunctionsFixedText)
{
    // The __tostring of bad raises an error. The failure stays inside the call: a fixed text
    // replaces that one argument, while 'a' and 'b' before and after it still join the message.
    // Each function has its own wording.
    struct
    {
        const char* function;
        const char* expected;
    } cases[] = {
        {"Error", "aError() tostring ERRORb"},
        {"ErrorNoHalt", "aErrorNoHalt tostring ERRORb"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.function);
        ASSERT_TRUE(host->RunLua("hooked = {}\n" + std::string(c.function) + "('a', bad, 'b')"));
        // The leading test of hooked[1] yields nil when the hook never ran, so the comparison
        // fails cleanly instead of raising an index error in Lua.
        EXPECT_EQ(host->Eval("hooked[1] and hooked[1].message"), c.expected);
    }
    // ErrorNoHaltWithStack does not run the hook, so its text has to be looked for in the reports,
    // which still hold those of the loop above until cleared here.
    Reports().clear();
    ASSERT_TRUE(host->RunLua("hooked = {} ErrorNoHaltWithStack('a', bad, 'b')"));
    bool found = false;
    for (const LuaErrorReport& report : Reports())
        found = found || report.message.find("aErrorNoHaltWithStack tostring ERRORb") != std::string::npos;
    EXPECT_TRUE(found);
    EXPECT_EQ(host->Eval("#hooked"), "0");
}

TEST_F(MenuStateScenario, MessageIsCutAt4095Bytes)
{
    // The full text would be 4000 + 200 + 1 = 4201 bytes. Cut at 4095 it keeps all 4000 x and 95
    // of the y, and the z is lost.
    ASSERT_TRUE(host->RunLua("Error(string.rep('x', 4000), string.rep('y', 200), 'z')"));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, std::string(4000, 'x') + std::string(95, 'y'));
    EXPECT_EQ(host->Eval("#hooked[1].message"), "4095");
}

TEST_F(MenuStateScenario, StackHoldsAtMostSixteenLevelsInnermostFirst)
{
    // The calls run from n = 20 down to 0, which makes 21 levels of deep plus the main chunk, 22
    // in all. The recursive call is not a tail call, so each level keeps its frame. The limit
    // drops the outermost six, leaving 16 levels that all belong to deep.
    ASSERT_TRUE(host->RunLua("local function deep(n)\n"
                             "    if n == 0 then Error('deep') return end\n"
                             "    deep(n - 1)\n"
                             "end\n"
                             "deep(20)\n"));
    ASSERT_EQ(Reports().size(), 1u);
    const std::vector<LuaStackEntry>& stack = Reports()[0].stack;
    ASSERT_EQ(stack.size(), 16u);
    EXPECT_EQ(stack[0].line, 2);
    EXPECT_EQ(stack[0].function, "deep");
    for (size_t i = 1; i < stack.size(); ++i)
        EXPECT_EQ(stack[i].line, 3) << i;
    EXPECT_EQ(host->Eval("#hooked[1].stack"), "16");
    EXPECT_EQ(host->Eval("hooked[1].stack[1]"), stack[0].source + ":2:deep");
}

TEST_F(MenuStateScenario, ErrorInsideTheHookOnlyWarnsButStillReportsAndPrints)
{
    // The handler calls Error while the hook is still running for 'outer'. The nested call must
    // not run the hook again and prints a warning instead. Because the handler reacts to 'outer'
    // alone, a missing guard would show up as a second recorded entry, not as endless recursion.
    ASSERT_TRUE(host->RunLua("hook.Add('OnLuaError', 'reenter', function(message) if message == 'outer' then Error('inner') end end)"));
    ASSERT_TRUE(host->RunLua("Error('outer')"));
    EXPECT_EQ(Text(StandIn::SpewKind::Warning), "Error during OnLuaError on menu!\n");
    // Finding 'outer' first shows that an error is reported before its hook runs; otherwise the
    // nested 'inner' would have come ahead of it.
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].message, "outer");
    EXPECT_EQ(Reports()[1].message, "inner");
    EXPECT_EQ(host->Eval("#hooked"), "1");
    EXPECT_EQ(host->Eval("hooked[1].message"), "outer");
    std::string printed = Text(StandIn::SpewKind::Colour);
    EXPECT_NE(printed.find("inner"), std::string::npos);
    EXPECT_NE(printed.find("outer"), std::string::npos);
}

TEST_F(MenuStateScenario, HookHandlerThatRaisesIsReportedAndTheGuardIsCleared)
{
    ASSERT_TRUE(host->RunLua("hook.Add('OnLuaError', 'raiser', function() error('handler broke') end)"));
    // The chunk must still succeed: an error raised by a handler is reported but does not travel
    // back into the code that called Error.
    ASSERT_TRUE(host->RunLua("Error('first')"));
    bool handlerReported = false;
    for (const LuaErrorReport& report : Reports())
        handlerReported = handlerReported || report.message.find("handler broke") != std::string::npos;
    EXPECT_TRUE(handlerReported);
    EXPECT_NE(Text(StandIn::SpewKind::Colour).find("[MENU ERROR]"), std::string::npos);

    ASSERT_TRUE(host->RunLua("hook.Remove('OnLuaError', 'raiser') hooked = {}"));
    // If the guard stayed set after the handler raised, this call would print the warning and skip
    // the hook, leaving hooked empty. The console has not been cleared since SetUp, so the empty
    // warning text below covers both calls.
    ASSERT_TRUE(host->RunLua("Error('second')"));
    EXPECT_EQ(host->Eval("hooked[1] and hooked[1].message"), "second");
    EXPECT_EQ(Text(StandIn::SpewKind::Warning), "");
}

TEST_F(MenuStateScenario, ForwardedEngineErrorGoesOnlyToTheHookWithTheAddon)
{
    LuaErrorReport report{"engine error", "client", {{"addons/x/lua/a.lua", "Fn", 12}, {"addons/x/lua/b.lua", "", 3}}};
    AddonRecord addon;
    addon.title = "My Addon";
    // This is the largest unsigned 64-bit value. A Lua number is a double and cannot hold it
    // exactly, so the id has to reach the hook as a string with every digit intact.
    addon.workshopId = 18446744073709551615ull;
    host->Foyer()->ForwardLuaError(&report, &addon);
    // Without an addon the hook gets three arguments, not five with nils at the end, as the
    // recorded counts below show.
    host->Foyer()->ForwardLuaError(&report, nullptr);

    EXPECT_EQ(host->Eval("#hooked"), "2");
    EXPECT_EQ(host->Eval("hooked[1].n"), "5");
    EXPECT_EQ(host->Eval("hooked[1].title"), "My Addon");
    EXPECT_EQ(host->Eval("type(hooked[1].id) .. ' ' .. hooked[1].id"), "string 18446744073709551615");
    EXPECT_EQ(host->Eval("hooked[1].message .. '|' .. hooked[1].realm"), "engine error|client");
    EXPECT_EQ(host->Eval("table.concat(hooked[1].stack, ',')"), "addons/x/lua/a.lua:12:Fn,addons/x/lua/b.lua:3:");
    EXPECT_EQ(host->Eval("hooked[2].n"), "3");
    EXPECT_EQ(host->Eval("hooked[2].title"), "nil");

    // A forwarded error runs the hook and nothing else: it is neither reported a second time nor
    // printed to the menu's console.
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(StandIn::ConsoleText().find("engine error"), std::string::npos);
}

TEST_F(MenuStateScenario, ErrorNoHaltWithStackGoesOnlyToTheRuntimesReport)
{
    ASSERT_TRUE(host->RunLua("ErrorNoHaltWithStack('with', ' ', 'stack') after = true"));
    EXPECT_EQ(host->Eval("after"), "true");
    EXPECT_EQ(host->Eval("#hooked"), "0");
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].message.find("with stack"), std::string::npos);
    EXPECT_NE(Text(StandIn::SpewKind::Colour).find("[MENU ERROR]"), std::string::npos);
}

TEST_F(MenuStateScenario, ErrorInsideTheStateIsPrintedAsAMenuErrorBlockWithoutTheHook)
{
    // error() is not caught inside the chunk, so running it fails, unlike the calls to Error in
    // the other tests.
    EXPECT_FALSE(host->RunLua("local function inner() error('boom') end\n"
                              "function outer() inner() end\n"
                              "outer()\n"));
    ASSERT_EQ(Reports().size(), 1u);
    const LuaErrorReport& report = Reports()[0];
    ASSERT_EQ(report.stack.size(), 3u);
    const std::string& source = report.stack[0].source;
    // The block is indented by one more space per level, two for the first and four for the third.
    // The third level is the main chunk, which is printed as unknown.
    std::string expected = "\n[MENU ERROR] " + report.message + "\n"
                           "  1. inner - " + source + ":1\n"
                           "   2. outer - " + source + ":2\n"
                           "    3. unknown - " + source + ":3\n\n";
    auto lines = Lines(StandIn::SpewKind::Colour);
    // The whole block must arrive as one console line with one colour, not as a line per stack
    // level.
    ASSERT_EQ(lines.size(), 1u) << StandIn::ConsoleText();
    EXPECT_EQ(lines[0].text, expected);
    EXPECT_EQ(lines[0].colour, Color(120, 220, 100, 255));
    EXPECT_NE(report.message.find("boom"), std::string::npos);
    EXPECT_EQ(host->Eval("#hooked"), "0");
}

TEST_F(MenuStateScenario, HandlesKeptAcrossStartLuaLeaveTheNewStateAlone)
{
    auto* first = static_cast<StandInLuaRuntime*>(host->MenuState());
    // Taken before the restart as the baseline: the second state must end up with the same number
    // of live references. One released into the wrong registry, or leaked, would shift the count.
    size_t firstLive = first->LiveReferenceCount();
    ASSERT_TRUE(first->PushTypeMetatable(LuaType_ConVar));
    first->Pop();

    host->StartLua();
    auto* second = static_cast<StandInLuaRuntime*>(host->MenuState());
    // The first runtime object is still used after the restart, so this test needs it to be closed
    // but not yet destroyed.
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->IsClosed());
    // The class metatable handles of the first state were replaced without
    // giving anything back to the second state's registry.
    EXPECT_EQ(second->LiveReferenceCount(), firstLive);
    std::string console = StandIn::ConsoleText();
    EXPECT_EQ(console.find("wrong Lua environment"), std::string::npos) << console;
    EXPECT_EQ(console.find("invalid lua state"), std::string::npos) << console;

    // Shows that the type id resolves in the new state as well. GetTable replaces the pushed key
    // with its value, so the two top slots hold __index and the metatable, which must be the same
    // table; Pop(2) then balances the stack.
    ASSERT_TRUE(second->PushTypeMetatable(LuaType_ConVar));
    second->PushString("__index");
    second->GetTable(-2);
    EXPECT_TRUE(second->CompareValues(-1, -2));
    second->Pop(2);
}

TEST_F(MenuStateScenario, EveryModuleClassHasItsMetatableInTheMenuState)
{
    ILuaRuntime* lua = host->MenuState();
    // The ids are written as plain numbers, so a renumbered type fails here even if its constant
    // changes along with it.
    const std::pair<const char*, int> classes[] = {
        {"Panel", 22}, {"Vector", 10}, {"Angle", 11}, {"ConVar", 27},
        {"IVideoWriter", 33}, {"File", 34}, {"IMaterial", 21}, {"ITexture", 25},
    };
    for (const auto& [name, id] : classes)
    {
        SCOPED_TRACE(name);
        EXPECT_STREQ(lua->TypeIdName(id), name);
        ASSERT_TRUE(lua->MetatableByName(name, -1));
        ASSERT_TRUE(lua->PushTypeMetatable(id));
        // Looking the class up by name and by id must lead to the same table, not to two
        // equal-looking ones.
        EXPECT_TRUE(lua->CompareValues(-1, -2));
        lua->GetField(-1, "__index");
        // The value classes look up their components in a native __index,
        // Panel its members in each panel's script table first; the others
        // find their methods on the metatable itself.
        if (id == LuaType_Vector || id == LuaType_Angle || id == LuaType_Panel)
            EXPECT_EQ(lua->TypeAt(-1), LuaType_Function);
        else
            EXPECT_TRUE(lua->CompareValues(-1, -2));
        // Removes the table found by name, the one found by id and the __index value, so that each
        // class starts from the same stack height.
        lua->Pop(3);
    }
}

TEST_F(MenuStateScenario, WithoutReporterOrHookTheErrorIsStillPrinted)
{
    host->services.problemReporter = nullptr;
    // Three ways in which the hook cannot be called: no hook table, a Run that is not a function,
    // and a global that is not a table. Each must be passed over without raising an error, so the
    // chunk goes on and the message is still printed.
    for (const char* setup : {"hook = nil", "hook = { Run = 'not a function' }", "hook = 5"})
    {
        SCOPED_TRACE(setup);
        StandIn::ClearConsole();
        ASSERT_TRUE(host->RunLua(std::string(setup) + " Error('still printed') after = true"));
        EXPECT_EQ(host->Eval("after"), "true");
        EXPECT_NE(Text(StandIn::SpewKind::Colour).find("still printed"), std::string::npos);
    }
    // With the reporter pointer set to null nothing may be recorded, although the recording object
    // itself still exists and is what Reports() reads.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MenuStateScenario, ATostringThatGivesANumberIsConvertedLikeAnyNumber)
{
    // tostring hands back the number; its text joins the message, as print
    // and concatenation show it.
    ASSERT_TRUE(host->RunLua("hooked = {} numbered = setmetatable({}, { __tostring = function() return 2.5 end }) "
                             "Error('a', numbered, 'b', 7)"));
    // The returned 2.5 counts as valid text, so the fixed replacement used for a failing
    // __tostring must not appear.
    EXPECT_EQ(host->Eval("hooked[1] and hooked[1].message"), "a2.5b7");
}
