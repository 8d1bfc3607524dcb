// A panel's own opacity: the multiplier a script alpha (0..255) becomes, and
// the alpha that multiplier gives with the library's alpha of the panel.
#pragma once

#include <climits>

namespace PanelAlpha
{
// 1/255 in single precision: every alpha 0..255 comes back unchanged.
constexpr float kByteToUnit = 0.003921569f;

inline float MultiplierOf(int alpha)
{
    return float(alpha) * kByteToUnit;
}

// The multiplier times the library's alpha, truncated toward zero; products
// beyond the int range (a huge script alpha) saturate, NaN reads as 0.
inline int AlphaOf(float multiplier, int engineAlpha)
{
    const float product = multiplier * float(engineAlpha);
    if (product != product)
        return 0;
    if (product <= -2147483648.0f)
        return INT_MIN;
    if (product >= 2147483648.0f)
        return INT_MAX;
    return int(product);
}
} // namespace PanelAlpha
