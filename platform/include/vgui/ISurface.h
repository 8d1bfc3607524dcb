// The panel system's drawing surface, "VGUI_Surface030".
#pragma once

#include "Color.h"
#include "vgui/VGUI.h"

#define VGUI_SURFACE_INTERFACE_VERSION "VGUI_Surface030"
#define MAT_SYSTEM_SURFACE_INTERFACE_VERSION "MatSystemSurface008"

class IMaterial;

namespace vgui
{
// A vertex of a textured polygon: screen position, then texture coordinates.
struct Vertex_t
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// How DrawPrintText blends its glyphs.
enum FontDrawType_t
{
    FONT_DRAW_DEFAULT = 0,
    FONT_DRAW_NONADDITIVE = 1,
    FONT_DRAW_ADDITIVE = 2,
};

// Font flag bits of SetFontGlyphSet.
enum FontFlags_t
{
    FONTFLAG_NONE = 0x000,
    FONTFLAG_ITALIC = 0x001,
    FONTFLAG_UNDERLINE = 0x002,
    FONTFLAG_STRIKEOUT = 0x004,
    FONTFLAG_SYMBOL = 0x008,
    FONTFLAG_ANTIALIAS = 0x010,
    FONTFLAG_ROTARY = 0x040,
    FONTFLAG_DROPSHADOW = 0x080,
    FONTFLAG_ADDITIVE = 0x100,
    FONTFLAG_OUTLINE = 0x200,
};

class ISurface
{
public:
    // Drops caches that the surface rebuilds on demand (after leaving a game).
    virtual void ClearTemporaryCaches() = 0;
    virtual void GetScreenSize(int& wide, int& tall) = 0;
    // The root of the panel tree; popups are parented to it.
    virtual VPANEL GetEmbeddedPanel() = 0;
    virtual void MovePanelToTop(VPANEL panel) = 0;
    virtual void DrawSetColor(int r, int g, int b, int a) = 0;
    virtual void DrawSetColor(Color colour) = 0;
    virtual void DrawFilledRect(int x0, int y0, int x1, int y1) = 0;

    // ---- panel painting -------------------------------------------------------
    // Makes the panel the drawing target (coordinates become panel-local);
    // PopMakeCurrent restores the one before.
    virtual void PushMakeCurrent(VPANEL panel, bool useInsets) = 0;
    virtual void PopMakeCurrent(VPANEL panel) = 0;
    virtual float DrawGetAlphaMultiplier() = 0;
    virtual void DrawSetAlphaMultiplier(float alpha) = 0;
    // Whether the traversal may paint the child now.
    virtual bool ShouldPaintChildPanel(VPANEL child) = 0;
    virtual void Invalidate(VPANEL panel) = 0;
    virtual void FinishPanelPaint(VPANEL panel) = 0;
    // Alpha multiplier 1, then the panel's traversal with repaint and no forcing.
    virtual void PaintPanelTree(VPANEL panel, bool unused) = 0;
    // Applies pending schemes in the subtree (all of them when forced).
    virtual void SolveTraverse(VPANEL panel, bool forceApplySchemeSettings) = 0;
    virtual bool IsCursorVisible() = 0;
    virtual void PlaySound(const char* fileName) = 0;

    // ---- drawing ------------------------------------------------------------------
    // Every position is in the coordinates of the current drawing target.
    virtual Color DrawGetColor() = 0;
    virtual void DrawSetTextColor(Color colour) = 0;
    virtual Color DrawGetTextColor() = 0;
    virtual void DrawOutlinedRect(int x0, int y0, int x1, int y1) = 0;
    virtual void DrawLine(float x0, float y0, float x1, float y1) = 0;
    // Where DrawPrintText draws next.
    virtual void DrawSetTextPos(int x, int y) = 0;
    virtual void DrawGetTextPos(int& x, int& y) = 0;
    // The paint offset of the current drawing target on the screen.
    virtual void GetPaintTranslation(int& x, int& y) = 0;
    // The current 2D clipping rectangle (screen coordinates) and whether
    // clipping is switched off.
    virtual void GetClippingRect(int& left, int& top, int& right, int& bottom, bool& disabled) = 0;

    // ---- textures -----------------------------------------------------------------
    // The id a texture file is bound to, or -1.
    virtual int DrawGetTextureId(const char* fileName) = 0;
    virtual int CreateNewTextureID(bool procedural = false) = 0;
    virtual void DrawSetTextureFile(int id, const char* fileName, int hardwareFilter, bool forceReload) = 0;
    // The file bound to the id into out (at most outSize bytes with the
    // terminator); false when the id has no file.
    virtual bool DrawGetTextureFile(int id, char* out, int outSize) = 0;
    virtual void DrawSetTexture(int id) = 0;
    virtual void DrawGetTextureSize(int id, int& wide, int& tall) = 0;
    virtual void DrawTexturedRect(int x0, int y0, int x1, int y1) = 0;
    virtual void DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1) = 0;
    virtual void DrawTexturedPolygon(int count, Vertex_t* vertices, bool clipVertices = true) = 0;

    // ---- fonts and text -----------------------------------------------------------
    // A new font handle without glyphs.
    virtual HFont CreateFont() = 0;
    // (Re)builds the font's glyphs; false when the face cannot be used.
    virtual bool SetFontGlyphSet(HFont font, const char* faceName, int tall, int weight, int blur, int scanlines,
                                 int flags, bool extended) = 0;
    // Drops cached glyphs and text sizes after fonts changed.
    virtual void ResetFontCaches() = 0;
    // The face name of a font ("" for an unknown handle).
    virtual const char* GetFontName(HFont font) = 0;
    virtual void DrawSetTextFont(HFont font) = 0;
    // Draws length characters at the text position in the text font and
    // colour and moves the text position past them.
    virtual void DrawPrintText(const wchar_t* text, int length, FontDrawType_t drawType = FONT_DRAW_DEFAULT) = 0;
    virtual void GetTextSize(HFont font, const wchar_t* text, int& wide, int& tall) = 0;

protected:
    ~ISurface() = default;
};
} // namespace vgui

using VGUI_Surface = vgui::ISurface;

// The material-system side of the surface, "MatSystemSurface008".
class IMatSystemSurface
{
public:
    // Switches 2D clipping off (true) or on again (false).
    virtual void DisableClipping(bool disable) = 0;
    // The same rectangle and flag as VGUI_Surface::GetClippingRect.
    virtual void GetClippingRect(int& left, int& top, int& right, int& bottom, bool& disabled) = 0;
    // Binds the material to the texture id (DrawSetTexture then draws with it).
    virtual void DrawSetTextureMaterial(int id, IMaterial* material) = 0;
    virtual void DrawOutlinedCircle(int x, int y, int radius, int segments) = 0;

protected:
    ~IMatSystemSurface() = default;
};
