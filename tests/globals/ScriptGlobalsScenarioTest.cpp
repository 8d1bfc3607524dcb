// The plain global functions in the menu state of the loaded module:
// printing, loading, metatables, clocks, colours, localisation, type tests.
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "standin/Tier0Control.h"

namespace
{
// Runs Lua snippets in the menu state of a started host and checks three outlets: the text of a
// returned value, the error reports collected by the host, and the coloured console lines. The
// fixture starts the host and then empties reports and console, so a test sees only what its own
// calls caused. Loops that count reports or lines must empty them again before each case, since
// both lists keep growing within one state.
class ScriptGlobals : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Start();
        ASSERT_NE(host->MenuState(), nullptr);
        Clear();
    }

    void Clear()
    {
        host->services.reporter.luaErrors.clear();
        StandIn::ClearConsole();
    }

    std::vector<std::string> Reports()
    {
        std::vector<std::string> messages;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
            messages.push_back(report.message);
        return messages;
    }

    // The assertion leaves only this helper: the test is marked as failed but goes on with its
    // next statement.
    void Run(const std::string& code) { ASSERT_TRUE(host->RunLua(code)) << code; }

    // Coloured console lines (script printing) since the last Clear.
    static std::vector<StandIn::SpewLine> MsgLines()
    {
        std::vector<StandIn::SpewLine> lines;
        for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
            if (line.kind == StandIn::SpewKind::Colour)
                lines.push_back(line);
        return lines;
    }
};

// A missing name lowers the second number only, so "38 37 function" would mean that one listed
// name is not a function.
TEST_F(ScriptGlobals, EveryNameIsAPlainGlobalOnItsFunction)
{
    // 38 names (34 functions, four of them under a second name; the pairs are
    // tested as they are used); AddConsoleCommand comes with the ConVar class.
    EXPECT_EQ(host->Eval(R"((function()
        local names = { "DebugInfo", "Msg", "MsgN", "MsgC", "Error", "ErrorNoHalt", "ErrorNoHaltWithStack",
            "include", "FindMetaTable", "RegisterMetaTable", "IsConCommandBlocked", "RunConsoleCommand",
            "ConVarExists", "CreateConVar", "GetConVar", "GetConVar_Internal", "SysTime", "VGUIFrameTime",
            "CurTime", "UnPredictedCurTime", "HSVToColor", "HSLToColor", "ColorToHSV", "ColorToHSL", "Localize",
            "RunString", "RunStringEx", "require", "istable", "isstring", "isnumber", "isvector", "isangle",
            "isbool", "isfunction", "isentity", "ispanel", "ismatrix" }
        local functions = 0
        for _, name in ipairs(names) do
            if type(_G[name]) == "function" then functions = functions + 1 end
        end
        return #names .. " " .. functions .. " " .. type(AddConsoleCommand)
    end)())"),
              "38 38 function");
}

TEST_F(ScriptGlobals, MsgAndMsgNJoinTostringOfEveryArgument)
{
    // The replaced global tostring must be the one the printing functions call. It returns nil for
    // the one table held in bad, which puts an error text in that argument's place and leaves the
    // arguments around it printed. The original is kept in a local, as the replacement would
    // otherwise call itself.
    Run(R"(
        bad = {}
        local real = tostring
        tostring = function(v) if v == bad then return nil end return real(v) end
        Msg("a", 1, nil, true, 2.5)
        MsgN("b", bad, "c")
        Msg(bad)
    )");
    // The pieces are joined before comparing, so the test does not depend on how many console
    // lines one call makes.
    std::string text;
    for (const StandIn::SpewLine& line : MsgLines())
        text += line.text;
    EXPECT_EQ(text, "a1niltrue2.5bMsgN tostring ERRORc\nMsg tostring ERROR");
}

TEST_F(ScriptGlobals, MsgCSwitchesColourAtEveryColourTable)
{
    struct Printed
    {
        std::string text;
        Color colour;
    };
    // One entry in printed stands for one console line, that is, for one run of text in a single
    // colour.
    struct Case
    {
        const char* call;
        std::vector<Printed> printed;
    };
    // A colour table ends the run before it: in the third case 'a' and 'b' collect in red, the
    // green table prints them as "ab", and 'c' is printed at the end. A missing alpha counts as
    // 255, and text before the first colour takes the default 0, 200, 255. For the low 8 bits, 256
    // + 7 is 263 and leaves 7, while -1 leaves 255.
    const Case cases[] = {
        {"MsgC()", {{"", Color(0, 200, 255, 255)}}},
        {"MsgC('plain', 1)", {{"plain1", Color(0, 200, 255, 255)}}},
        {"MsgC({ r = 255, g = 0, b = 0 }, 'a', 'b', { r = 0, g = 255, b = 0, a = 9 }, 'c')",
         {{"ab", Color(255, 0, 0, 255)}, {"c", Color(0, 255, 0, 9)}}},
        // Two colours in a row print nothing in between; the end prints even when empty.
        {"MsgC('x', { r = 1, g = 2, b = 3 }, { r = 4, g = 5, b = 6 })",
         {{"x", Color(0, 200, 255, 255)}, {"", Color(4, 5, 6, 255)}}},
        // A table without r, g and b is text; as the first argument it still sets the colour.
        {"MsgC({ r = 10 }, '!')", {{"T!", Color(10, 255, 255, 255)}}},
        // Channels keep their low 8 bits, from any number.
        {"MsgC({ r = 256 + 7, g = -1, b = 1e300, a = 0/0 }, 'z')", {{"z", Color(7, 255, 255, 0)}}},
    };
    // Tables print as a fixed "T", because the usual text of a table holds its address and could
    // not be compared. The replacement stays in force for all the cases below.
    Run("setmetatable(_G, nil) local t = tostring tostring = function(v) if type(v) == 'table' then return 'T' end "
        "return t(v) end");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        Clear();
        Run(c.call);
        std::vector<StandIn::SpewLine> lines = MsgLines();
        // Must stop the test on a mismatch, since the loop below indexes printed by the number of
        // lines.
        ASSERT_EQ(lines.size(), c.printed.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(lines[i].text, c.printed[i].text);
            EXPECT_EQ(lines[i].colour, c.printed[i].colour) << i;
        }
    }
}

TEST_F(ScriptGlobals, IncludeRunsFilesInsideTheScriptRootOnly)
{
    WriteGameFile("lua/includes/two.lua", "return 'first', 'second'");
    // Not a tail call: that would take the including file off the call stack.
    WriteGameFile("lua/includes/nested/inner.lua", "local found = include('sibling.lua') return found");
    // Lies beside inner.lua and is included by its bare name, so it is found only if the path is
    // also tried from the including file's folder.
    WriteGameFile("lua/includes/nested/sibling.lua", "return 'beside'");
    // Lies one level above the lua folder and sets a global, so that running it would leave a
    // trace even if its result were dropped.
    WriteGameFile("secret.lua", "leaked = true return 'leaked'");
    // The count comes first because a file's results must all come through, not just the first
    // one.
    EXPECT_EQ(host->Eval("select('#', include('includes/two.lua')) .. ' ' .. table.concat({include('includes/two.lua')}, ',')"),
              "2 first,second");
    EXPECT_EQ(host->Eval("include('includes/nested/inner.lua')"), "beside");

    // A path that climbs out of the root gets the same report as a file that does not exist. In
    // the third one, the first ".." cancels includes and the second leaves the root.
    const std::pair<const char*, const char*> refused[] = {
        {"includes/missing.lua", "Couldn't include file 'includes/missing.lua' (File not found)"},
        {"../secret.lua", "Couldn't include file '../secret.lua' (File not found)"},
        {"includes/../../secret.lua", "Couldn't include file 'includes/../../secret.lua' (File not found)"},
        {"/etc/passwd", "Couldn't include file '/etc/passwd' (File not found)"},
    };
    for (const auto& [path, report] : refused)
    {
        SCOPED_TRACE(path);
        Clear();
        // A refused include returns no value at all, which select('#') tells apart from a returned
        // nil.
        EXPECT_EQ(host->Eval(std::string("select('#', include('") + path + "'))"), "0");
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_NE(Reports()[0].find(report), std::string::npos) << Reports()[0];
    }
    EXPECT_EQ(host->Eval("leaked"), "nil");
}

TEST_F(ScriptGlobals, RunStringHandlesErrorsAsAskedAndRequireSkipsTimer)
{
    // The result is written as "count:type", with the type left empty when nothing came back.
    struct Case
    {
        const char* call;
        const char* result;
        size_t reports;
    };
    // Both a syntax error and a runtime error are reported once by default or with true as the
    // third argument. With false the message is returned as a string and nothing is reported. A
    // chunk's own return value is dropped, so 'return 5' still gives "0:".
    const Case cases[] = {
        {"RunString('ran = 1')", "0:", 0},
        {"RunString('ran = (')", "0:", 1},
        {"RunString('error(\"boom\")')", "0:", 1},
        {"RunString('ran = (', 'chunk', true)", "0:", 1},
        {"RunString('error(\"boom\")', 'chunk', true)", "0:", 1},
        {"RunStringEx('ran = (', 'chunk', false)", "1:string", 0},
        {"RunStringEx('error(\"boom\")', 'chunk', false)", "1:string", 0},
        {"RunString('return 5', 'chunk', false)", "0:", 0},
        {"require('timer')", "0:", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        Clear();
        EXPECT_EQ(host->Eval(std::string("(function(...) return select('#', ...) .. ':' .. (select('#', ...) > 0 and type((...)) or '') end)(") +
                             c.call + ")"),
                  c.result);
        EXPECT_EQ(Reports().size(), c.reports);
    }
    // The second argument becomes the chunk name, which Lua puts in front of the message together
    // with the line.
    EXPECT_EQ(host->Eval("select(1, RunString('error(\"boom\")', 'named', false))"), "[string \"named\"]:1: boom");
    EXPECT_EQ(host->Eval("RunString('return 1 +', 'named', false):match('named') ~= nil"), "true");
    Clear();
    // A missing module is reported but not raised, so the script itself still has to succeed for
    // Run.
    Run("require('no_such_module')");
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find("Module 'no_such_module' not found"), std::string::npos);
}

TEST_F(ScriptGlobals, MetatablesByName)
{
    EXPECT_EQ(host->Eval("type(FindMetaTable('ConVar'))"), "table");
    EXPECT_EQ(host->Eval("select('#', FindMetaTable('NoSuchClass'))"), "0");
    // Compares with rawequal because the very table that was registered must come back, not a
    // copy.
    EXPECT_EQ(host->Eval("(function() local t = {} RegisterMetaTable('MyMeta', t) return rawequal(FindMetaTable('MyMeta'), t) end)()"),
              "true");
    // The pattern keeps only the part in brackets, so the check does not depend on the function
    // name or position in the message.
    EXPECT_EQ(host->Eval("select(2, pcall(RegisterMetaTable, 'Bad', 5)):match('%(.*%)')"), "(table expected, got number)");
}

TEST_F(ScriptGlobals, ClocksDebugLinesAndLocalisation)
{
    // With the clock fixed, both time functions can be compared exactly.
    StandIn::SetClockOverride(123.5);
    EXPECT_EQ(host->Eval("SysTime()"), "123.5");
    EXPECT_EQ(host->Eval("VGUIFrameTime()"), "123.5");
    // Gives "number" only if the two times are equal; otherwise the expression yields "false".
    EXPECT_EQ(host->Eval("CurTime() == UnPredictedCurTime() and type(CurTime())"), "number");
    // The override is not tied to the fixture, so it is lifted once the clock checks are done.
    StandIn::ClearClockOverride();

    Run("DebugInfo(3, 'third line') DebugInfo(1.9, 'first')");
    // Index 3 is read next, so at least four lines must exist.
    ASSERT_GE(host->engine.client.debugLines.size(), 4u);
    EXPECT_EQ(host->engine.client.debugLines[3], "third line");
    EXPECT_EQ(host->engine.client.debugLines[1], "first");

    host->engine.localize.AddString("Known_Token", L"Known text", "");
    // A known token comes back with "#" in front, not as its translated text, and the fallback is
    // then ignored. An unknown one gives the fallback only if that is a string: the number 5 is
    // passed over and the token returned.
    const std::pair<const char*, const char*> cases[] = {
        {"Localize('Known_Token')", "#Known_Token"},
        {"Localize('Known_Token', 'fallback')", "#Known_Token"},
        {"Localize('Unknown_Token', 'fallback')", "fallback"},
        {"Localize('Unknown_Token', 5)", "Unknown_Token"},
        {"Localize('Unknown_Token')", "Unknown_Token"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(host->Eval(expression), expected) << expression;
    // A long token is not found (its key is cut), so the token itself comes back.
    EXPECT_EQ(host->Eval("Localize(string.rep('k', 300))"), std::string(300, 'k'));
}

TEST_F(ScriptGlobals, ColourConversionsThroughScripts)
{
    // Hue wraps and channels are cut: -30 is 330 degrees, where blue is half of 255, so 127.5
    // becomes 127. A value of 1e10 is limited to full brightness. In the other direction a missing
    // channel counts as 255 and NaN as 0, and the hue comes out whole: 60 * 128 / 255 is about
    // 30.1 and gives 30.
    const std::pair<const char*, const char*> cases[] = {
        {"(function() local c = HSVToColor(0, 1, 1) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end)()", "255,0,0,255"},
        {"(function() local c = HSVToColor(-30, 1, 1) return c.r .. ',' .. c.g .. ',' .. c.b end)()", "255,0,127"},
        {"(function() local c = HSVToColor(0, 1, 1e10) return c.r .. ',' .. c.g .. ',' .. c.b end)()", "255,0,0"},
        {"(function() local c = HSLToColor(120, 1, 0.5) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end)()", "0,255,0,255"},
        {"table.concat({ColorToHSV({ r = 255, g = 128, b = 0 })}, ',')", "30,1,1"},
        {"table.concat({ColorToHSV({ g = 0, b = 0 })}, ',')", "0,1,1"},
        {"table.concat({ColorToHSV({ r = 255.9, g = 128.7, b = 0 / 0 })}, ',')", "30,1,1"},
        {"(function() local h, s, l = ColorToHSL({ r = 255, g = 0, b = 0 }) return h .. ',' .. s .. ',' .. l end)()", "0,1,0.5"},
        {"select(2, pcall(ColorToHSV, 5)):match('%(.*%)')", "(table expected, got number)"},
        {"select(2, pcall(ColorToHSL)):match('%(.*%)')", "(table expected, got no value)"},
        {"select(2, pcall(HSVToColor, 1, 2)):match('number expected') ~= nil", "true"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(host->Eval(expression), expected) << expression;
}

TEST_F(ScriptGlobals, TypeTests)
{
    // Each row is one value and each digit one test in the order of the list, so "0100000000" is
    // the string passing isstring alone. The loop runs to a fixed 7 because the nil in fourth
    // place makes the length of values unreliable. The last row covers a call without arguments,
    // an extra argument that is ignored, and a number that isstring refuses although Lua would
    // convert it.
    EXPECT_EQ(host->Eval(R"((function()
        local tests = { istable, isstring, isnumber, isvector, isangle, isbool, isfunction, isentity, ispanel, ismatrix }
        local values = { {}, "s", 1, nil, true, print, GetConVar and FindMetaTable("ConVar") or {} }
        local rows = {}
        for i = 1, 7 do
            local row = {}
            for j, test in ipairs(tests) do row[j] = test(values[i]) and "1" or "0" end
            rows[i] = table.concat(row)
        end
        rows[8] = tostring(isnumber()) .. tostring(istable({}, 1)) .. tostring(isstring(5))
        return table.concat(rows, " ")
    end)())"),
              "1000000000 0100000000 0010000000 0000000000 0000010000 0000001000 1000000000 falsetruefalse");
}
} // namespace
