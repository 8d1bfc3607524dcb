// The script library timer and the per-frame run of its timers.
#include "lua/Timer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <string>

#include "Color.h"
#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaNumber.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "services/EngineGlobals.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"

namespace
{
// A named timer.
struct LuaTimer
{
    // Printed by DumpTimers and in the "Timer Failed!" message.
    std::string location;    // where it was created
    float nextTime = 0.0f;   // when it fires next; while paused, the time that was left
    // Registry reference that keeps the script function alive; -1 means none is held, and
    // ReleaseReference skips it.
    int functionRef = -1;
    std::string name;
    float delay = 0.0f;
    int32_t repsLeft = 0;    // 0 finished, negative endless
    bool paused = false;
    // Only a mark: RunNamedTimers erases the record later, and TimerCreate clears the mark if the
    // name is used again first.
    bool removed = false;
    bool stopped = false;
};

// A one-shot timer. It has no name, so scripts cannot look it up again, and its record is erased
// once its function has run.
struct SimpleTimer
{
    std::string location;
    float fireTime = 0.0f;
    int functionRef = -1;
};

// Kept in name order, which is also the order of running. Map nodes do not move on insertion, so a
// record stays in place while its function creates other timers.
std::map<std::string, LuaTimer> g_TimerMap;
std::list<SimpleTimer> g_SimpleTimers;
// Timers held back for the next pass; RunSimpleTimers moves them into g_SimpleTimers before it
// starts.
std::list<SimpleTimer> g_QueuedSimpleTimers;
// The function of the simple timer being run.
CLuaObject g_TimerRunningFunction;
// Tells RunTimerFunction to remember the running function, and TimerSimple to compare against it.
// Named timers run with this false.
bool g_bRunningSimpleTimers = false;
// Set while Cycle runs: a cycle reached again from inside a timer does nothing.
bool g_bInTimerCycle = false;

const Color g_TimerDumpColour(200, 200, 200, 255);

float Clock()
{
    // Without engine globals the time stands at 0, so a timer with a positive delay does not come
    // due.
    return g_pEngineGlobals ? g_pEngineGlobals->realtime : 0.0f;
}

std::string CodeLocation(ILuaRuntime* lua)
{
    const char* location = lua->CurrentCodeLocation();
    return location ? location : "Unknown Location";
}

// The named timer of the name at position 1 (a string, checked), or null.
LuaTimer* TimerArg(ILuaRuntime* lua)
{
    size_t length = 0;
    const char* name = lua->CheckString(1, &length);
    // Built with the length, so names that differ only after an embedded zero byte stay distinct.
    auto found = g_TimerMap.find(std::string(name, length));
    return found == g_TimerMap.end() ? nullptr : &found->second;
}

// Script repetition counts: truncated toward zero and saturated, 0 meaning endless.
int32_t RepetitionCount(double reps)
{
    int32_t count = LuaNumberToInt(reps);
    // A count of 0.5 truncates to 0 and so becomes -1, endless, while 2.9 gives two runs.
    return count == 0 ? -1 : count;
}

// Releases into the current menu state, so callers in the run loops first confirm with SameState
// that the reference belongs to it.
void ReleaseReference(int reference)
{
    if (reference != -1 && g_pMenuLua)
        g_pMenuLua->RegistryUnref(reference);
}

// Runs a timer's function with no arguments and no results, errors shown;
// false (after "Timer Failed!") when it raised.
bool RunTimerFunction(ILuaRuntime* lua, int reference, const char* name, const char* location)
{
    lua->PushRegistryRef(reference);
    if (g_bRunningSimpleTimers)
        g_TimerRunningFunction.SetFromStack(-1);
    bool ok = lua->ProtectedCall(0, 0, true);
    // The flag is read again because the function may have led to ShutdownTimers, which clears it
    // and releases this object itself.
    if (g_bRunningSimpleTimers)
        g_TimerRunningFunction.Release();
    // Prints only while lua is still the menu state; after a change the runtime must not be used.
    if (!ok && g_pMenuLua == lua)
        lua->PrintFormatted("Timer Failed! [%s][%s]\n", name, location);
    return ok;
}

// The state the cycle began in is still the menu state (a timer's function
// cannot have closed it).
bool SameState(ILuaRuntime* lua, uint32_t generation)
{
    return g_pMenuLua == lua && g_LuaGeneration == generation;
}

// Returns false when the menu state went away during the pass.
bool RunSimpleTimers(ILuaRuntime* lua, uint32_t generation)
{
    // Splicing before the count is taken makes the queued timers part of the original ones, so
    // they do not use up the allowance for added runs.
    g_SimpleTimers.splice(g_SimpleTimers.end(), g_QueuedSimpleTimers);
    if (g_SimpleTimers.empty())
        return true;

    g_bRunningSimpleTimers = true;
    const float clock = Clock();
    size_t original = g_SimpleTimers.size();
    size_t visited = 0;
    size_t addedRuns = 0;
    for (auto it = g_SimpleTimers.begin(); it != g_SimpleTimers.end();)
    {
        // With two timers at the start, visits 0 and 1 are original and visit 2 is the first added
        // one. This works because new records are appended at the end.
        bool added = visited++ >= original;
        // A timer due exactly now runs, so one added with delay 0 during the pass can still run in
        // it.
        if (it->fireTime > clock)
        {
            ++it;
            continue;
        }
        // Only due added timers count. The one after the allowance ends the pass and stays in the
        // list, where the next pass counts it as original.
        if (added && addedRuns++ >= Timer::kMaxAddedRunsPerPass)
            break;
        // The record stays in the list while its function runs (records
        // appended meanwhile go after it); the location is copied because a
        // failed run prints it.
        const std::string location = it->location;
        const int reference = it->functionRef;
        RunTimerFunction(lua, reference, "Simple", location.c_str());
        // Leave without touching the iterator: ShutdownTimers may have emptied the list it points
        // into.
        if (!SameState(lua, generation))
            return false;
        ReleaseReference(reference);
        it = g_SimpleTimers.erase(it);
    }
    g_bRunningSimpleTimers = false;
    return true;
}

void RunNamedTimers(ILuaRuntime* lua, uint32_t generation)
{
    const float clock = Clock();
    // With 3 timers at the start this allows 1003 runs. Timers created during the pass are met in
    // it only if their names sort after the running one.
    const size_t maxRuns = g_TimerMap.size() + Timer::kMaxAddedRunsPerPass;
    size_t runs = 0;
    for (auto it = g_TimerMap.begin(); it != g_TimerMap.end();)
    {
        LuaTimer& timer = it->second;
        // Tested before paused and stopped, so a removed timer is erased even when it is paused.
        if (timer.repsLeft == 0 || timer.removed)
        {
            ReleaseReference(timer.functionRef);
            it = g_TimerMap.erase(it);
            continue;
        }
        if (timer.paused || timer.stopped || timer.nextTime > clock)
        {
            ++it;
            continue;
        }
        if (runs++ >= maxRuns)
            break;
        // Advances from the planned time, not from the clock, so lateness does not add up: due at
        // 10.0 with delay 0.5 and run at 10.3, it is next due at 10.5. A timer several periods
        // behind catches up by one run per cycle. This and the count change before the call, so
        // that values set by Create or Adjust inside the function are not overwritten.
        timer.nextTime += timer.delay;
        if (timer.repsLeft > 0)
            --timer.repsLeft;
        // Copied: the function may re-create or adjust this timer.
        const std::string name = timer.name;
        const std::string location = timer.location;
        bool ok = RunTimerFunction(lua, timer.functionRef, name.c_str(), location.c_str());
        // Checked before the record is used again, since the reference to it dangles once the map
        // has been cleared.
        if (!SameState(lua, generation))
            return;
        // Map nodes are erased only here, so the record is still the one the
        // iterator holds.
        if (!ok)
            timer.removed = true;
        // Read afresh after the call: a timer on its last repetition that re-created itself has a
        // new count and stays. The reference released is likewise the current one, as Create and
        // Adjust have already released the one they replaced.
        if (timer.repsLeft == 0 || timer.removed)
        {
            ReleaseReference(timer.functionRef);
            it = g_TimerMap.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// ---- script functions --------------------------------------------------------------

int TimerExists(ILuaRuntime* lua)
{
    LuaTimer* timer = TimerArg(lua);
    // True even during a timer's last run, because the record is erased only after the function
    // returns.
    lua->PushBoolean(timer && !timer->removed);
    return 1;
}

int TimerCreate(ILuaRuntime* lua)
{
    size_t length = 0;
    const char* nameText = lua->CheckString(1, &length);
    std::string name(nameText, length);
    float delay = LuaNumberToFloat(lua->CheckNumber(2));
    double reps = lua->CheckNumber(3);
    if (lua->TypeAt(4) != LuaType_Function)
        lua->TypeError("function", 4);
    std::string location = CodeLocation(lua);

    // The reference is taken after the argument checks, so an argument error leaves no registry
    // entry behind.
    lua->PushValue(4);
    int reference = lua->RegistryRef();

    // Finds the existing record or makes one whose functionRef is -1. Reusing the node lets a
    // timer re-create itself from its own function without upsetting RunNamedTimers.
    LuaTimer& timer = g_TimerMap[name];
    ReleaseReference(timer.functionRef);
    // Moved only now, because the lookup above still needed the name.
    timer.name = std::move(name);
    timer.repsLeft = RepetitionCount(reps);
    timer.delay = delay;
    timer.nextTime = Clock() + delay;
    timer.paused = false;
    timer.removed = false;
    timer.stopped = false;
    timer.location = std::move(location);
    timer.functionRef = reference;
    return 0;
}

// Begins a full delay again from now, also for a timer that is already running; the repetitions
// left are not reset.
int TimerStart(ILuaRuntime* lua)
{
    if (LuaTimer* timer = TimerArg(lua))
    {
        timer->stopped = false;
        timer->paused = false;
        timer->nextTime = Clock() + timer->delay;
    }
    return 0;
}

int TimerAdjust(ILuaRuntime* lua)
{
    // Checked before the name is looked up, so a bad delay raises even when no such timer exists.
    float delay = LuaNumberToFloat(lua->CheckNumber(2));
    LuaTimer* timer = TimerArg(lua);
    if (!timer)
        return 0;
    timer->delay = delay;
    // Repetitions and function are optional; an argument of another type leaves the old one in
    // place.
    if (lua->TypeAt(3) == LuaType_Number)
        timer->repsLeft = RepetitionCount(lua->ToNumber(3));
    if (lua->TypeAt(4) == LuaType_Function)
    {
        lua->PushValue(4);
        int reference = lua->RegistryRef();
        ReleaseReference(timer->functionRef);
        timer->functionRef = reference;
    }
    // A paused timer holds the time that is left: it is left a full delay.
    timer->nextTime = timer->paused ? delay : Clock() + delay;
    return 0;
}

void PauseTimer(LuaTimer* timer)
{
    // A second pause would subtract the clock from what is already a duration.
    if (timer->paused)
        return;
    // From here nextTime is a duration: due at 12.0 and paused at 10.0 it holds 2.0, and unpausing
    // at 50.0 makes it due at 52.0.
    timer->paused = true;
    // A stopped timer has no time running: it resumes with a full delay.
    timer->nextTime = timer->stopped ? timer->delay : timer->nextTime - Clock();
}

void UnPauseTimer(LuaTimer* timer)
{
    if (!timer->paused)
        return;
    // Cleared too, as a timer that was stopped and then paused would otherwise stay idle after
    // unpausing.
    timer->stopped = false;
    timer->paused = false;
    timer->nextTime = timer->nextTime + Clock();
}

int TimerPause(ILuaRuntime* lua)
{
    if (LuaTimer* timer = TimerArg(lua))
        PauseTimer(timer);
    return 0;
}

int TimerUnPause(ILuaRuntime* lua)
{
    if (LuaTimer* timer = TimerArg(lua))
        UnPauseTimer(timer);
    return 0;
}

// A timer stopped while unpaused needs two toggles to run: the first pauses it with a full delay,
// the second starts it.
int TimerToggle(ILuaRuntime* lua)
{
    if (LuaTimer* timer = TimerArg(lua))
    {
        if (timer->paused)
            UnPauseTimer(timer);
        else
            PauseTimer(timer);
    }
    return 0;
}

int TimerStop(ILuaRuntime* lua)
{
    if (LuaTimer* timer = TimerArg(lua))
    {
        // The record, its delay and its repetitions stay, so TimerStart can run it again.
        timer->stopped = true;
        timer->nextTime = 0.0f;
    }
    return 0;
}

int TimerCheck(ILuaRuntime*)
{
    return 0;
}

int TimerRemove(ILuaRuntime* lua)
{
    // Marked, not erased, because a timer may remove itself or another while RunNamedTimers holds
    // an iterator into the map.
    if (LuaTimer* timer = TimerArg(lua))
        timer->removed = true;
    return 0;
}

int TimerTimeLeft(ILuaRuntime* lua)
{
    LuaTimer* timer = TimerArg(lua);
    // Returns no value at all in these cases, which include a timer's last run, where the count is
    // already 0.
    if (!timer || timer->removed || timer->repsLeft == 0 || timer->stopped)
        return 0;
    // With 2.5 seconds left a running timer gives 2.5 and a paused one -2.5.
    lua->PushNumber(timer->paused ? -timer->nextTime : timer->nextTime - Clock());
    return 1;
}

int TimerRepsLeft(ILuaRuntime* lua)
{
    LuaTimer* timer = TimerArg(lua);
    if (!timer || timer->removed || timer->stopped)
        return 0;
    // A timer created with 3 repetitions reads 2, 1 and 0 from inside its runs; an endless one
    // reads negative.
    lua->PushNumber(timer->repsLeft);
    return 1;
}

int TimerSimple(ILuaRuntime* lua)
{
    float delay = LuaNumberToFloat(lua->CheckNumber(1));
    if (lua->TypeAt(2) != LuaType_Function)
        lua->TypeError("function", 2);

    SimpleTimer record;
    record.location = CodeLocation(lua);
    record.fireTime = Clock() + delay;

    // A simple timer that schedules its own function again waits for the
    // next cycle.
    bool again = false;
    if (g_bRunningSimpleTimers && !g_TimerRunningFunction.IsNil())
    {
        // Pushed on top for the comparison with argument 2, then popped so the stack is as before.
        g_TimerRunningFunction.Push();
        again = lua->CompareValues(2, -1);
        lua->Pop();
    }

    lua->PushValue(2);
    record.functionRef = lua->RegistryRef();
    (again ? g_QueuedSimpleTimers : g_SimpleTimers).push_back(std::move(record));
    return 0;
}

void DumpTimersCommand(const CCommand&)
{
    DumpTimers();
}
}

LUA_LIBRARY(timer);
LUA_FUNCTION(timer, Exists, TimerExists);
LUA_FUNCTION(timer, Create, TimerCreate);
LUA_FUNCTION(timer, Start, TimerStart);
LUA_FUNCTION(timer, Adjust, TimerAdjust);
LUA_FUNCTION(timer, Pause, TimerPause);
LUA_FUNCTION(timer, UnPause, TimerUnPause);
LUA_FUNCTION(timer, Toggle, TimerToggle);
LUA_FUNCTION(timer, Stop, TimerStop);
LUA_FUNCTION(timer, Check, TimerCheck);
LUA_FUNCTION(timer, Remove, TimerRemove);
LUA_FUNCTION_ALIAS(timer, Destroy, Remove);
LUA_FUNCTION(timer, TimeLeft, TimerTimeLeft);
LUA_FUNCTION(timer, RepsLeft, TimerRepsLeft);
LUA_FUNCTION(timer, Simple, TimerSimple);

static ConCommand lua_dumptimers_menu("lua_dumptimers_menu", DumpTimersCommand,
                                      "Dumps all the currently active Lua timers in the menu", 0);

void Timer::Cycle()
{
    PROFILE_BUDGET_SCOPE("Timer::Cycle", "KVOD");
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || g_bInTimerCycle)
        return;
    g_bInTimerCycle = true;
    // Taken before any timer runs. The pointer alone could match a new state created at the same
    // address.
    const uint32_t generation = g_LuaGeneration;
    if (RunSimpleTimers(lua, generation))
        RunNamedTimers(lua, generation);
    g_bInTimerCycle = false;
}

// Drops the references without releasing them, as their registry goes with the state.
// g_bInTimerCycle is left alone: if a timer's function led here, Cycle is still on the call stack
// and clears it on its way out.
void ShutdownTimers()
{
    g_TimerRunningFunction.Release();
    g_bRunningSimpleTimers = false;
    g_SimpleTimers.clear();
    g_QueuedSimpleTimers.clear();
    g_TimerMap.clear();
}

void DumpTimers()
{
    const float clock = Clock();
    ConColorMsg(g_MenuMsgColour, "Simple Timers:\n");
    for (const SimpleTimer& timer : g_SimpleTimers)
    {
        Msg("    Simple Timer\tTime Left: %.2f", static_cast<double>(timer.fireTime - clock));
        ConColorMsg(g_TimerDumpColour, "\t%s\n", timer.location.c_str());
    }
    for (const SimpleTimer& timer : g_QueuedSimpleTimers)
    {
        Msg("    Queued Timer\tTime Left: %.2f", static_cast<double>(timer.fireTime - clock));
        ConColorMsg(g_TimerDumpColour, "\t%s\n", timer.location.c_str());
    }
    if (g_SimpleTimers.empty() && g_QueuedSimpleTimers.empty())
        Msg("    No simple timers!\n");

    ConColorMsg(g_MenuMsgColour, "Timers:\n");
    if (g_TimerMap.empty())
    {
        Msg("    No timers!\n");
        return;
    }
    size_t width = 0;
    for (const auto& entry : g_TimerMap)
        width = std::max(width, entry.second.name.size());
    // Capped so that one very long name does not push every row far to the right.
    width = std::min<size_t>(width, 32);
    for (const auto& entry : g_TimerMap)
    {
        const LuaTimer& timer = entry.second;
        // The gap that lines up the next column: with width 10, a name of 4 characters gets 7
        // spaces. A name longer than the cap still gets one.
        size_t padding = (width > timer.name.size() ? width - timer.name.size() : 0) + 1;
        Msg("    Timer '%s'%*sTime Left: %.2f, Reps Left: %i, Paused: %i", timer.name.c_str(), static_cast<int>(padding), "",
            static_cast<double>(timer.nextTime - clock), timer.repsLeft, timer.paused ? 1 : 0);
        ConColorMsg(g_TimerDumpColour, "\t%s\n", timer.location.c_str());
    }
}
