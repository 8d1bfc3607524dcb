// Console output of the engine runtime (libtier0.so).
// Every function formats with printf rules and writes one console line
// (or part of one; no newline is added).
#pragma once

#include <cstdarg>

#include "Color.h"
#include "tier0/platform.h"

#if defined(__GNUC__)
#define TIER0_PRINTF(fmtPos, argPos) __attribute__((format(printf, fmtPos, argPos)))
#else
#define TIER0_PRINTF(fmtPos, argPos)
#endif

TIER0_API void Msg(const char* format, ...) TIER0_PRINTF(1, 2);
TIER0_API void ConMsg(const char* format, ...) TIER0_PRINTF(1, 2);
TIER0_API void Warning(const char* format, ...) TIER0_PRINTF(1, 2);
// Developer output: always recorded, shown only in developer mode.
TIER0_API void DevMsg(const char* format, ...) TIER0_PRINTF(1, 2);
TIER0_API void DevWarning(const char* format, ...) TIER0_PRINTF(1, 2);
TIER0_API void ConColorMsg(const Color& colour, const char* format, ...) TIER0_PRINTF(2, 3);
// Fatal error: prints the text and ends the process with a non-zero status.
[[noreturn]] TIER0_API void Error(const char* format, ...) TIER0_PRINTF(1, 2);

TIER0_API void MsgV(const char* format, va_list args);
TIER0_API void WarningV(const char* format, va_list args);
