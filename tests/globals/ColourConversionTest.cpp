// Colour conversions at the sector boundaries, for odd numbers, and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lua/ColourConversions.h"

namespace
{
// Checks colour conversions in both directions with tables of chosen inputs: the loops trace each
// row's input, so a failure names it, and compare the converted result with the row's numbers. The
// tests towards RGB go through one shared helper and compare whole channels exactly. The tests
// from RGB compare floating-point parts, mostly within a small tolerance. The last test also feeds
// its HSL result back through HSLToRGB, so both directions have to agree.
struct ToRgbCase
{
    // The third component is the value in the HSV table and the lightness in the HSL table, so one
    // row type serves both tests.
    float h, s, third;
    int r, g, b;
};

// The tables carry no alpha, because the conversions must return an opaque colour, 255, for each
// row.
void ExpectColour(const Color& colour, int r, int g, int b)
{
    EXPECT_EQ(colour.r(), r);
    EXPECT_EQ(colour.g(), g);
    EXPECT_EQ(colour.b(), b);
    EXPECT_EQ(colour.a(), 255);
}

TEST(ColourConversion, HsvToRgbAtSectorBoundaries)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Fractions are cut, not rounded: hue 30 lies halfway through the first sector, so green is
    // 127.5 and the row wants 127.
    const ToRgbCase cases[] = {
        {0, 1, 1, 255, 0, 0},       {30, 1, 1, 255, 127, 0},    {60, 1, 1, 255, 255, 0},
        {90, 1, 1, 127, 255, 0},    {120, 1, 1, 0, 255, 0},     {180, 1, 1, 0, 255, 255},
        {240, 1, 1, 0, 0, 255},     {300, 1, 1, 255, 0, 255},   {330, 1, 1, 255, 0, 127},
        {360, 1, 1, 255, 0, 0},     {720, 1, 1, 255, 0, 0},     {0, 0, 0.5f, 127, 127, 127},
        {200, 0.5f, 0, 0, 0, 0},
        // A negative hue counts back from 360: -30 is the colour of 330.
        {-30, 1, 1, 255, 0, 127},   {-360, 1, 1, 255, 0, 0},    {-240, 1, 1, 0, 255, 0},
        // Numbers far out of range give saturated channels, never undefined ones.
        {0, 1, 1e10f, 255, 0, 0},   {nan, 1, 1, 255, 0, 0},     {0, 1, nan, 0, 0, 0},
        {inf, 1, 1, 255, 0, 0},     {0, -1e30f, 1, 255, 255, 255},
    };
    for (const ToRgbCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.third);
        ExpectColour(HSVToRGB(c.h, c.s, c.third), c.r, c.g, c.b);
    }
}

TEST(ColourConversion, HslToRgbAtSectorBoundaries)
{
    // Full saturation at lightness 0.25 puts the strongest channel at 0.5, or 127.5, which is cut
    // to 127.
    const ToRgbCase cases[] = {
        {0, 1, 0.5f, 255, 0, 0},   {60, 1, 0.5f, 255, 255, 0}, {120, 1, 0.5f, 0, 255, 0},
        {180, 1, 0.5f, 0, 255, 255}, {240, 1, 0.5f, 0, 0, 255}, {300, 1, 0.5f, 255, 0, 255},
        {360, 1, 0.5f, 255, 0, 0}, {0, 0, 1, 255, 255, 255},   {0, 0, 0, 0, 0, 0},
        {0, 1, 0.25f, 127, 0, 0},  {-120, 1, 0.5f, 0, 0, 255},  {0, 1, 1e10f, 255, 255, 255},
    };
    for (const ToRgbCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.third);
        ExpectColour(HSLToRGB(c.h, c.s, c.third), c.r, c.g, c.b);
    }
}

struct FromRgbCase
{
    int r, g, b;
    double hue, saturation, third;
};

TEST(ColourConversion, RgbToHsv)
{
    // Hue is cut to whole degrees: 255, 0, 1 lies near 359.76 and gives 359. Saturation moves in
    // steps of 1/255: (200 - 100) / 200 is 127.5 steps, so the row wants 127 / 255.
    const FromRgbCase cases[] = {
        {255, 128, 0, 30, 1, 1},      {255, 0, 0, 0, 1, 1},        {0, 255, 0, 120, 1, 1},
        {0, 0, 255, 240, 1, 1},       {255, 0, 255, 300, 1, 1},    {255, 0, 1, 359, 1, 1},
        {0, 0, 0, 0, 0, 0},           {128, 128, 128, 0, 0, 128 / 255.0}, {255, 255, 255, 0, 0, 1},
        {200, 100, 100, 0, 127 / 255.0, 200 / 255.0},
        // Channels are bytes: out-of-range members are clamped.
        {1000, -5, 0, 0, 1, 1},
    };
    for (const FromRgbCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        const HueColour out = RGBToHSV(c.r, c.g, c.b);
        EXPECT_DOUBLE_EQ(out.hue, c.hue);
        EXPECT_NEAR(out.saturation, c.saturation, 1e-6);
        EXPECT_NEAR(out.third, c.third, 1e-6);
    }
}

TEST(ColourConversion, RgbToHslAndRoundTrips)
{
    // For 255, 128, 128 the divisor is 511 - 383 = 128, so the saturation is 127 / 128 and stays
    // just below 1.
    const FromRgbCase cases[] = {
        {255, 0, 0, 0, 1, 0.5},   {0, 255, 0, 120, 1, 0.5}, {0, 0, 255, 240, 1, 0.5},
        {255, 255, 0, 60, 1, 0.5}, {0, 0, 0, 0, 0, 0},       {255, 255, 255, 0, 0, 1},
        // Above half lightness the saturation divides by 511 - max - min.
        {255, 128, 128, 0, 127 / 128.0, 191.5 / 255.0},
    };
    for (const FromRgbCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        const HueColour out = RGBToHSL(c.r, c.g, c.b);
        EXPECT_NEAR(out.hue, c.hue, 1e-4);
        EXPECT_NEAR(out.saturation, c.saturation, 1e-6);
        EXPECT_NEAR(out.third, c.third, 1e-6);
        // And back to the same colour.
        const Color back = HSLToRGB(float(out.hue), float(out.saturation), float(out.third));
        // One step of tolerance is needed because HSLToRGB cuts fractions, so a channel may come
        // back one lower.
        EXPECT_NEAR(back.r(), c.r, 1);
        EXPECT_NEAR(back.g(), c.g, 1);
        EXPECT_NEAR(back.b(), c.b, 1);
    }
}
} // namespace
