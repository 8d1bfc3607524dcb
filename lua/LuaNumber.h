// Conversions of script numbers to native integers. Script tables can hold
// NaN, infinities and numbers far outside any integer range; every such
// conversion in the module goes through these helpers, which truncate toward
// zero and saturate (NaN gives 0).
#pragma once

#include <cmath>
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

// The low 32 bits of the number truncated toward zero, as a 64-bit or wider
// integer would keep them: -1 gives 0xFFFFFFFF and 2^63 + 5 gives 5. Every
// finite number has them (a double at or beyond 2^53 is a whole number), so
// nothing saturates; NaN gives 0, infinity all ones, minus infinity 0.
inline uint32_t LuaNumberLow32Bits(double value)
{
    if (!(value == value))
        return 0;
    if (value == std::numeric_limits<double>::infinity())
        return 0xFFFFFFFFu;
    if (value == -std::numeric_limits<double>::infinity())
        return 0;
    // fmod is exact; a negative remainder wraps as two's complement does.
    double low = std::fmod(std::trunc(value), 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    return static_cast<uint32_t>(low);
}

// A script number as a float: NaN gives 0, values beyond the float range
// saturate to the largest finite float of that sign.
inline float LuaNumberToFloat(double value)
{
    if (!(value == value))
        return 0.0f;
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    if (value >= kMax)
        return std::numeric_limits<float>::max();
    if (value <= -kMax)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// A script number that becomes a panel position, size or margin: truncated
// toward zero and kept within +-2^28, so that sums of a few coordinates stay
// inside int (NaN gives 0, infinities the nearest bound).
inline constexpr int32_t kLuaCoordLimit = (1 << 28) - 1;
inline int32_t LuaNumberToCoord(double value)
{
    if (!(value == value))
        return 0;
    if (value >= double(kLuaCoordLimit))
        return kLuaCoordLimit;
    if (value <= -double(kLuaCoordLimit))
        return -kLuaCoordLimit;
    return static_cast<int32_t>(value);
}
