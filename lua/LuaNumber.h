// Conversions of script numbers to native integers. Script tables can hold
// NaN, infinities and numbers far outside any integer range; every such
// conversion in the module goes through these helpers, which truncate toward
// zero and saturate (NaN gives 0).
#pragma once

#include <cstdint>
#include <limits>

inline int32_t LuaNumberToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline int64_t LuaNumberToInt64(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

inline uint64_t LuaNumberToUInt64(double value)
{
    if (!(value == value) || value <= 0.0)
        return 0;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}
