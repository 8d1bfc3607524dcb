// Basic types of the engine's panel system.
#pragma once

#include <cstdint>

class KeyValues;

namespace vgui
{
// Engine-side handle of a panel: the address of its node (0 is none). Valid
// only while the node lives; keep an HPanel across frames.
typedef uintptr_t VPANEL;
// Self-clearing handle of a panel: resolves to 0 once the node is freed.
typedef uint32_t HPanel;
typedef unsigned long HScheme;
typedef unsigned long HFont;
typedef unsigned long HCursor;
typedef unsigned long HTexture;

inline constexpr HPanel INVALID_PANEL = 0xffffffffu;

class Panel;
} // namespace vgui
