// The menu's timers: run by the frame loop, cleared when the menu state goes.
#pragma once

namespace Timer
{
// Runs the due simple timers, then the due named timers.
void Cycle();
}

// Forgets every timer (their function references belong to a closed state).
void ShutdownTimers();
