// The surface library's shared pieces: colour arguments, the script font
// registry and the phrase lookup of text drawing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lua/ILuaRuntime.h"
#include "vgui/VGUI.h"

// A font that scripts created with surface.CreateFont. The handle is the
// surface's, made once when the name is first registered and kept for the
// life of the module.
struct LuaFontRecord
{
    std::string name;
    std::string face;       // at most 31 characters
    bool extended = false;
    float size = 0.0f;      // 4..255 once created
    float weight = 0.0f;
    int32_t flags = 0;
    int32_t blur = 0;       // 0..80 once created
    int32_t scanlines = 0;
    vgui::HFont handle = 0;
};

// A colour argument from position on: a table with r, g, b, a (each 255 when
// missing, cut to its low 8 bits) or up to four numbers (clamped to 0..255;
// alpha 255 when the fourth is not a number). Packed, red in the low byte.
// RAISES the argument error for missing numbers.
uint32_t ReadColorArgs(ILuaRuntime* lua, int position);

// The handle of the registered font of exactly that name, 0 when none.
vgui::HFont LuaFontHandleForName(const char* name);
// The name of the first registered font (in name order) with that handle,
// null when none.
const char* LuaFontNameForHandle(vgui::HFont handle);
bool IsLuaFontName(const char* name);
// The record of that name; a new name gets an empty record with a new
// surface font handle.
LuaFontRecord& FindOrAddLuaFont(const char* name);
// Sends every registered font's glyph set to the surface again (after the
// screen size changed).
void ReapplyLuaFonts();
// The console listing of the registered fonts ("lua_dumpfonts_menu").
void DumpLuaFonts();
// The text of a "#" token that only an alternative "#@" phrase with a brace
// pair knows, composed and cached; null when there is none. Valid until the
// next composition.
const wchar_t* LocalizeCached(const char* token);
