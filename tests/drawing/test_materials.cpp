// The IMaterial and ITexture classes and the material loaders.
#include "DrawingFixture.h"
#include "standin/Tier0Control.h"

using MaterialTest = DrawingTest;
