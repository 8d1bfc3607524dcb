// The recording surface's drawing calls: colours, text, textures bound to
// files or materials, fonts with their glyph sets, polygons and circles. Every
// draw is kept in Surface::draws with the state it was made in.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <strings.h>

#include "materialsystem/imaterial.h"
#include "standin/PanelWorld.h"
#include "standin/Tier0Control.h"

namespace StandIn
{
// Draw calls funnel through RecordDraw, which copies the current colour, texture, font, alpha and
// clipping state into a DrawRecord; the caller then adds what is particular to its call. Setters
// such as DrawSetTexture and DrawSetTextPos only change that shared state, so they must run before
// the draw they are meant for. Textures and fonts sit in tables keyed by id, and lookups of an
// unknown id give null, empty or zero results. MatSystemSurface holds the clipping switch that
// both sides read, and forwards its own texture and circle calls back here.
Surface::Surface(VGui& vgui, MatSystemSurface& matSurface) : m_VGui(vgui), m_MatSurface(matSurface)
{
    // The material side must already be built at this point; Engine declares matSystemSurface
    // ahead of surface for that order.
    m_MatSurface.Attach(this);
    // The fonts of the scheme (SchemeManager): "Default", "DefaultVerySmall"
    // and "Marlett".
    AddFont(1, "Tahoma", 13);
    AddFont(2, "Tahoma", 9);
    AddFont(3, "Marlett", 14);
}

// Callers complete the record through the returned reference and must do so at once: the next call
// may overwrite the scratch record or move the elements of draws.
DrawRecord& Surface::RecordDraw(const char* call, int x0, int y0, int x1, int y1)
{
    // With recording off, callers still need something to write into. The scratch record is
    // replaced whole each time, so no text or vertices of an earlier draw linger in it.
    if (!recording)
    {
        m_Scratch = DrawRecord{call, x0, y0, x1, y1, drawColour};
        return m_Scratch;
    }
    DrawRecord record{call, x0, y0, x1, y1, drawColour};
    record.target = CurrentTarget();
    record.alpha = alphaMultiplier;
    record.clippingDisabled = m_MatSurface.clippingDisabled;
    record.texture = currentTexture;
    record.textColour = textColour;
    record.font = textFont;
    draws.push_back(std::move(record));
    return draws.back();
}

void Surface::DrawOutlinedRect(int x0, int y0, int x1, int y1)
{
    RecordDraw("DrawOutlinedRect", x0, y0, x1, y1);
    LogCallf("surface.DrawOutlinedRect(%d,%d,%d,%d)", x0, y0, x1, y1);
}

void Surface::DrawLine(float x0, float y0, float x1, float y1)
{
    // The coordinates are fractional, so they go into values rather than the integer corners.
    RecordDraw("DrawLine").values = {x0, y0, x1, y1};
    LogCallf("surface.DrawLine(%g,%g,%g,%g)", double(x0), double(y0), double(x1), double(y1));
}

void Surface::DrawSetTextPos(int x, int y)
{
    textX = x;
    textY = y;
}

void Surface::DrawGetTextPos(int& x, int& y)
{
    x = textX;
    y = textY;
}

void Surface::GetPaintTranslation(int& x, int& y)
{
    // Outside the painting of a target the translation is zero.
    x = y = 0;
    if (vgui::VPANEL target = CurrentTarget())
    {
        PanelQueries panels(m_VGui);
        panels.GetAbsPos(target, x, y);
    }
}

void Surface::GetClippingRect(int& left, int& top, int& right, int& bottom, bool& disabled)
{
    // The whole screen is the answer when nothing is being painted; with a target, its clip
    // rectangle is asked for instead.
    left = top = 0;
    right = screenWide;
    bottom = screenTall;
    if (vgui::VPANEL target = CurrentTarget())
    {
        PanelQueries panels(m_VGui);
        panels.GetClipRect(target, left, top, right, bottom);
    }
    disabled = m_MatSurface.clippingDisabled;
}

// ---- textures -------------------------------------------------------------------------------

int Surface::DrawGetTextureId(const char* fileName)
{
    if (!fileName)
        return -1;
    // The hasFile test matters because BindMaterial clears it: an id rebound to a material can no
    // longer be found by its former file name.
    for (const auto& [id, texture] : m_Textures)
        if (texture.hasFile && strcasecmp(texture.file.c_str(), fileName) == 0)
            return id;
    return -1;
}

int Surface::CreateNewTextureID(bool procedural)
{
    int id = m_NextTexture++;
    m_Textures[id].procedural = procedural;
    LogCallf("surface.CreateNewTextureID(%d) %d", procedural, id);
    return id;
}

void Surface::DrawSetTextureFile(int id, const char* fileName, int hardwareFilter, bool forceReload)
{
    // Indexing creates the entry, so an id that CreateNewTextureID never gave out is accepted too.
    SurfaceTexture& texture = m_Textures[id];
    texture.hasFile = true;
    texture.file = fileName ? fileName : "";
    // An id has either a file or a material. DrawGetTextureSize looks at the material first, so a
    // leftover pointer would hide the new file's size.
    texture.material = nullptr;
    LogCallf("surface.DrawSetTextureFile(%d,%s,%d,%d)", id, texture.file.c_str(), hardwareFilter, forceReload);
}

bool Surface::DrawGetTextureFile(int id, char* out, int outSize)
{
    auto it = m_Textures.find(id);
    if (it == m_Textures.end() || !it->second.hasFile || !out || outSize <= 0)
        return false;
    // A name that is too long is cut but still terminated: "abcdef" with outSize 4 gives "abc".
    snprintf(out, size_t(outSize), "%s", it->second.file.c_str());
    return true;
}

void Surface::DrawSetTexture(int id)
{
    currentTexture = id;
}

void Surface::DrawGetTextureSize(int id, int& wide, int& tall)
{
    wide = tall = 0;
    auto it = m_Textures.find(id);
    if (it == m_Textures.end())
        return;
    // A bound material decides the size; otherwise a file missing from textureFileSizes counts as
    // 32 by 32, and an id with neither stays 0 by 0.
    if (IMaterial* material = it->second.material)
    {
        wide = material->GetMappingWidth();
        tall = material->GetMappingHeight();
    }
    else if (it->second.hasFile)
    {
        auto size = textureFileSizes.find(it->second.file);
        wide = size == textureFileSizes.end() ? 32 : size->second.first;
        tall = size == textureFileSizes.end() ? 32 : size->second.second;
    }
}

void Surface::DrawTexturedRect(int x0, int y0, int x1, int y1)
{
    RecordDraw("DrawTexturedRect", x0, y0, x1, y1);
    LogCallf("surface.DrawTexturedRect(%d,%d,%d,%d)", x0, y0, x1, y1);
}

void Surface::DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1)
{
    RecordDraw("DrawTexturedSubRect", x0, y0, x1, y1).values = {s0, t0, s1, t1};
    LogCallf("surface.DrawTexturedSubRect(%d,%d,%d,%d,%g,%g,%g,%g)", x0, y0, x1, y1, double(s0), double(t0),
             double(s1), double(t1));
}

void Surface::DrawTexturedPolygon(int count, vgui::Vertex_t* vertices, bool clipVertices)
{
    // The corner fields are reused here: x0 holds the vertex count and y0 the clip flag, so four
    // clipped vertices give 4 and 1.
    DrawRecord& record = RecordDraw("DrawTexturedPolygon", count, clipVertices);
    if (vertices && count > 0)
        record.vertices.assign(vertices, vertices + count);
    LogCallf("surface.DrawTexturedPolygon(%d,%d)", count, clipVertices);
}

void Surface::BindMaterial(int id, IMaterial* material)
{
    SurfaceTexture& texture = m_Textures[id];
    texture.hasFile = false;
    texture.file.clear();
    // Only the pointer is kept, so the material has to outlive the binding. Null is accepted and
    // leaves the id with neither file nor material.
    texture.material = material;
    LogCallf("surface.DrawSetTextureMaterial(%d,%s)", id, material ? material->GetName() : "null");
}

void Surface::RecordCircle(int x, int y, int radius, int segments)
{
    RecordDraw("DrawOutlinedCircle", x, y).values = {float(radius), float(segments)};
    LogCallf("surface.DrawOutlinedCircle(%d,%d,%d,%d)", x, y, radius, segments);
}

const SurfaceTexture* Surface::Texture(int id) const
{
    auto it = m_Textures.find(id);
    return it == m_Textures.end() ? nullptr : &it->second;
}

// ---- fonts and text -------------------------------------------------------------------------

void Surface::AddFont(vgui::HFont font, const std::string& face, int tall)
{
    SurfaceFont& record = m_Fonts[font];
    record.face = face;
    record.tall = tall;
    // Keeps the counter above every id added by hand: after fonts 1 to 3 it is at least 4, so
    // CreateFont cannot hand one of them out again.
    m_NextFont = std::max(m_NextFont, font + 1);
}

const SurfaceFont* Surface::Font(vgui::HFont font) const
{
    auto it = m_Fonts.find(font);
    return it == m_Fonts.end() ? nullptr : &it->second;
}

vgui::HFont Surface::CreateFont()
{
    vgui::HFont font = m_NextFont++;
    // The bare index creates an empty entry; without it SetFontGlyphSet would refuse the new font
    // as unknown.
    m_Fonts[font];
    LogCallf("surface.CreateFont() %lu", font);
    return font;
}

bool Surface::SetFontGlyphSet(vgui::HFont font, const char* faceName, int tall, int weight, int blur, int scanlines,
                              int flags, bool extended)
{
    const char* face = faceName ? faceName : "";
    LogCallf("surface.SetFontGlyphSet(%lu,%s,%d,%d,%d,%d,%d,%d)", font, face, tall, weight, blur, scanlines, flags,
             extended);
    auto it = m_Fonts.find(font);
    if (it == m_Fonts.end())
        return false;
    // Counts attempts on a known font, including those refused just below.
    ++it->second.glyphSets;
    // A refusal leaves the earlier face, size and flags of the font as they were.
    if (!faceName || refusedFaces.count(face))
        return false;
    it->second.face = face;
    it->second.tall = tall;
    it->second.weight = weight;
    it->second.blur = blur;
    it->second.scanlines = scanlines;
    it->second.flags = flags;
    it->second.extended = extended;
    return true;
}

void Surface::ResetFontCaches()
{
    ++fontCacheResets;
    LogCall("surface.ResetFontCaches()");
}

const char* Surface::GetFontName(vgui::HFont font)
{
    auto it = m_Fonts.find(font);
    // The pointer refers to the stored face, so it holds only until AddFont or SetFontGlyphSet
    // changes that font.
    return it == m_Fonts.end() ? "" : it->second.face.c_str();
}

void Surface::DrawPrintText(const wchar_t* text, int length, vgui::FontDrawType_t drawType)
{
    DrawRecord& record = RecordDraw("DrawPrintText", textX, textY);
    // The text need not end in a null, since exactly length characters are copied. The measuring
    // below therefore uses the record's copy, not the caller's pointer.
    if (text && length > 0)
        record.text.assign(text, size_t(length));
    record.drawType = int(drawType);
    int wide = 0, tall = 0;
    GetTextSize(textFont, record.text.c_str(), wide, tall);
    // The next print continues where this one ends, even with recording off; the record keeps the
    // position from before the move. Three characters in font 1, 13 tall, advance by 3 * ((13 + 1)
    // / 2) = 21.
    textX += wide;
    LogCallf("surface.DrawPrintText(%d,%d)", length, int(drawType));
}

void Surface::GetTextSize(vgui::HFont font, const wchar_t* text, int& wide, int& tall)
{
    wide = tall = 0;
    auto it = m_Fonts.find(font);
    if (it == m_Fonts.end() || !text)
        return;
    // Every character is half as wide as the font is tall (rounded up).
    wide = int(wcslen(text)) * ((it->second.tall + 1) / 2);
    // The height is that of a single line; a line break in the text merely counts as one more
    // character of width.
    tall = it->second.tall;
}

// ---- the material side ----------------------------------------------------------------------

void MatSystemSurface::GetClippingRect(int& left, int& top, int& right, int& bottom, bool& disabled)
{
    // Without an attached surface the rectangle is empty, but the clipping switch is still
    // reported because it lives in this class.
    if (m_pSurface)
        m_pSurface->GetClippingRect(left, top, right, bottom, disabled);
    else
    {
        left = top = right = bottom = 0;
        disabled = clippingDisabled;
    }
}

void MatSystemSurface::DrawSetTextureMaterial(int id, IMaterial* material)
{
    // Without a surface the call is dropped and leaves no log line, as the logging happens in
    // BindMaterial.
    if (m_pSurface)
        m_pSurface->BindMaterial(id, material);
}

void MatSystemSurface::DrawOutlinedCircle(int x, int y, int radius, int segments)
{
    if (m_pSurface)
        m_pSurface->RecordCircle(x, y, radius, segments);
}
} // namespace StandIn
