// Controls of the stand-in engine runtime (libtier0.so) for the host program
// and the tests: console capture, the clock, the fatal-error hook and the
// shared call log that every stand-in writes to. Module code never uses this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Color.h"
#include "tier0/platform.h"

namespace StandIn
{
enum class SpewKind
{
    Msg,        // Msg, ConMsg
    Warning,
    DevMsg,
    DevWarning,
    Colour,     // ConColorMsg
    Error,
};

struct SpewLine
{
    SpewKind kind;
    std::string text;
    Color colour;
};

// Receives every console write before it is echoed; runs on the writing thread.
typedef void (*SpewHook)(const SpewLine& line, void* context);

// Console writes go to stdout (Error also to stderr) unless echo is off.
TIER0_API void SetConsoleEcho(bool echo);
// Developer output is echoed only in developer mode (it is always recorded).
TIER0_API void SetDeveloperMode(bool developer);
// Recording of console writes (off until first enabled).
TIER0_API void SetConsoleRecording(bool record);
TIER0_API std::vector<SpewLine> ConsoleLines();
// All recorded text joined in order.
TIER0_API std::string ConsoleText();
TIER0_API void ClearConsole();
TIER0_API void SetSpewHook(SpewHook hook, void* context);

// Called with the text of Error before the process ends. A hook may throw to
// keep the process alive in a test that is not a death test.
typedef void (*ErrorHook)(const char* text);
TIER0_API void SetErrorHook(ErrorHook hook);
// Exit status of Error (default 1).
TIER0_API void SetErrorExitStatus(int status);

// Clock: Plat_FloatTime answers the override while one is set.
TIER0_API void SetClockOverride(double seconds);
TIER0_API void ClearClockOverride();
// Tick counter: Plat_CycleCount answers the override while one is set.
TIER0_API void SetCycleCountOverride(uint64_t ticks);
TIER0_API void ClearCycleCountOverride();

// Host names: Plat_ResolveHostName answers from this table (names compare
// ignoring case; empty at start), or through the system's resolver once that
// is switched on (foyer-host). Every lookup is logged as
// "tier0.ResolveHostName(<name>)".
TIER0_API void SetHostNameTable(const std::vector<std::pair<std::string, uint32_t>>& entries);
TIER0_API void UseSystemHostNameResolver(bool system);

// The stand-in engine's interfaces for the other stand-in libraries (GameUI.so
// shows the main menu under the engine's game-UI root with them); unlike the
// factory handed to the module it records nothing. Null while no engine exists.
typedef void* (*EngineFactoryFn)(const char* name, int* returnCode);
TIER0_API void SetEngineFactory(EngineFactoryFn factory);
TIER0_API EngineFactoryFn EngineFactory();

// Ordered log of calls that stand-ins were asked, shared by every library
// that links the runtime (the engine, GameUI.so, Steam). Thread safe.
TIER0_API void LogCall(const std::string& entry);
// Logging is on by default; off, LogCall records nothing.
TIER0_API void SetCallLogging(bool enabled);
TIER0_API void LogCallf(const char* format, ...) __attribute__((format(printf, 1, 2)));
TIER0_API std::vector<std::string> CallLog();
TIER0_API void ClearCallLog();
// Entries that start with the prefix, in order.
TIER0_API std::vector<std::string> CallLogWithPrefix(const std::string& prefix);
// Index of the first entry equal to the text at or after start, or -1.
TIER0_API long FindCall(const std::string& entry, size_t start = 0);
}
