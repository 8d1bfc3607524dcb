#include "lua/Timer.h"

void Timer::Cycle()
{
}

void ShutdownTimers()
{
}
