// Basic types of the engine's panel system.
#pragma once

#include <cstdint>

namespace vgui
{
// Engine-side handle of a panel (0 is none).
typedef uintptr_t VPANEL;
typedef unsigned long HScheme;
typedef unsigned long HFont;
typedef unsigned long HCursor;
typedef unsigned long HTexture;
} // namespace vgui
