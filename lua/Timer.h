// The menu's timers: one-shot simple timers and named repeating timers, run
// by the frame loop on the engine's real time and cleared when the menu state
// goes (their function references belong to that state).
#pragma once

#include <cstddef>

namespace Timer
{
// Runs the due simple timers, then the due named timers.
void Cycle();

// Runs that a pass may give to timers added during it, beyond those it began
// with; the rest wait for the next cycle, so timers that keep adding due
// timers cannot hold the frame.
constexpr size_t kMaxAddedRunsPerPass = 1000;
}

// Forgets every timer (their function references belong to a closed state).
void ShutdownTimers();

// Prints every simple and named timer to the console.
void DumpTimers();
