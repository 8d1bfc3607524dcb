// Script fonts and text: the registry, glyph sets, the current font, text
// drawing and measuring with phrase lookup and its cache.
#include "DrawingFixture.h"
#include "standin/Tier0Control.h"

using FontTest = DrawingTest;
