// The rule by which a handle's "parsed" setters (SetMemberParsed...) turn a
// key text into a number key. Both sides of the handle interface follow it:
// the module's handles and the Lua service's own.
//
// A key text becomes a number key when strtod consumes all of it (and it is
// not empty) and a double holds its value exactly: every integer up to 2^53,
// halves, quarters and so on. NaN, infinities, and texts that a double can
// only approximate ("0.1", "9007199254740993", "1e400", "1e-400") stay text
// keys, so an id never changes its key type with its digits and two texts
// never share one number key.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdlib>

inline bool LuaKeyTextToNumber(const char* key, double* number)
{
    if (!key || !*key)
        return false;
    // Read rounded down and rounded up: the two agree only when no rounding
    // was needed, that is when the double is the text's exact value.
    const int rounding = std::fegetround();
    char* end = nullptr;
    std::fesetround(FE_DOWNWARD);
    const double down = std::strtod(key, &end);
    const bool whole = end && *end == '\0';
    std::fesetround(FE_UPWARD);
    const double up = whole ? std::strtod(key, &end) : 0.0;
    std::fesetround(rounding);
    if (!whole || !std::isfinite(down) || down != up)
        return false;
    *number = down;
    return true;
}
