// Basic platform services of the engine runtime (libtier0.so): clocks, thread
// ids, console input and the export markers every library uses.
#pragma once

#include <cstdint>

#define DLL_EXPORT extern "C" __attribute__((visibility("default")))
#define DLL_CLASS_EXPORT __attribute__((visibility("default")))
#define DLL_GLOBAL_EXPORT __attribute__((visibility("default")))
#define TIER0_API __attribute__((visibility("default")))

// Seconds since the runtime started (monotonic).
TIER0_API double Plat_FloatTime();
// Milliseconds since the runtime started.
TIER0_API uint64_t Plat_MSTime();
// A high-resolution tick counter; one tick lasts
// g_ClockSpeedMillisecondsMultiplier milliseconds. Starts near 0 at load.
TIER0_API uint64_t Plat_CycleCount();
TIER0_API extern double g_ClockSpeedMillisecondsMultiplier;
// The next character typed on the process console, or 0. Always 0 here.
TIER0_API int Plat_GetConsoleCharNonBlocking();

// Id of the calling thread (stable for the thread's lifetime).
TIER0_API uint64_t ThreadGetCurrentId();
// True on the thread that first loaded the runtime.
TIER0_API bool ThreadInMainThread();
TIER0_API void ThreadSleep(unsigned milliseconds);

// The IPv4 address (host byte order) of a host name, through the engine's
// name service (blocking); false when the name has none.
TIER0_API bool Plat_ResolveHostName(const char* name, uint32_t* ipHostOrder);
