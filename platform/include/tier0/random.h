// Uniform random numbers of the engine runtime (libtier0.so).
#pragma once

#include "tier0/platform.h"

TIER0_API void RandomSeed(int seed);
// A value in [minValue, maxValue].
TIER0_API float RandomFloat(float minValue = 0.0f, float maxValue = 1.0f);
TIER0_API int RandomInt(int minValue, int maxValue);
