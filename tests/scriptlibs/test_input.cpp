// The input library through the script API: range checks before the engine
// is asked, key trapping across a restart of the menu state, the cursor
// while the window is inactive, and binding lookups.
#include <string>
#include <vector>

#include "ScriptLibTest.h"

namespace
{
// results(...): "<count>:<show of each>" of a call's results.
const char* kResults = R"lua(
function results(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  return select('#', ...) .. ":" .. table.concat(parts, ",")
end
)lua";

class InputTest : public ScriptLibTest
{
protected:
    void StartInput()
    {
        Start();
        ASSERT_TRUE(host->RunLua(std::string(kShowHelpers) + kResults));
    }

    // The count in front keeps "no result" (0:) apart from a single nil. call may also be several
    // calls separated by commas; their results are then shown as one list.
    std::string Results(const std::string& call) { return host->Eval("results(" + call + ")"); }
};

TEST_F(InputTest, CodesOutsideTheirRangeNeverReachTheEngine)
{
    StartInput();
    StandIn::Engine& engine = host->engine;
    // Every code the table names as in range is held down, typed and given
    // an analog value; so is 5, which a code wrapped to 32 bits (2^32 + 5)
    // would reach.
    for (int code : {0, 1, 5, 106, 107, 113, 114, 1041})
    {
        engine.panelInput.ButtonPressed(code, false);
        engine.panelInput.KeyTyped(code);
        engine.inputSystem.down.insert(code);
        engine.client.bindings[code] = "cmd" + std::to_string(code);
    }
    // The values differ from code to code, so an answer taken from the wrong slot would show. A
    // code of 2^32 + 5 cut to 32 bits would give 55 instead of 0.
    engine.inputSystem.analog = {{0, 10}, {1, 11}, {5, 55}, {27, 127}};

    // The codes sit on both sides of each limit: -1 and 0 at the bottom, 106 and 107 between
    // keyboard and mouse, 113 and 114 after the last mouse code, 1041 and 1042 at the end of the
    // button codes. The last two do not fit in 32 bits.
    const std::vector<std::string> codes = {"-1", "0", "1", "106", "107", "113", "114", "1041", "1042", "2^32+5", "1e10"};
    struct Row
    {
        const char* function;
        const char* asks;     // the call log entry of the engine query, before the code
        // Per code: the results, with a leading '*' when the engine was asked.
        std::vector<std::string> expected;
    };
    // F has no star: the library answered false by itself. T came from the engine. A false with a
    // star would mean that an out-of-range code had been passed on.
    const std::string F = "1:boolean:false", T = "*1:boolean:true";
    // Each expected list runs parallel to codes, so a new code needs a new entry in every row. Out
    // of range, the functions differ: the Is and Was functions give false, GetAnalogValue gives
    // the number 0, and GetKeyName and LookupKeyBinding give no result at all. Code 0 has no name,
    // yet its binding can be looked up.
    const Row rows[] = {
        {"input.IsKeyDown", "input.IsKeyDown(", {F, T, T, T, F, F, F, F, F, F, F}},
        {"input.WasKeyTyped", "input.WasKeyTyped(", {F, T, T, T, F, F, F, F, F, F, F}},
        {"input.IsMouseDown", "input.IsMouseDown(", {F, F, F, F, T, T, F, F, F, F, F}},
        {"input.IsButtonDown", "inputsystem.IsButtonDown(", {F, T, T, T, T, T, T, T, F, F, F}},
        {"input.GetAnalogValue", "inputsystem.GetAnalogValue(",
         {"1:number:0", "*1:number:10", "*1:number:11", "1:number:0", "1:number:0", "1:number:0", "1:number:0",
          "1:number:0", "1:number:0", "1:number:0", "1:number:0"}},
        {"input.GetKeyName", "inputsystem.ButtonCodeToString(",
         {"0:", "0:", "*1:\"0\"", "*1:\"SCROLLLOCKTOGGLE\"", "*1:\"MOUSE1\"", "*1:\"MWHEELDOWN\"", "*1:\"JOY1\"",
          "*1:\"\"", "0:", "0:", "0:"}},
        {"input.LookupKeyBinding", "engine.GetBindingForKey(",
         {"0:", "*1:\"cmd0\"", "*1:\"cmd1\"", "*1:\"cmd106\"", "*1:\"cmd107\"", "*1:\"cmd113\"", "*1:\"cmd114\"",
          "*1:\"cmd1041\"", "0:", "0:", "0:"}},
    };
    for (const Row& row : rows)
    {
        for (size_t i = 0; i < codes.size(); ++i)
        {
            SCOPED_TRACE(std::string(row.function) + "(" + codes[i] + ")");
            ClearLog();
            const std::string got = Results(std::string(row.function) + "(" + codes[i] + ")");
            // The log was cleared just before the call, so one matching entry is enough to show
            // that this code got through to the engine.
            const bool asked = !Log(row.asks).empty();
            EXPECT_EQ((asked ? "*" : "") + got, row.expected[i]);
        }
    }
    // The analog range ends at 27.
    EXPECT_EQ(Results("input.GetAnalogValue(27)"), "1:number:127");
    EXPECT_EQ(Results("input.GetAnalogValue(28)"), "1:number:0");
    // Fractions are truncated toward zero: -0.5 is key 0.
    EXPECT_EQ(Results("input.IsKeyDown(-0.5)"), "1:boolean:true");

    // A code that is no number is the script's error.
    for (const char* call : {"input.IsKeyDown()", "input.IsButtonDown('a')", "input.GetKeyName({})",
                             "input.LookupKeyBinding(nil)", "input.GetKeyCode()"})
    {
        SCOPED_TRACE(call);
        // The extra parentheses around pcall keep its first result and drop the error message, so
        // the comparison sees just "false".
        EXPECT_EQ(host->Eval(std::string("(pcall(") + "function() return " + call + " end))"), "false");
    }
}

TEST_F(InputTest, KeyNamesAndCodesAndTheModifierKeys)
{
    StartInput();
    StandIn::Engine& engine = host->engine;
    // Names are found in either case: 'mouse1' gives the code whose name is MOUSE1. An unknown
    // name gives -1, a code that the range checks of the other functions refuse.
    EXPECT_EQ(Results("input.GetKeyCode('SPACE')"), "1:number:65");
    EXPECT_EQ(Results("input.GetKeyCode('mouse1')"), "1:number:107");
    EXPECT_EQ(Results("input.GetKeyCode('no such key')"), "1:number:-1");
    EXPECT_EQ(Results("input.GetKeyName(input.GetKeyCode('a'))"), "1:\"a\"");

    struct Case
    {
        std::vector<int> down;
        const char* call;
        const char* result;
        std::vector<std::string> asked;
    };
    // The two keys of a pair are asked in order, and the second only when the first is up: with 79
    // held, 80 is never queried. The last row holds both shift keys to show that they do not count
    // as control.
    const Case cases[] = {
        {{}, "input.IsShiftDown()", "1:boolean:false", {"input.IsKeyDown(79)", "input.IsKeyDown(80)"}},
        {{79}, "input.IsShiftDown()", "1:boolean:true", {"input.IsKeyDown(79)"}},
        {{80}, "input.IsShiftDown()", "1:boolean:true", {"input.IsKeyDown(79)", "input.IsKeyDown(80)"}},
        {{83}, "input.IsControlDown()", "1:boolean:true", {"input.IsKeyDown(83)"}},
        {{84}, "input.IsControlDown()", "1:boolean:true", {"input.IsKeyDown(83)", "input.IsKeyDown(84)"}},
        {{79, 80}, "input.IsControlDown()", "1:boolean:false", {"input.IsKeyDown(83)", "input.IsKeyDown(84)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The engine stays the same from row to row, so keys held by the previous row must be let
        // go first.
        for (int code : {79, 80, 83, 84})
            engine.panelInput.ButtonReleased(code);
        for (int code : c.down)
            engine.panelInput.ButtonPressed(code, false);
        ClearLog();
        EXPECT_EQ(Results(c.call), c.result);
        EXPECT_EQ(Log("input."), c.asked);
    }

    // The frame's edges of a mouse button, as the engine's input loop sets them.
    engine.ButtonPressed(MOUSE_RIGHT);
    // No frame runs between the press and these calls, so the pressed edge is still set next to
    // the held state. The four calls give one result each, hence the 4 in front.
    EXPECT_EQ(Results("input.WasMousePressed(MOUSE_RIGHT), input.IsMouseDown(MOUSE_RIGHT), "
                      "input.WasMouseReleased(MOUSE_RIGHT), input.WasMouseDoublePressed(MOUSE_RIGHT)"),
              "4:boolean:true,boolean:true,boolean:false,boolean:false");
    // The held state ends at once, while the release shows as an edge of its own in the same
    // frame.
    engine.ButtonReleased(MOUSE_RIGHT);
    EXPECT_EQ(Results("input.IsMouseDown(MOUSE_RIGHT), input.WasMouseReleased(MOUSE_RIGHT)"),
              "2:boolean:false,boolean:true");
}

// Follows one trap from start to finish: begin, poll without a key, restart the menu state, press
// a key, collect it. The order matters, since each step relies on the trapping state left by the
// one before.
TEST_F(InputTest, KeyTrappingSurvivesARestartAndEndsWithTheTrappedKey)
{
    StartInput();
    StandIn::Engine& engine = host->engine;
    EXPECT_EQ(Results("input.IsKeyTrapping()"), "1:boolean:false");
    EXPECT_EQ(Results("input.CheckKeyTrapping()"), "0:");

    ClearLog();
    EXPECT_EQ(Results("input.StartKeyTrapping()"), "0:");
    EXPECT_EQ(Log("engine.StartKeyTrapping"), std::vector<std::string>{"engine.StartKeyTrapping()"});
    EXPECT_EQ(Results("input.IsKeyTrapping()"), "1:boolean:true");
    // Nothing pressed yet: no result, and trapping goes on.
    ClearLog();
    EXPECT_EQ(Results("input.CheckKeyTrapping()"), "0:");
    // The engine is asked on each poll while trapping is on. The -1 in the log entry means that
    // there is no key yet; it is not handed to the script, which gets no result.
    EXPECT_EQ(Log("engine.CheckKeyTrapping"), std::vector<std::string>{"engine.CheckKeyTrapping(-1)"});
    EXPECT_EQ(Results("input.IsKeyTrapping()"), "1:boolean:true");

    // The menu state restarts; the module still knows that trapping is on.
    host->StartLua();
    // The helpers were globals of the old Lua state, so they have to be loaded again before
    // Results can be used.
    ASSERT_TRUE(host->RunLua(std::string(kShowHelpers) + kResults));
    EXPECT_EQ(Results("input.IsKeyTrapping()"), "1:boolean:true");

    // The next key is trapped instead of reaching the panels.
    ClearLog();
    engine.ButtonPressed(KEY_G);
    // While trapping is on, the panels must not see the key; otherwise binding a key in a menu
    // would also trigger whatever that key does there.
    EXPECT_TRUE(Log("inputinternal.InternalKeyCodePressed").empty());
    // Collecting the key also ends trapping: the code 17 is returned once, and the next poll gives
    // no result.
    EXPECT_EQ(Results("input.CheckKeyTrapping()"), "1:number:17");
    EXPECT_EQ(Results("input.IsKeyTrapping()"), "1:boolean:false");
    EXPECT_EQ(Results("input.CheckKeyTrapping()"), "0:");
    engine.ButtonReleased(KEY_G);

    // Trapping is over: keys reach the panels again.
    ClearLog();
    engine.ButtonPressed(KEY_H);
    // The same kind of press is now logged for the panels, which shows that the empty log above
    // was due to trapping and not to the way the test presses keys.
    EXPECT_EQ(Log("inputinternal.InternalKeyCodePressed"),
              std::vector<std::string>{"inputinternal.InternalKeyCodePressed(18)"});
    EXPECT_EQ(Results("input.CheckKeyTrapping()"), "0:");
}

TEST_F(InputTest, TheCursorIsNeitherReadNorSetWhileTheWindowIsInactive)
{
    StartInput();
    StandIn::Engine& engine = host->engine;
    // Neither coordinate is zero, so the 0,0 given for an inactive window cannot be mistaken for
    // the real position.
    engine.panelInput.cursorX = 30;
    engine.panelInput.cursorY = 40;

    engine.client.activeApp = false;
    ClearLog();
    // The script still gets two numbers, so code that does arithmetic with them works while the
    // window is inactive.
    EXPECT_EQ(Results("input.GetCursorPos()"), "2:number:0,number:0");
    EXPECT_EQ(Results("input.SetCursorPos(5, 6)"), "0:");
    EXPECT_TRUE(Log("input.").empty());
    EXPECT_EQ(engine.panelInput.cursorX, 30);
    EXPECT_EQ(engine.panelInput.cursorY, 40);

    engine.client.activeApp = true;
    ClearLog();
    EXPECT_EQ(Results("input.GetCursorPos()"), "2:number:30,number:40");
    EXPECT_EQ(Results("input.SetCursorPos(5.9, -6.9)"), "0:");
    EXPECT_EQ(Results("input.SetCursorPos(1e10, -1e10)"), "0:");
    // Coordinates are truncated toward zero, 5.9 to 5 and -6.9 to -6, and held within the int
    // range: 1e10 becomes 2147483647. The limit has to come before the conversion, which is
    // undefined in C++ for a double that does not fit.
    EXPECT_EQ(Log("input."), (std::vector<std::string>{"input.GetCursorPos()", "input.SetCursorPos(5,-6)",
                                                       "input.SetCursorPos(2147483647,-2147483648)"}));
    EXPECT_EQ(host->Eval("pcall(input.SetCursorPos, 1)"), "false");
}

TEST_F(InputTest, LookupBindingChoosesTheExactLookupOnlyForATrueSecondArgument)
{
    StartInput();
    // Both commands carry a plus sign, which is what tells the two lookups apart: the plain one
    // finds +forward for 'forward', the exact one needs the whole text.
    host->engine.client.bindings = {{KEY_W, "+forward"}, {KEY_SPACE, "+jump"}};
    struct Case
    {
        const char* call;
        const char* result;
        const char* asked;
    };
    // nil, false and a missing second argument choose the plain lookup. A command that is not
    // bound gives no result, not nil or an empty string. The same holds for a key in range without
    // a binding: the engine is asked about KEY_E and the script gets nothing.
    const Case cases[] = {
        {"input.LookupBinding('forward')", "1:\"KEY_33\"", "engine.LookupBinding(forward)"},
        {"input.LookupBinding('forward', nil)", "1:\"KEY_33\"", "engine.LookupBinding(forward)"},
        {"input.LookupBinding('forward', false)", "1:\"KEY_33\"", "engine.LookupBinding(forward)"},
        {"input.LookupBinding('forward', true)", "0:", "engine.LookupBindingExact(forward)"},
        {"input.LookupBinding('+jump', true)", "1:\"KEY_65\"", "engine.LookupBindingExact(+jump)"},
        // Any value other than nil and false counts as true.
        {"input.LookupBinding('forward', 0)", "0:", "engine.LookupBindingExact(forward)"},
        {"input.LookupBinding('+duck')", "0:", "engine.LookupBinding(+duck)"},
        {"input.LookupKeyBinding(KEY_SPACE)", "1:\"+jump\"", "engine.GetBindingForKey(65)"},
        {"input.LookupKeyBinding(KEY_E)", "0:", "engine.GetBindingForKey(15)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        ClearLog();
        EXPECT_EQ(Results(c.call), c.result);
        // The whole list of engine calls is compared, so falling back from one lookup to the other
        // would fail the row even if the result were right.
        EXPECT_EQ(Log("engine."), std::vector<std::string>{c.asked});
    }
    EXPECT_EQ(host->Eval("pcall(input.LookupBinding)"), "false");
}
} // namespace
