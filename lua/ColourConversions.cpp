/*
 * Converts colours between byte channels and hue/saturation forms; no conversion keeps state.
 * Those to RGB bring the hue onto the circle, work in doubles and pass each channel through
 * Channel. Those from RGB clamp their inputs, return early for greys and take the hue from
 * HueSector. A round trip need not be exact, since RGBToHSV cuts hue and saturation to whole
 * steps.
 */
#include "lua/ColourConversions.h"

#include <algorithm>
#include <cmath>

#include "lua/LuaNumber.h"

namespace
{
// The hue brought into 0..360. A negative hue counts from the top of the
// circle, so -30 is the same colour as 330.
double ReduceHue(float h)
{
    double hue = std::fmod(double(h), 360.0);
    // fmod gives NaN for a NaN or infinite hue, and NaN is unequal to itself; such a hue counts as
    // 0.
    if (!(hue == hue))
        return 0.0;
    if (hue < 0.0)
        hue += 360.0;
    return hue;
}

int Channel(double value)
{
    // The mask wraps instead of clamping: in HSVToRGB, s = 1 and v = 2 make the largest channel
    // 510, which becomes 254.
    return LuaNumberToInt(value) & 0xff;
}

int ClampByte(int value)
{
    return std::clamp(value, 0, 255);
}

// Hue sector (-1..5) of the largest channel.
double HueSector(int r, int g, int b, int M, double d)
{
    // A tie goes to red, then green. d must not be 0, so callers return early for greys.
    if (r == M)
        return (g - b) / d;
    if (g == M)
        return (b - r) / d + 2.0;
    return (r - g) / d + 4.0;
}
} // namespace

Color HSVToRGB(float h, float s, float v)
{
    const double hue = ReduceHue(h);
    const float V = v * 255.0f;
    const float S = s * 255.0f;
    // K is the spread between the largest and smallest channel, m the smallest. Hue 30 with s = v
    // = 1 has K = 255 and m = 0: red 255, green 127.5 before Channel, blue 0.
    const double K = double(V) * double(S) / 255.0;
    const double m = double(V) - K;
    const double M = std::trunc(double(V));
    double r, g, b;
    if (hue <= 60.0)
    {
        r = M, g = m + K * hue / 60.0, b = m;
    }
    else if (hue < 120.0)
    {
        r = m + K * (2.0 - hue / 60.0), g = M, b = m;
    }
    else if (hue < 180.0)
    {
        r = m, g = M, b = m + K * (hue / 60.0 - 2.0);
    }
    else if (hue < 240.0)
    {
        r = m, g = m + K * (4.0 - hue / 60.0), b = M;
    }
    else if (hue <= 300.0)
    {
        r = m + K * (hue / 60.0 - 4.0), g = m, b = M;
    }
    else
    {
        r = M, g = m, b = m + K * (360.0 - hue) / 60.0;
    }
    return Color(Channel(r), Channel(g), Channel(b), 255);
}

Color HSLToRGB(float h, float s, float l)
{
    const double hue = ReduceHue(h);
    double wr, wg, wb;
    if (hue < 120.0)
    {
        wr = (120.0 - hue) / 60.0, wg = hue / 60.0, wb = 0.0;
    }
    else if (hue < 240.0)
    {
        wr = 0.0, wg = (240.0 - hue) / 60.0, wb = (hue - 120.0) / 60.0;
    }
    else
    {
        wr = (hue - 240.0) / 60.0, wg = 0.0, wb = (360.0 - hue) / 60.0;
    }
    const double sat = s, light = l;
    const double t = 1.0 - sat;
    auto channel = [&](double weight) {
        // The cap at 1 keeps a channel at full strength around its own hue: hue 30 gives red 1.5,
        // cut to 1, and green 0.5.
        weight = std::min(weight, 1.0) * 2.0 * sat;
        if (light < 0.5)
            return Channel((weight + t) * light * 255.0);
        return Channel(((weight + t) * (1.0 - light) + 2.0 * light - 1.0) * 255.0);
    };
    return Color(channel(wr), channel(wg), channel(wb), 255);
}

HueColour RGBToHSV(int r, int g, int b)
{
    r = ClampByte(r), g = ClampByte(g), b = ClampByte(b);
    const int M = std::max({r, g, b});
    const double d = M - std::min({r, g, b});
    HueColour out{0.0, 0.0, double(float(M) / 255.0f)};
    if (d == 0.0)
        return out;
    out.saturation = std::trunc(255.0 * d / M) / 255.0;
    double hue = HueSector(r, g, b, M, d) * 60.0;
    if (hue < 0.0)
        hue += 360.0;
    hue = std::trunc(hue);
    out.hue = hue == 360.0 ? 0.0 : hue;
    return out;
}

HueColour RGBToHSL(int r, int g, int b)
{
    r = ClampByte(r), g = ClampByte(g), b = ClampByte(b);
    const int M = std::max({r, g, b});
    const int m = std::min({r, g, b});
    const double L = (M + m) / 2.0;
    HueColour out{0.0, 0.0, L / 255.0};
    if (M == m)
        return out;
    const double d = M - m;
    const double sat = L < 128.0 ? 255.0 * d / (M + m) : 255.0 * d / (511.0 - M - m);
    out.saturation = sat / 255.0;
    // The hue is measured on a circle of 255, 42.5 per sector, and scaled to degrees at the end:
    // pure blue is 4 * 42.5 = 170, just under 240 degrees.
    double hue = HueSector(r, g, b, M, d) * 42.5;
    if (hue < 0.0)
        hue += 255.0;
    if (hue > 255.0)
        hue -= 255.0;
    out.hue = hue * 1.4117647;
    return out;
}
