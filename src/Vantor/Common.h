#pragma once

// Shared basics of the Vantor utility library.
//
// The library is built with hidden visibility; VANTOR_EXPORT marks the classes
// and functions that the module makes visible to anything that loads it.
// Which of them the module finally exports is decided by its linker version
// script, so marking something here is necessary but not sufficient.

#include <cstdint>

#if defined(__GNUC__)
#define VANTOR_EXPORT __attribute__((visibility("default")))
#define VANTOR_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
// The GNU form may stand after other attributes in any compiler of the family.
#define VANTOR_NORETURN __attribute__((noreturn))
#else
#define VANTOR_EXPORT
#define VANTOR_PRINTF(fmt, args)
#define VANTOR_NORETURN [[noreturn]]
#endif
