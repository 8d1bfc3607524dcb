// The timer library on the engine's real time: each scenario is a setup
// script, a list of steps (a script action, then the clock moves and one
// frame runs) and what the timers' functions logged at each step.
#include "MenuFixture.h"

#include <cmath>

#include "luahost/StandInLuaRuntime.h"
#include "standin/Tier0Control.h"

namespace
{
// Timer functions append their tag to one Lua table, drain() reads and replaces it after a frame,
// and Run() joins those readings into a single string to compare with the expected one. The
// closures made by tag() look up the global log when they fire, not when they are made, so they
// write to the new table after a drain. fmt2() counts its arguments because a stopped timer
// returns no value at all, which string.format would reject; it then gives "none". The helpers
// live in the Lua state, so they have to be loaded again after each StartLua().
const char* const kTimerHelpers = R"lua(
log = {}
-- A function that logs its tag.
function tag(t) return function() log[#log + 1] = t end end
-- Takes what was logged since the last call.
function drain() local text = table.concat(log, ",") log = {} return text end
function fmt2(...) if select('#', ...) == 0 then return "none" end return string.format("%.2f", ...) end
)lua";

struct Step
{
    const char* action;  // run before the clock moves ("" for none)
    // The action sees the clock before this advance: Start of a 2 second timer followed by a step
    // of 1 leaves 1.00.
    float seconds;
};

struct Scenario
{
    const char* name;
    const char* setup;
    std::vector<Step> steps;
    // It is evaluated after the frame and after the log is drained, so it shows what the timers
    // left behind.
    const char* probe;  // shown after each step ("" for none)
    const char* expected;
};

// Scenarios that only need the log and a probe go through Run(); tests that look at the console or
// at references call StartWithHelpers() and Step() themselves.
class TimerTest : public MenuTest
{
protected:
    // It returns void because a failing ASSERT_TRUE leaves the function with a plain return.
    void StartWithHelpers()
    {
        Start();
        ASSERT_TRUE(host->RunLua(kTimerHelpers, "helpers"));
    }

    // Runs one frame after moving the clock by seconds.
    void Step(float seconds)
    {
        host->frameSeconds = seconds;
        host->Frame();
    }

    // StartLua() replaces the menu state, so fetch the runtime again after a restart instead of
    // keeping the pointer.
    StandInLuaRuntime* Runtime() { return static_cast<StandInLuaRuntime*>(host->MenuState()); }

    // Each step gives "logged" or "logged/probe"; steps are joined by " | ".
    std::string Run(const Scenario& scenario)
    {
        // A new state for each scenario keeps timers and globals of the previous one, such as 'e'
        // or 'a', from running into this one.
        host->StartLua();
        // Failures come back as text, since an ASSERT cannot be used in a function that returns a
        // string. The text differs from the expected one, and the caller adds the scenario's name.
        if (!host->RunLua(kTimerHelpers, "helpers") || !host->RunLua(scenario.setup, "setup"))
            return "<setup failed>";
        std::string out;
        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            // The keyword struct is required: inside this class the plain name Step means the
            // method.
            const struct Step& step = scenario.steps[i];
            // The steps done so far are kept in the result, which shows which action failed.
            if (*step.action && !host->RunLua(step.action, "action"))
                return out + "<action failed>";
            Step(step.seconds);
            // The separator is added even when nothing was logged, so a silent step stays visible:
            // "now | s | " ends with an empty third step.
            if (i)
                out += " | ";
            out += host->Eval("drain()");
            if (*scenario.probe)
                out += "/" + host->Eval(scenario.probe);
        }
        return out;
    }
};
}

TEST_F(TimerTest, NamedAndSimpleTimersRunOnTheEngineClock)
{
    Start();
    // The late timer shows that the next due time is counted from the last due time, not from the
    // clock: due at 1, it fires at 3, 3.25 and 3.5 while its due time moves to 2, 3 and 4.
    // Saturated reps start at 2147483647, so one run leaves 2147483646. UnPause alone does not
    // wake a stopped timer, but Pause followed by UnPause does. In the name order case 'c' sorts
    // after the running 'b' and is still reached, while 'a2' sorts before it and waits for the
    // next cycle.
    const Scenario scenarios[] = {
        {"reps 3 runs three times, then the timer is gone", "timer.Create('t', 1, 3, tag('t'))",
         {{"", 1}, {"", 1}, {"", 1}, {"", 1}}, "tostring(timer.Exists('t'))", "t/true | t/true | t/false | /false"},
        {"a late timer fires once per cycle and catches up", "timer.Create('t', 1, 0, tag('t'))",
         {{"", 0.5f}, {"", 2.5f}, {"", 0.25f}, {"", 0.25f}}, "", " | t | t | t"},
        {"reps 0 is endless", "timer.Create('e', 0, 0, tag('e'))", {{"", 0.1f}, {"", 0.1f}, {"", 0.1f}},
         "timer.RepsLeft('e')", "e/-1 | e/-1 | e/-1"},
        {"reps 0.5 truncates to endless", "timer.Create('e', 0, 0.5, tag('e'))", {{"", 0.1f}, {"", 0.1f}},
         "timer.RepsLeft('e')", "e/-1 | e/-1"},
        {"negative reps are endless", "timer.Create('e', 0, -3, tag('e'))", {{"", 0.1f}, {"", 0.1f}},
         "timer.RepsLeft('e')", "e/-3 | e/-3"},
        {"reps beyond int32 saturate", "timer.Create('big', 0, 1e10, tag('b'))", {{"", 0.1f}, {"", 0.1f}},
         "timer.RepsLeft('big')", "b/2147483646 | b/2147483645"},
        {"a negative delay is due on every cycle", "timer.Create('n', -5, 0, tag('n'))",
         {{"", 0.01f}, {"", 0.01f}, {"", 0.01f}}, "", "n | n | n"},
        {"a NaN delay counts as 0", "timer.Create('nan', 0/0, 0, tag('nan'))", {{"", 0.1f}, {"", 0.1f}},
         "tostring(timer.TimeLeft('nan') == timer.TimeLeft('nan'))", "nan/true | nan/true"},
        {"a simple timer runs once after its delay", "timer.Simple(1, tag('s')) timer.Simple(0, tag('now'))",
         {{"", 0.5f}, {"", 0.5f}, {"", 1}}, "", "now | s | "},
        {"Simple(0, f) from inside f runs f on the next cycle",
         "function f() log[#log + 1] = 'f' timer.Simple(0, f) end timer.Simple(0, f)",
         {{"", 0.1f}, {"", 0.1f}, {"", 0.1f}}, "", "f | f | f"},
        {"Simple(0, g) from inside f runs g in the same cycle",
         "g = tag('g') timer.Simple(0, function() log[#log + 1] = 'f' timer.Simple(0, g) end)",
         {{"", 0.1f}, {"", 0.1f}}, "", "f,g | "},
        {"Remove inside its own function", "timer.Create('r', 0, 0, function() log[#log + 1] = 'r' timer.Remove('r') end)",
         {{"", 0.1f}, {"", 0.1f}}, "tostring(timer.Exists('r'))", "r/false | /false"},
        {"Destroy is Remove", "timer.Create('d', 0, 0, tag('d'))", {{"", 0.1f}, {"timer.Destroy('d')", 0.1f}},
         "tostring(timer.Exists('d'))", "d/true | /false"},
        {"Create after Remove in the same frame revives the timer",
         "timer.Create('c', 1, 0, tag('old')) timer.Remove('c') timer.Create('c', 1, 2, tag('new'))",
         {{"", 1}, {"", 1}, {"", 1}}, "tostring(timer.Exists('c'))", "new/true | new/false | /false"},
        {"Stop then UnPause does nothing; Start resumes with a fresh delay",
         "timer.Create('s', 2, 0, tag('s'))",
         {{"", 1}, {"timer.Stop('s') timer.UnPause('s')", 5}, {"timer.Start('s')", 1}, {"", 1}},
         "fmt2(timer.TimeLeft('s'))", "/1.00 | /none | /1.00 | s/2.00"},
        {"paused: TimeLeft is the time left negated, and the clock does not run",
         "timer.Create('p', 10, 0, tag('p'))", {{"", 3}, {"timer.Pause('p')", 100}, {"timer.UnPause('p')", 6}, {"", 1}},
         "fmt2(timer.TimeLeft('p'))", "/7.00 | /-7.00 | /1.00 | p/10.00"},
        {"Toggle pauses and resumes", "timer.Create('g', 1, 0, tag('g'))",
         {{"timer.Toggle('g')", 5}, {"timer.Toggle('g')", 0.5f}, {"", 0.5f}}, "", " |  | g"},
        {"stopped: TimeLeft and RepsLeft give nothing", "timer.Create('x', 1, 4, tag('x')) timer.Stop('x')",
         {{"", 1}}, "select('#', timer.TimeLeft('x')) .. select('#', timer.RepsLeft('x')) .. tostring(timer.Exists('x'))",
         "/00true"},
        {"Adjust sets delay, reps and function", "timer.Create('a', 1, 0, tag('old'))",
         {{"", 1}, {"timer.Adjust('a', 2, 2, tag('new'))", 1}, {"", 1}, {"", 2}, {"", 2}},
         "tostring(timer.Exists('a'))", "old/true | /true | new/true | new/false | /false"},
        {"Adjust keeps reps and function when they are not given", "timer.Create('a', 1, 3, tag('a'))",
         {{"", 1}, {"timer.Adjust('a', 0.5, 'x', 'y')", 0.5f}, {"", 0.5f}}, "timer.RepsLeft('a') or 'none'", "a/2 | a/1 | a/none"},
        {"Adjust of a paused timer leaves it the new delay", "timer.Create('a', 10, 0, tag('a'))",
         {{"", 2}, {"timer.Pause('a') timer.Adjust('a', 3)", 100}, {"timer.UnPause('a')", 2.5f}, {"", 0.5f}},
         "fmt2(timer.TimeLeft('a'))", "/8.00 | /-3.00 | /0.50 | a/3.00"},
        {"Pause and UnPause of a stopped timer resume it with a full delay",
         "timer.Create('q', 4, 0, tag('q')) timer.Stop('q') timer.Pause('q')",
         {{"", 50}, {"timer.UnPause('q')", 3}, {"", 1}}, "fmt2(timer.TimeLeft('q'))", "/none | /1.00 | q/4.00"},
        {"names are ordered byte-wise and new later names run in the same walk",
         "timer.Create('b', 0, 1, function() log[#log + 1] = 'b' timer.Create('c', 0, 1, tag('c')) "
         "timer.Create('a2', 0, 1, tag('a2')) end) timer.Create('B', 0, 1, tag('B')) timer.Create('a', 0, 1, tag('a'))",
         {{"", 0.1f}, {"", 0.1f}}, "", "B,a,b,c | a2"},
    };
    for (const Scenario& scenario : scenarios)
        EXPECT_EQ(Run(scenario), scenario.expected) << scenario.name;
}

// A simple timer that adds the running function again waits for the next cycle, but a different
// function with delay 0 runs in the same one. These scenarios get around that rule with new
// closures, alternating functions and growing names, so only a limit per cycle ends the frame.
TEST_F(TimerTest, TimersThatKeepAddingDueTimersCannotHoldTheFrame)
{
    Start();
    // Each chain gets 1001 calls per cycle: the timer due at its start and 1000 added during it.
    // The first scenario calls step() once in the setup, hence 1 + 1001 = 1002 and then 2003. The
    // timer left over at the limit is kept and carries the chain on in the next frame. Each name
    // made by grow() extends the one before, so it sorts later and the walk would always find
    // another.
    const Scenario scenarios[] = {
        {"a chain of new closures each adding a delay-0 simple timer",
         "n = 0 function step() n = n + 1 timer.Simple(0, function() step() end) end step()",
         {{"", 0.1f}, {"", 0.1f}}, "n", "/1002 | /2003"},
        {"two functions that schedule each other",
         "n = 0 local ping, pong function ping() n = n + 1 timer.Simple(0, pong) end "
         "function pong() n = n + 1 timer.Simple(0, ping) end timer.Simple(0, ping)",
         {{"", 0.1f}, {"", 0.1f}}, "n", "/1001 | /2002"},
        {"named timers creating later names with delay 0",
         "n = 0 function grow(name) n = n + 1 timer.Create(name .. 'a', 0, 1, function() grow(name .. 'a') end) end "
         "timer.Create('a', 0, 1, function() grow('a') end)",
         {{"", 0.1f}, {"", 0.1f}}, "n", "/1001 | /2002"},
    };
    for (const Scenario& scenario : scenarios)
        EXPECT_EQ(Run(scenario), scenario.expected) << scenario.name;
}

// An error costs only the timer that raised it, even one with endless reps.
TEST_F(TimerTest, AFailingFunctionIsReportedAndTheOthersStillRun)
{
    StartWithHelpers();
    ASSERT_TRUE(host->RunLua("timer.Create('bad', 0, 0, function() error('named boom') end)\n"
                             "timer.Create('good', 0, 0, tag('good'))\n"
                             "timer.Simple(0, function() error('simple boom') end)\n"
                             "timer.Simple(0, tag('simple'))",
                             "failing"));
    // Output of the start is dropped so that the searches below see only what the frame printed.
    StandIn::ClearConsole();
    Step(0.1f);
    // Both failing timers come before the good one of their kind, 'bad' by name and the simple one
    // by creation, so this also shows that each pass goes on after an error.
    EXPECT_EQ(host->Eval("drain()"), "simple,good");
    const std::string console = ConsoleText();
    EXPECT_NE(console.find("named boom"), std::string::npos) << console;
    EXPECT_NE(console.find("simple boom"), std::string::npos) << console;
    EXPECT_NE(console.find("Timer Failed! [bad][[string \"failing\"]:1]\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Timer Failed! [Simple][[string \"failing\"]:3]\n"), std::string::npos) << console;
    // The failed named timer is gone; the good one keeps running.
    EXPECT_EQ(host->Eval("timer.Exists('bad')"), "false");
    // The simple timers are used up and 'bad' was removed, which leaves 'good' alone.
    Step(0.1f);
    EXPECT_EQ(host->Eval("drain()"), "good");
    EXPECT_EQ(host->Eval("timer.Exists('good')"), "true");
}

TEST_F(TimerTest, WrongArgumentsRaiseAndCreateNothing)
{
    StartWithHelpers();
    // Each row is a call and a part of the message it raises. A missing argument reads "no value"
    // and an explicit nil reads "nil". The Adjust row raises although no timer 'x' exists, so its
    // delay is checked in any case.
    const char* const cases[][2] = {
        {"timer.Create('x', 1, 1, 'not a function')", "function expected, got string"},
        {"timer.Create('x', 1, 1)", "function expected, got no value"},
        {"timer.Create('x', 'soon', 1, print)", "number expected, got string"},
        {"timer.Create('x', 1, nil, print)", "number expected, got nil"},
        {"timer.Create({}, 1, 1, print)", "string expected, got table"},
        {"timer.Simple(1)", "function expected, got no value"},
        {"timer.Simple(nil, print)", "number expected, got nil"},
        {"timer.Adjust('x', 'later')", "number expected, got string"},
        {"timer.Exists()", "string expected, got no value"},
    };
    for (const auto& c : cases)
    {
        // pcall returns false and then the message; select(2, ...) passes on just the message.
        std::string message = host->Eval(std::string("select(2, pcall(function() ") + c[0] + " end))");
        EXPECT_NE(message.find(c[1]), std::string::npos) << c[0] << ": " << message;
    }
    // The Create rows with a valid name all use 'x', so one that raised after storing its timer
    // would show here.
    EXPECT_EQ(host->Eval("timer.Exists('x')"), "false");
    // Functions of a name without a timer do nothing and give nothing.
    EXPECT_EQ(host->Eval("select('#', timer.TimeLeft('none')) + select('#', timer.RepsLeft('none')) + "
                         "select('#', timer.Pause('none')) + select('#', timer.Check())"),
              "0");
    // A number name is its text.
    ASSERT_TRUE(host->RunLua("timer.Create(5, 1, 1, print)"));
    EXPECT_EQ(host->Eval("timer.Exists('5')"), "true");
}

// Each timer holds one reference to its Lua function, and replacing the function must release the
// old one.
TEST_F(TimerTest, FunctionReferencesAreGivenBackAsTimersEnd)
{
    StartWithHelpers();
    StandInLuaRuntime* runtime = Runtime();
    // Measured after the start, so references held by the rest of the menu state do not count.
    const size_t base = runtime->LiveReferenceCount();
    ASSERT_TRUE(host->RunLua("timer.Create('a', 0, 2, tag('a')) timer.Create('b', 0, 0, tag('b')) "
                             "timer.Simple(0, tag('s')) timer.Create('b', 0, 1, tag('b2')) "
                             "timer.Adjust('a', 0, 2, tag('a2'))"));
    // Five functions were handed over but three are held: the second Create of 'b' and the Adjust
    // of 'a' each replaced one.
    EXPECT_EQ(runtime->LiveReferenceCount(), base + 3);
    Step(0.1f);
    EXPECT_EQ(host->Eval("drain()"), "s,a2,b2");
    // The simple timer and 'b' with its single rep are finished; 'a' has one of its two reps left.
    EXPECT_EQ(runtime->LiveReferenceCount(), base + 1);
    ASSERT_TRUE(host->RunLua("timer.Remove('a')"));
    Step(0.1f);
    EXPECT_EQ(host->Eval("drain()"), "");
    EXPECT_EQ(runtime->LiveReferenceCount(), base);
}

// Reference numbers belong to one state. An old timer that released its number after the restart
// could free a function of the new state.
TEST_F(TimerTest, ARestartDropsTheOldTimersAndLeavesTheNewLedgerAlone)
{
    StartWithHelpers();
    host->EnableScriptCallLog();
    host->StartLua();
    // One timer of each kind is left over: endless and due, simple and due, simple and due later,
    // and paused. They use calllog because its entries are kept outside the Lua state and would
    // still be seen after the restart.
    ASSERT_TRUE(host->RunLua("for i = 1, 5 do timer.Create('old' .. i, 0, 0, function() calllog('old') end) end "
                             "timer.Simple(0, function() calllog('old simple') end) "
                             "timer.Simple(5, function() calllog('old later') end) "
                             "timer.Create('old paused', 1, 1, function() calllog('old') end) timer.Pause('old paused')"));
    host->StartLua();
    StandInLuaRuntime* runtime = Runtime();
    const size_t base = runtime->LiveReferenceCount();
    // New references are handed out in the new state while the old timers
    // would still be around if they had been kept.
    ASSERT_TRUE(host->RunLua("held = {} timer.Create('new', 0, 2, function() calllog('new') end) "
                             "timer.Simple(0, function() calllog('new simple') end)"));
    EXPECT_EQ(runtime->LiveReferenceCount(), base + 2);
    ClearLog();
    // Four steps of 2 seconds pass the 5 second delay of 'old later', so it would have fired by
    // now.
    for (int i = 0; i < 4; ++i)
        Step(2);
    std::vector<std::string> ran;
    // The frame's own hook calls are in the same log and are left out.
    for (const std::string& entry : ScriptLog())
        if (entry.rfind("hook.", 0) != 0)
            ran.push_back(entry);
    // The last two of the four frames log nothing, as 'new' has used its two reps.
    EXPECT_EQ(ran, (std::vector<std::string>{"new simple", "new", "new"}));
    // The count must match exactly: a lower one would mean that something released a reference it
    // did not own.
    EXPECT_EQ(runtime->LiveReferenceCount(), base);
    EXPECT_EQ(host->Eval("timer.Exists('old1')"), "false");
}

TEST_F(TimerTest, TimersRunAfterTheStateCyclesAndBeforeTheThinkHook)
{
    Start();
    host->EnableScriptCallLog();
    host->StartLua();
    ASSERT_TRUE(host->RunLua("timer.Simple(0, function() calllog('simple') end) "
                             "timer.Create('named', 0, 1, function() calllog('named') end)"));
    ClearLog();
    Step(0.1f);
    std::vector<std::string> events;
    // Only the two timers and the Think hook are kept, as other entries of the frame say nothing
    // about this order.
    for (const std::string& entry : Log())
        if (entry == "lua.simple" || entry == "lua.named" || entry.rfind("lua.hook.Call(Think", 0) == 0)
            events.push_back(entry);
    EXPECT_EQ(events, (std::vector<std::string>{"lua.simple", "lua.named", "lua.hook.Call(Think)"}));
}

TEST_F(TimerTest, DumpTimersListsEveryTimer)
{
    Start();
    // 100 and the later 0.5 are exact in a float, so the times print without rounding noise. A
    // clock far from 0 also makes it visible where the dump subtracts it.
    host->globals.realtime = 100.0f;
    host->engine.console.ExecuteCommand("lua_dumptimers_menu");
    host->engine.console.Execute();
    // The start has printed too, so the text is cut at the dump's first heading. If the heading is
    // absent, substr throws and the test fails.
    EXPECT_EQ(ConsoleText().substr(ConsoleText().find("Simple Timers:")),
              "Simple Timers:\n    No simple timers!\nTimers:\n    No timers!\n");

    // Each line break sets a line number that the dump reports. The location is where the timer
    // was created, not where its function is defined, since print has no line in this chunk.
    ASSERT_TRUE(host->RunLua("timer.Simple(1.5, print)\n"
                             "timer.Create('short', 2, 3, print)\n"
                             "timer.Create('a name that is much longer than thirty-two', 0.25, 0, print) "
                             "timer.Pause('short')\n"
                             "timer.Create('mid', 5, 1, function() timer.Simple(0, print) timer.Simple(0, print) end)\n"
                             "function again() timer.Simple(2, again) end timer.Simple(0, again)",
                             "dump"));
    // The negative delay makes 'mid' due in the coming frame instead of after 5 seconds.
    ASSERT_TRUE(host->RunLua("timer.Adjust('mid', -1)"));
    // One pass: 'again' runs and queues itself for the next cycle; the named
    // timers run ('mid' adds two simple timers after the simple pass, and
    // is then gone).
    host->frameSeconds = 0.5f;
    host->Frame();
    StandIn::ClearConsole();
    host->engine.console.ExecuteCommand("lua_dumptimers_menu");
    host->engine.console.Execute();
    // The clock is at 100.5. The first timer is due at 101.5 and has 1.00 left; the long name was
    // due at 100.25, fired, and is due again at 100.5. For the paused 'short' the dump prints its
    // 2 seconds left minus the clock, -98.50, where TimeLeft would give -2. Short names are padded
    // to a column and long ones are not cut. 'again' is listed as queued because it added itself
    // while it was running.
    const std::string expected =
        "Simple Timers:\n"
        "    Simple Timer\tTime Left: 1.00\t[string \"dump\"]:1\n"
        "    Simple Timer\tTime Left: 0.00\t[string \"dump\"]:4\n"
        "    Simple Timer\tTime Left: 0.00\t[string \"dump\"]:4\n"
        "    Queued Timer\tTime Left: 2.00\t[string \"dump\"]:5\n"
        "Timers:\n"
        "    Timer 'a name that is much longer than thirty-two' Time Left: 0.00, Reps Left: -1, Paused: 0\t[string \"dump\"]:3\n"
        "    Timer 'short'                            Time Left: -98.50, Reps Left: 3, Paused: 1\t[string \"dump\"]:2\n";
    EXPECT_EQ(ConsoleText(), expected);
    // The location is in its own colour.
    bool grey = false;
    // The location is printed as a piece of its own, so it can be matched by its whole text
    // together with its colour.
    for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
        grey = grey || (line.text == "\t[string \"dump\"]:2\n" && line.colour == Color(200, 200, 200, 255));
    EXPECT_TRUE(grey);
}
