// The surface library: immediate 2D drawing from script paint functions
// (colours, rectangles, lines, textured rectangles and polygons, circles,
// texture ids, materials, sounds, the alpha multiplier and clipping state),
// with the globals ScrW, ScrH and DisableClipping. Text and fonts are in
// SurfaceText.cpp.
#include "lualibs/Surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Color.h"
#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "lua/LuaUser.h"
#include "lualibs/MaterialAccess.h"
#include "lualibs/MaterialPathRule.h"
#include "tier0/vprof.h"
#include "tier3/tier3.h"
#include "vgui/ISurface.h"

// Each function reads its arguments from the Lua stack, converts them to engine types and passes
// them straight to the engine's surface. Draw colour, text colour, text position, bound texture
// and alpha multiplier live in that surface, so a script sets them first and the shape calls after
// them use them. Rectangles arrive as position and size and leave as two corners, computed by Sum.
// Most calls go through Surface(); material binding, circles and the clipping switch need the
// material surface from MatSurface, which can be missing. The texture id for materials and the
// vertex arrays are the state kept here, shared by all calls.
LUA_LIBRARY(surface);

namespace
{
// The one texture id that surface.SetMaterial binds materials to.
int g_SurfaceMaterialTextureId = -1;

// Vertices of surface.DrawPoly (at most 4095 are used) and of the rotated
// rectangle; static, so drawing allocates nothing.
vgui::Vertex_t s_PolyVertices[4096];
vgui::Vertex_t s_RotatedVertices[4];

// Callers use the result without a null test, so the engine's surface must be connected before a
// script calls into this library.
vgui::ISurface* Surface()
{
    return g_pVGuiSurface;
}

// CheckNumber raises the script's argument error, so callers read their arguments before they
// change or draw anything.
int IntArg(ILuaRuntime* lua, int position)
{
    return LuaNumberToInt(lua->CheckNumber(position));
}

// x + w and its kind, kept inside int.
int Sum(int64_t a, int64_t b, int64_t c = 0)
{
    // The terms are added in 64 bits, where three int-sized values cannot overflow, and then
    // clamped: 2147483647 + 10 gives 2147483647 instead of wrapping to a negative edge.
    return int(std::clamp<int64_t>(a + b + c, INT_MIN, INT_MAX));
}

int ClampByte(int value)
{
    return std::clamp(value, 0, 255);
}

// The material side of the surface; reports and answers null when the
// engine has none.
IMatSystemSurface* MatSurface(ILuaRuntime* lua, const char* function)
{
    if (!g_pMatSystemSurface)
        lua->ReportErrorFormatted("%s: the engine's material surface is not available\n", function);
    // Callers must test for null and leave early; by then the report has already been made under
    // the function name they passed in.
    return g_pMatSystemSurface;
}
} // namespace

// The type at position alone picks the form: a table is read by its members, anything else is
// treated as separate numbers.
uint32_t ReadColorArgs(ILuaRuntime* lua, int position)
{
    if (lua->TypeAt(position) == LuaType_Table)
    {
        ILuaObject* colour = lua->ObjectAt(position);
        // Masking wraps where the number form below clamps: a member of 300 becomes 44 and -1
        // becomes 255.
        const uint32_t r = uint32_t(colour->GetMemberInt("r", 255)) & 0xFF;
        const uint32_t g = uint32_t(colour->GetMemberInt("g", 255)) & 0xFF;
        const uint32_t b = uint32_t(colour->GetMemberInt("b", 255)) & 0xFF;
        const uint32_t a = uint32_t(colour->GetMemberInt("a", 255)) & 0xFF;
        // The channels are unsigned so that alpha can be shifted into the top byte without signed
        // overflow. For example 255, 128, 0, 255 packs to 0xFF0080FF.
        return r | g << 8 | b << 16 | a << 24;
    }
    int a = 255;
    // Alpha is tested by type rather than checked, so a missing or non-number fourth value keeps
    // 255 and raises nothing.
    if (lua->TypeAt(position + 3) == LuaType_Number)
        a = ClampByte(LuaNumberToInt(lua->ToNumber(position + 3)));
    // Blue is read first, so when several channels are missing the error names the third position,
    // not the first.
    const int b = ClampByte(IntArg(lua, position + 2));
    const int g = ClampByte(IntArg(lua, position + 1));
    const int r = ClampByte(IntArg(lua, position));
    return Color(r, g, b, a).Packed();
}

// ---- colours ----------------------------------------------------------------------------------

static int SurfaceSetDrawColor(ILuaRuntime* lua)
{
    Surface()->DrawSetColor(Color::FromPacked(ReadColorArgs(lua, 1)));
    return 0;
}
LUA_FUNCTION(surface, SetDrawColor, SurfaceSetDrawColor);

static int SurfaceGetDrawColor(ILuaRuntime* lua)
{
    lua->PushColour(Surface()->DrawGetColor().Packed());
    return 1;
}
LUA_FUNCTION(surface, GetDrawColor, SurfaceGetDrawColor);

static int SurfaceSetTextColor(ILuaRuntime* lua)
{
    Surface()->DrawSetTextColor(Color::FromPacked(ReadColorArgs(lua, 1)));
    return 0;
}
LUA_FUNCTION(surface, SetTextColor, SurfaceSetTextColor);

static int SurfaceGetTextColor(ILuaRuntime* lua)
{
    lua->PushColour(Surface()->DrawGetTextColor().Packed());
    return 1;
}
LUA_FUNCTION(surface, GetTextColor, SurfaceGetTextColor);

// ---- shapes -------------------------------------------------------------------------------------

static int SurfaceDrawRect(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawRect", "KVOD");
    // Separate initialisers run left to right, so the error names the first bad argument; written
    // directly as call arguments, their order would be unspecified.
    const int x = IntArg(lua, 1), y = IntArg(lua, 2), w = IntArg(lua, 3), h = IntArg(lua, 4);
    // The surface takes the opposite corner, not a size: x = 10 with w = 100 gives a right edge of
    // 110.
    Surface()->DrawFilledRect(x, y, Sum(x, w), Sum(y, h));
    return 0;
}
LUA_FUNCTION(surface, DrawRect, SurfaceDrawRect);

static int SurfaceDrawOutlinedRect(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawOutlinedRect", "KVOD");
    const int x = IntArg(lua, 1), y = IntArg(lua, 2), w = IntArg(lua, 3), h = IntArg(lua, 4);
    const int t = LuaNumberToInt(lua->OptNumber(5, 1));
    vgui::ISurface* surface = Surface();
    // The top and bottom bars span the full width and the side bars fit between them, so corners
    // are not painted twice, which would show with a translucent colour. With x = 10, y = 20, w =
    // 100, h = 50, t = 2 the bars are (10,20)-(110,22), (10,68)-(110,70), (10,22)-(12,68) and
    // (108,22)-(110,68).
    surface->DrawFilledRect(x, y, Sum(x, w), Sum(y, t));
    // The thickness is widened before it is negated, because negating the smallest int would
    // overflow.
    surface->DrawFilledRect(x, Sum(y, h, -int64_t(t)), Sum(x, w), Sum(y, h));
    surface->DrawFilledRect(x, Sum(y, t), Sum(x, t), Sum(y, h, -int64_t(t)));
    surface->DrawFilledRect(Sum(x, w, -int64_t(t)), Sum(y, t), Sum(x, w), Sum(y, h, -int64_t(t)));
    return 0;
}
LUA_FUNCTION(surface, DrawOutlinedRect, SurfaceDrawOutlinedRect);

static int SurfaceDrawLine(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawLine", "KVOD");
    // Line ends stay floats, unlike rectangle coordinates, so fractional positions reach the
    // surface.
    const float x0 = LuaNumberToFloat(lua->CheckNumber(1));
    const float y0 = LuaNumberToFloat(lua->CheckNumber(2));
    const float x1 = LuaNumberToFloat(lua->CheckNumber(3));
    const float y1 = LuaNumberToFloat(lua->CheckNumber(4));
    Surface()->DrawLine(x0, y0, x1, y1);
    return 0;
}
LUA_FUNCTION(surface, DrawLine, SurfaceDrawLine);

static int SurfaceSetTextPos(ILuaRuntime* lua)
{
    const int x = IntArg(lua, 1), y = IntArg(lua, 2);
    Surface()->DrawSetTextPos(x, y);
    return 0;
}
LUA_FUNCTION(surface, SetTextPos, SurfaceSetTextPos);

static int SurfaceGetTextPos(ILuaRuntime* lua)
{
    int x = 0, y = 0;
    Surface()->DrawGetTextPos(x, y);
    lua->PushNumber(x);
    lua->PushNumber(y);
    return 2;
}
LUA_FUNCTION(surface, GetTextPos, SurfaceGetTextPos);

static int SurfaceScreenWidth(ILuaRuntime* lua)
{
    int wide = 0, tall = 0;
    Surface()->GetScreenSize(wide, tall);
    lua->PushNumber(wide);
    return 1;
}
LUA_FUNCTION(surface, ScreenWidth, SurfaceScreenWidth);
// ScrW is the same function under a global name, so both forms report the same width.
LUA_GLOBAL_FUNCTION(ScrW, SurfaceScreenWidth);

static int SurfaceScreenHeight(ILuaRuntime* lua)
{
    int wide = 0, tall = 0;
    Surface()->GetScreenSize(wide, tall);
    lua->PushNumber(tall);
    return 1;
}
LUA_FUNCTION(surface, ScreenHeight, SurfaceScreenHeight);
LUA_GLOBAL_FUNCTION(ScrH, SurfaceScreenHeight);

// ---- textures and materials ---------------------------------------------------------------------

static int SurfaceGetTextureID(ILuaRuntime* lua)
{
    const char* given = lua->CheckString(1);
    // The file is a material, and loaded by this name.
    const char* name = IsMaterialPathAllowed(given) ? given : "";
    vgui::ISurface* surface = Surface();
    // The lookup comes first so that asking again for a known name reuses its id. Without it, a
    // paint function calling this every frame would create a new id each time.
    int id = surface->DrawGetTextureId(name);
    if (id == -1)
    {
        id = surface->CreateNewTextureID(false);
        surface->DrawSetTextureFile(id, name, false, false);
    }
    lua->PushNumber(id);
    return 1;
}
LUA_FUNCTION(surface, GetTextureID, SurfaceGetTextureID);

static int SurfaceGetTextureNameByID(ILuaRuntime* lua)
{
    char name[260] = {};
    if (!Surface()->DrawGetTextureFile(IntArg(lua, 1), name, sizeof(name)))
        name[0] = '\0';
    // The last byte is forced to zero so that PushString stops inside the buffer even if the
    // surface filled all of it. A failed lookup gives the script an empty string, not an error.
    name[sizeof(name) - 1] = '\0';
    lua->PushString(name);
    return 1;
}
LUA_FUNCTION(surface, GetTextureNameByID, SurfaceGetTextureNameByID);

static int SurfaceSetTexture(ILuaRuntime* lua)
{
    Surface()->DrawSetTexture(IntArg(lua, 1));
    return 0;
}
LUA_FUNCTION(surface, SetTexture, SurfaceSetTexture);

static int SurfaceSetMaterial(ILuaRuntime* lua)
{
    IMaterial* material = GetMaterialArg(lua, 1);
    // A collected material is no material to bind.
    if (!material)
        LuaIMaterialClass().RaiseNull(lua);
    // RaiseNull is relied on not to return, since material is used below without another test.
    IMatSystemSurface* matSurface = MatSurface(lua, "surface.SetMaterial");
    if (!matSurface)
        return 0;
    vgui::ISurface* surface = Surface();
    // The id is created on the first call and reused from then on. Each call replaces the material
    // behind it, so a shape must be drawn before the next SetMaterial.
    if (g_SurfaceMaterialTextureId == -1)
        g_SurfaceMaterialTextureId = surface->CreateNewTextureID(false);
    matSurface->DrawSetTextureMaterial(g_SurfaceMaterialTextureId, material);
    // The material is attached to the id before the id is made current for the following textured
    // shapes.
    surface->DrawSetTexture(g_SurfaceMaterialTextureId);
    return 0;
}
LUA_FUNCTION(surface, SetMaterial, SurfaceSetMaterial);

static int SurfaceGetTextureSize(ILuaRuntime* lua)
{
    int wide = 0, tall = 0;
    Surface()->DrawGetTextureSize(IntArg(lua, 1), wide, tall);
    lua->PushNumber(wide);
    lua->PushNumber(tall);
    return 2;
}
LUA_FUNCTION(surface, GetTextureSize, SurfaceGetTextureSize);

static int SurfaceDrawTexturedRect(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawTexturedRect", "KVOD");
    const int x = IntArg(lua, 1), y = IntArg(lua, 2), w = IntArg(lua, 3), h = IntArg(lua, 4);
    Surface()->DrawTexturedRect(x, y, Sum(x, w), Sum(y, h));
    return 0;
}
LUA_FUNCTION(surface, DrawTexturedRect, SurfaceDrawTexturedRect);

static int SurfaceDrawTexturedRectUV(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawTexturedRectUV", "KVOD");
    const int x = IntArg(lua, 1), y = IntArg(lua, 2), w = IntArg(lua, 3), h = IntArg(lua, 4);
    const float u0 = LuaNumberToFloat(lua->CheckNumber(5));
    const float v0 = LuaNumberToFloat(lua->CheckNumber(6));
    const float u1 = LuaNumberToFloat(lua->CheckNumber(7));
    const float v1 = LuaNumberToFloat(lua->CheckNumber(8));
    // The first u, v pair belongs to the top left corner and the second to the bottom right; 0, 0,
    // 1, 1 maps the whole texture.
    Surface()->DrawTexturedSubRect(x, y, Sum(x, w), Sum(y, h), u0, v0, u1, v1);
    return 0;
}
LUA_FUNCTION(surface, DrawTexturedRectUV, SurfaceDrawTexturedRectUV);

static int SurfaceDrawTexturedRectRotated(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawTexturedRectRotated", "KVOD");
    const float x = float(IntArg(lua, 1)), y = float(IntArg(lua, 2));
    const float w = float(IntArg(lua, 3)), h = float(IntArg(lua, 4));
    const double rotation = lua->CheckNumber(5);
    // (x, y) is the centre; a positive rotation turns counter-clockwise.
    const float a = LuaNumberToFloat(-rotation * 0.017453292519943295);
    const float c = std::cos(a), s = std::sin(a);
    vgui::Vertex_t* v = s_RotatedVertices;
    // This is the texture's top left corner after turning about the centre. With centre (200,100),
    // w = 100, h = 50 and rotation 90, c is 0 and s is -1, which puts it at (175,150), the lower
    // left on screen.
    v[0] = {x - w / 2 * c + h / 2 * s, y - w / 2 * s - h / 2 * c, 0.0f, 0.0f};
    // The other corners are the first one plus the turned edges, so v[0] must be filled before
    // them. In the same example they are (175,50), (225,50) and (225,150).
    v[1] = {v[0].x + w * c, v[0].y + w * s, 1.0f, 0.0f};
    v[2] = {v[0].x + w * c - h * s, v[0].y + w * s + h * c, 1.0f, 1.0f};
    v[3] = {v[0].x - h * s, v[0].y + h * c, 0.0f, 1.0f};
    Surface()->DrawTexturedPolygon(4, v, true);
    return 0;
}
LUA_FUNCTION(surface, DrawTexturedRectRotated, SurfaceDrawTexturedRectRotated);

static int SurfaceDrawPoly(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawPoly", "KVOD");
    if (lua->TypeAt(1) != LuaType_Table)
        lua->TypeError("table", 1);
    // Reads a number member of the vertex table on top, 0 when it is none.
    auto member = [lua](const char* name) {
        // The field is pushed, read and popped again, so the vertex table is back on top for the
        // next member.
        lua->GetField(-1, name);
        const float value = lua->TypeAt(-1) == LuaType_Number ? LuaNumberToFloat(lua->ToNumber(-1)) : 0.0f;
        lua->Pop();
        return value;
    };
    int count = 0;
    // Reading stops at the first entry that is not a table, so a gap ends the polygon, and
    // vertices past 4095 are dropped without an error.
    while (count < 4095)
    {
        // Lua lists start at 1 while the vertex array starts at 0.
        lua->PushNumber(count + 1);
        lua->GetTable(1);
        if (lua->TypeAt(-1) != LuaType_Table)
        {
            // The entry that ended the list is still on the stack and must be removed too.
            lua->Pop();
            break;
        }
        vgui::Vertex_t& vertex = s_PolyVertices[count];
        vertex.x = member("x");
        vertex.y = member("y");
        vertex.u = member("u");
        vertex.v = member("v");
        lua->Pop();
        ++count;
    }
    Surface()->DrawTexturedPolygon(count, s_PolyVertices, true);
    return 0;
}
LUA_FUNCTION(surface, DrawPoly, SurfaceDrawPoly);

static int SurfaceDrawCircle(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawColoredCircle", "KVOD");
    const int x = IntArg(lua, 1), y = IntArg(lua, 2);
    const double radius = lua->CheckNumber(3);
    // Without a colour the current draw colour is used. A given one is set on the surface and
    // stays in force for later shapes; in number form it takes positions 4 to 7, alpha last.
    if (lua->TypeAt(4) != LuaType_Nil)
        Surface()->DrawSetColor(Color::FromPacked(ReadColorArgs(lua, 4)));
    IMatSystemSurface* matSurface = MatSurface(lua, "surface.DrawCircle");
    if (!matSurface)
        return 0;
    const double span = std::fabs(radius);
    // Segments follow the size of the radius within 8 to 64: 5 gives 8, 20.7 gives 20 and 100
    // gives 64. NaN fails ordinary comparisons, so span != span catches it before a cast to int
    // that would be undefined.
    const int segments = int(span < 8.0 || span != span ? 8.0 : span > 64.0 ? 64.0 : span);
    matSurface->DrawOutlinedCircle(x, y, LuaNumberToInt(radius), segments);
    return 0;
}
LUA_FUNCTION(surface, DrawCircle, SurfaceDrawCircle);

// ---- sound and state ----------------------------------------------------------------------------

static int SurfacePlaySound(ILuaRuntime* lua)
{
    Surface()->PlaySound(lua->CheckString(1));
    return 0;
}
LUA_FUNCTION(surface, PlaySound, SurfacePlaySound);

static int SurfaceSetAlphaMultiplier(ILuaRuntime* lua)
{
    Surface()->DrawSetAlphaMultiplier(LuaNumberToFloat(lua->CheckNumber(1)));
    return 0;
}
LUA_FUNCTION(surface, SetAlphaMultiplier, SurfaceSetAlphaMultiplier);

static int SurfaceGetAlphaMultiplier(ILuaRuntime* lua)
{
    lua->PushNumber(Surface()->DrawGetAlphaMultiplier());
    return 1;
}
LUA_FUNCTION(surface, GetAlphaMultiplier, SurfaceGetAlphaMultiplier);

static int SurfaceGetPanelPaintState(ILuaRuntime* lua)
{
    vgui::ISurface* surface = Surface();
    int translateX = 0, translateY = 0;
    surface->GetPaintTranslation(translateX, translateY);
    int left = 0, top = 0, right = 0, bottom = 0;
    bool disabled = false;
    surface->GetClippingRect(left, top, right, bottom, disabled);
    // Seven slots are reserved: the six numbers in the list below and the scissor flag added after
    // it.
    lua->CreateTable(0, 7);
    const struct
    {
        const char* name;
        int value;
    } members[] = {{"translate_x", translateX}, {"translate_y", translateY}, {"scissor_left", left},
                   {"scissor_top", top},        {"scissor_right", right},   {"scissor_bottom", bottom}};
    for (const auto& member : members)
    {
        lua->PushString(member.name);
        lua->PushNumber(member.value);
        lua->SetTable(-3);
    }
    lua->PushString("scissor_enabled");
    // The surface reports whether clipping is disabled, while scripts are told whether it is
    // enabled, hence the negation.
    lua->PushBoolean(!disabled);
    lua->SetTable(-3);
    return 1;
}
LUA_FUNCTION(surface, GetPanelPaintState, SurfaceGetPanelPaintState);

static int SurfaceGetScissorRect(ILuaRuntime* lua)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool disabled = false;
    Surface()->GetClippingRect(left, top, right, bottom, disabled);
    // Five values are returned, the enabled flag first; the last two are the right and bottom
    // edges, not a width and height.
    lua->PushBoolean(!disabled);
    lua->PushNumber(left);
    lua->PushNumber(top);
    lua->PushNumber(right);
    lua->PushNumber(bottom);
    return 5;
}
LUA_FUNCTION(surface, GetScissorRect, SurfaceGetScissorRect);

// Switches 2D clipping off (true) or on (anything else) and answers whether
// it was off.
static int DisableClipping(ILuaRuntime* lua, const char* function)
{
    IMatSystemSurface* matSurface = MatSurface(lua, function);
    if (!matSurface)
        return 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool wasDisabled = false;
    // The old state must be read before the switch below, or the answer would be the new state. A
    // script can keep the answer and pass it back later to restore clipping.
    matSurface->GetClippingRect(left, top, right, bottom, wasDisabled);
    matSurface->DisableClipping(lua->ToBoolean(1));
    lua->PushBoolean(wasDisabled);
    return 1;
}

// This and the global form differ only in the name shown when the material surface is missing.
static int SurfaceDisableClipping(ILuaRuntime* lua)
{
    return DisableClipping(lua, "surface.DisableClipping");
}
LUA_FUNCTION(surface, DisableClipping, SurfaceDisableClipping);

static int GlobalDisableClipping(ILuaRuntime* lua)
{
    return DisableClipping(lua, "DisableClipping");
}
LUA_GLOBAL_FUNCTION(DisableClipping, GlobalDisableClipping);
