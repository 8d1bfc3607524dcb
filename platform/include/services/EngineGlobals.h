// The engine's global-variables block (read only for the module).
#pragma once

#include <cstdint>

struct EngineGlobals
{
    float realtime = 0.0f;           // seconds
    float absoluteframetime = 0.0f;  // seconds
    int32_t tickcount = 0;
    float interval_per_tick = 0.015f; // seconds
};
