// Conversions between RGB colours (bytes) and hue/saturation/value and
// hue/saturation/lightness (hue in degrees, the rest 0..1). Any number in
// gives defined channels: out-of-range results are saturated to integers and
// keep their low 8 bits.
#pragma once

#include "Color.h"

struct HueColour
{
    double hue;         // degrees
    double saturation;  // 0..1
    double third;       // value or lightness, 0..1
};

Color HSVToRGB(float h, float s, float v);
Color HSLToRGB(float h, float s, float l);
// Channels outside 0..255 are clamped first.
HueColour RGBToHSV(int r, int g, int b);
HueColour RGBToHSL(int r, int g, int b);
