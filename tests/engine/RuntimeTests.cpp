// The stand-in engine runtime: command line, console output, fatal errors,
// clock, allocator and random numbers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "standin/Tier0Control.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier0/memalloc.h"
#include "tier0/platform.h"
#include "tier0/random.h"
#include "tier0/vprof.h"

namespace
{
// Drives the tier0 entry points as engine code would, and uses the StandIn controls to prepare and
// read back what those calls leave behind. The command line, console record, error hook, clock and
// call log are shared by the whole process, so state set in one test can be seen by the next.
// Tests therefore clear a record before filling it, and switch echo, recording, the error hook,
// the clock override or call logging back before they end.
TEST(CommandLine, FindsParametersWithoutRegardToCase)
{
    // The quotes join two words into one entry. Counting from the program name at 0, -game is 2,
    // my game is 3, -n is 7 and 5 is 8, which makes nine.
    CommandLine()->CreateCmdLine("korvane -withjit -game \"my game\" +map gm_flat -noworkshop -n 5");
    EXPECT_EQ(CommandLine()->ParmCount(), 9);
    EXPECT_EQ(CommandLine()->FindParm("-withjit"), 1);
    EXPECT_EQ(CommandLine()->FindParm("-WITHJIT"), 1);
    // Zero means not found, which is unambiguous because index 0 holds the program name.
    EXPECT_EQ(CommandLine()->FindParm("-noaddons"), 0);
    EXPECT_EQ(CommandLine()->FindParm("korvane"), 0);  // the program name is not a parameter
    EXPECT_STREQ(CommandLine()->ParmValue("-game", ""), "my game");
    EXPECT_STREQ(CommandLine()->ParmValue("+map", ""), "gm_flat");
    EXPECT_EQ(CommandLine()->ParmValue("-n", 0), 5);
    EXPECT_STREQ(CommandLine()->ParmValue("-withjit", "none"), "none");  // followed by a parameter
    // The non-null start value shows that CheckParm clears the pointer itself: -noworkshop is
    // followed by -n, so it is found but has no value.
    const char* value = "x";
    EXPECT_NE(CommandLine()->CheckParm("-noworkshop", &value), nullptr);
    EXPECT_EQ(value, nullptr);

    // Removing a parameter takes its value along, otherwise my game would stay behind as a loose
    // entry.
    CommandLine()->RemoveParm("-game");
    EXPECT_EQ(CommandLine()->FindParm("-game"), 0);
    EXPECT_EQ(CommandLine()->FindParm("my game"), 0);
    CommandLine()->AppendParm("-noaddons", nullptr);
    EXPECT_NE(CommandLine()->FindParm("-noaddons"), 0);

    // A second CreateCmdLine replaces the first line entirely, and the argv form joins its entries
    // with single spaces.
    const char* argv[] = {"host", "-withjit"};
    CommandLine()->CreateCmdLine(2, argv);
    EXPECT_EQ(CommandLine()->FindParm("-withjit"), 1);
    EXPECT_STREQ(CommandLine()->GetCmdLine(), "host -withjit");
}

TEST(Console, OutputIsRecordedWithItsKindAndColour)
{
    StandIn::SetConsoleEcho(false);
    StandIn::SetConsoleRecording(true);
    StandIn::ClearConsole();
    Msg("plain %d\n", 1);
    ConMsg("con\n");
    Warning("warn %s\n", "x");
    DevMsg("dev\n");
    ConColorMsg(Color(120, 220, 100, 255), "%s", "green");
    // One entry is kept per call, not per line of text, so green counts as the fifth although it
    // has no newline.
    auto lines = StandIn::ConsoleLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].kind, StandIn::SpewKind::Msg);
    EXPECT_EQ(lines[0].text, "plain 1\n");
    EXPECT_EQ(lines[2].kind, StandIn::SpewKind::Warning);
    EXPECT_EQ(lines[3].kind, StandIn::SpewKind::DevMsg);
    EXPECT_EQ(lines[4].kind, StandIn::SpewKind::Colour);
    EXPECT_EQ(lines[4].colour, Color(120, 220, 100, 255));
    EXPECT_EQ(StandIn::ConsoleText(), "plain 1\ncon\nwarn x\ndev\ngreen");

    std::string long_text(2000, 'y');
    StandIn::ClearConsole();
    Msg("%s", long_text.c_str());
    EXPECT_EQ(StandIn::ConsoleText(), long_text);  // no truncation
    StandIn::SetConsoleRecording(false);
    StandIn::SetConsoleEcho(true);
}

TEST(ErrorDeathTest, PrintsTheTextAndEndsTheProcess)
{
    // EXPECT_EXIT runs the statement in a child process, so neither the exit nor the status set in
    // the second case reaches the other tests. Without a set status the code is 1.
    EXPECT_EXIT(Error("Foyer: Couldn't load %s", "engine"), ::testing::ExitedWithCode(1),
                "^Foyer: Couldn't load engine\n$");
    EXPECT_EXIT(
        {
            StandIn::SetErrorExitStatus(3);
            Error("Couldn't load custom GameUI");
        },
        ::testing::ExitedWithCode(3), "Couldn't load custom GameUI");
}

[[noreturn]] void ThrowingHook(const char* text)
{
    // Throwing is what gets control out of Error without ending the process. The exception keeps
    // its own copy of the text, so it stays readable after the unwinding.
    throw std::runtime_error(text);
}

TEST(ErrorHook, CanKeepATestAlive)
{
    StandIn::SetErrorHook(ThrowingHook);
    try
    {
        // The hook receives the formatted text, so the format and 7 arrive as one string, fatal 7.
        Error("fatal %d", 7);
        FAIL() << "Error returned";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "fatal 7");
    }
    StandIn::SetErrorHook(nullptr);
}

TEST(Clock, CanBeHeldByTheHost)
{
    double before = Plat_FloatTime();
    EXPECT_GE(before, 0.0);
    StandIn::SetClockOverride(10.25);
    EXPECT_DOUBLE_EQ(Plat_FloatTime(), 10.25);
    StandIn::SetClockOverride(9.0);  // backwards is allowed
    EXPECT_DOUBLE_EQ(Plat_FloatTime(), 9.0);
    StandIn::ClearClockOverride();
    EXPECT_GE(Plat_FloatTime(), before);

    uint64_t a = Plat_CycleCount();
    ThreadSleep(2);
    // The multiplier turns a cycle difference into milliseconds. The lower bound leaves slack
    // below the 2 ms sleep, and the upper one catches a multiplier of the wrong scale.
    double elapsedMs = double(Plat_CycleCount() - a) * g_ClockSpeedMillisecondsMultiplier;
    EXPECT_GE(elapsedMs, 1.5);
    EXPECT_LT(elapsedMs, 1000.0);
    EXPECT_EQ(Plat_GetConsoleCharNonBlocking(), 0);
}

TEST(Runtime, AllocatorRandomThreadsAndProfilerScopes)
{
    void* p = g_pMemAlloc->Alloc(10);
    ASSERT_NE(p, nullptr);
    // The allocator may round a block up, so the size is only bounded from below.
    EXPECT_GE(g_pMemAlloc->GetSize(p), 10u);
    p = g_pMemAlloc->Realloc(p, 100);
    ASSERT_NE(p, nullptr);
    g_pMemAlloc->Free(p);

    RandomSeed(1);
    float first = RandomFloat(2.0f, 3.0f);
    RandomSeed(1);
    // Exact float comparison is right here, because the same seed must repeat the same sequence
    // bit for bit.
    EXPECT_EQ(RandomFloat(2.0f, 3.0f), first);
    for (int i = 0; i < 1000; ++i)
    {
        float f = RandomFloat(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        // Both ends belong to the range, so 3, 4 and 5 are all valid results.
        int n = RandomInt(3, 5);
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 5);
    }

    EXPECT_TRUE(ThreadInMainThread());
    uint64_t mainId = ThreadGetCurrentId();
    // Both variables start with the values that would fail the checks, so the thread has to
    // overwrite them. The join makes its writes visible here.
    bool otherIsMain = true;
    uint64_t otherId = mainId;
    std::thread([&] {
        otherIsMain = ThreadInMainThread();
        otherId = ThreadGetCurrentId();
    }).join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_NE(otherId, mainId);

    PROFILE_BUDGET_SCOPE("surface.DrawRect", "KVOD");
    PROFILE_BUDGET_SCOPE("render.Clear", "KVOD");  // two scopes in one block
}

TEST(CallLog, KeepsOrderedEntriesAndCanBeSwitchedOff)
{
    StandIn::ClearCallLog();
    StandIn::LogCall("a.First()");
    StandIn::LogCallf("b.Second(%d)", 2);
    StandIn::LogCall("a.Third()");
    EXPECT_EQ(StandIn::CallLog(), (std::vector<std::string>{"a.First()", "b.Second(2)", "a.Third()"}));
    EXPECT_EQ(StandIn::CallLogWithPrefix("a."), (std::vector<std::string>{"a.First()", "a.Third()"}));
    // Positions count from 0, so the third entry is 2. The next search starts at 1, skips the only
    // match at 0 and gives -1.
    EXPECT_EQ(StandIn::FindCall("a.Third()"), 2);
    EXPECT_EQ(StandIn::FindCall("a.First()", 1), -1);
    StandIn::SetCallLogging(false);
    StandIn::LogCall("c.Ignored()");
    StandIn::SetCallLogging(true);
    EXPECT_EQ(StandIn::CallLog().size(), 3u);
}
} // namespace
