// The words a published Workshop title or description may not hold: lower
// case, matched as substrings of the lower-cased text, in list order.
#pragma once

#include <cstddef>

extern const char* const g_WorkshopWordFilter[];
extern const size_t g_WorkshopWordFilterCount;
