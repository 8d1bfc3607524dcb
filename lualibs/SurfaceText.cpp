// Text and fonts of the surface library: the script font registry
// (surface.CreateFont, surface.SetFont, ReapplyLuaFonts, the console listing
// "lua_dumpfonts_menu"), text drawing and measuring with the phrase lookup of
// "#" tokens, and the cache of composed alternative phrases.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <strings.h>
#include <unordered_map>

#include "filesystem.h"
#include "foyer/RootPanels.h"
#include "lua/LuaNumber.h"
#include "lua/LuaUser.h"
#include "lualibs/Surface.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier2/tier2.h"
#include "tier3/tier3.h"
#include "vgui/ILocalize.h"
#include "vgui/IScheme.h"
#include "vgui/ISurface.h"
#include "vgui_controls/Panel.h"

// Keeps fonts under script names and turns script text into wide text that the VGUI surface draws
// or measures. Creating a font stores its settings in a registry record and sends them to the
// surface; selecting one remembers its handle for measuring and gives the same handle to the
// surface for drawing. Because the settings stay in the registry, they can be sent again later
// under unchanged handles. Drawing and measuring resolve text the same way: a "#" token is tried
// as a phrase and otherwise used as it stands. The static buffers are reused without locking, so
// these calls belong on one thread.
LUA_LIBRARY_EXTERN(surface);

namespace
{
// Every font that scripts created, by name (byte order); never shrinks.
std::map<std::string, LuaFontRecord> LuaFontRegistry;

// The font surface.SetFont chose last (0 after a failed choice).
vgui::HFont g_SurfaceCurrentFont = 0;

// Wide text of surface.DrawText and surface.GetTextSize, and the phrase
// composition; static, so drawing text allocates nothing.
constexpr int kTextChars = 2048;
// Drawing and measuring have a buffer each, so measuring a text does not overwrite the wide text
// last converted for drawing.
wchar_t s_DrawTextBuffer[kTextChars];
wchar_t s_TextSizeBuffer[kTextChars];
// Holds the longest possible composition with room to spare: at most 511 phrase characters are
// used, and the replacement text adds eight.
wchar_t s_Composition[4096];

// Composed alternative phrases by their whole token. A token only counts
// up to where the alternative lookup still reads it, and the cache stops
// taking entries when full, so no token, however long or varied, grows it
// without bound; phrases that are not cached are composed anew each time.
std::unordered_map<std::string, std::wstring> g_LocalizeCache;
constexpr size_t kMaxCachedPhrases = 1024;
// A token of 126 characters including its "#" leaves 125, which with "#@" and the terminator
// exactly fills the 128 bytes of the alternative key. Two longer tokens could share a truncated
// key, so they are not stored.
constexpr size_t kMaxCachedTokenLength = 126;

vgui::ISurface* Surface()
{
    return g_pVGuiSurface;
}

// The scheme of the menu base panel, or null before there is one.
vgui::IScheme* MenuBaseScheme()
{
    // Looked up at each call, so a base panel created or given another scheme later is picked up
    // without any state to refresh here.
    vgui::Panel* base = GetMenuBasePanel();
    if (!base || !g_pVGuiSchemeManager)
        return nullptr;
    return g_pVGuiSchemeManager->GetIScheme(base->GetScheme());
}

// Answers 0 both when there is no scheme yet and when the scheme gives no font, so callers test a
// single value.
vgui::HFont SchemeFont(const char* name)
{
    vgui::IScheme* scheme = MenuBaseScheme();
    return scheme ? scheme->GetFont(name, false) : 0;
}

// Sends a record's stored settings to the surface under its existing handle. Requires a surface;
// succeeded may be null when the caller has no use for the result.
void SendGlyphSet(const LuaFontRecord& record, bool* succeeded)
{
    bool ok = Surface()->SetFontGlyphSet(record.handle, record.face.c_str(), LuaNumberToInt(record.size),
                                         LuaNumberToInt(record.weight), record.blur, record.scanlines, record.flags,
                                         record.extended);
    if (succeeded)
        *succeeded = ok;
}

// The wide text to draw or measure for a script text: the phrase of a "#"
// token when a table knows it, else the text itself.
const wchar_t* ResolveText(const char* text, wchar_t* buffer)
{
    // The first character is read without a test, so text must not be null; an empty text simply
    // goes on to the plain conversion.
    if (text[0] == '#')
    {
        ILanguageLookup* phrases = g_pFullFileSystem ? g_pFullFileSystem->GetLanguageLookup() : nullptr;
        // The language lookup takes the token without its "#", while LocalizeCached below takes it
        // whole.
        if (phrases && phrases->Find(text + 1, buffer, kTextChars))
        {
            // Ends the text inside the buffer even when the phrase filled it, since callers run
            // wcslen over the result.
            buffer[kTextChars - 1] = L'\0';
            return buffer;
        }
        // This result does not live in buffer: it belongs to the localizer, the phrase cache or
        // the composition buffer. Use it before the next lookup.
        if (const wchar_t* cached = LocalizeCached(text))
            return cached;
    }
    // The size is passed in bytes, not characters: with a four-byte wchar_t, 2048 characters are
    // 8192 bytes.
    V_UTF8ToUnicode(text, buffer, int(kTextChars * sizeof(wchar_t)));
    return buffer;
}

void DumpLuaFontsCommand(const CCommand&)
{
    DumpLuaFonts();
}

ConCommand lua_dumpfonts_menu("lua_dumpfonts_menu", DumpLuaFontsCommand,
                              "Dumps all the fonts registered on the menu state using surface.CreateFont", 0);
} // namespace

// ---- the registry -----------------------------------------------------------------------------

vgui::HFont LuaFontHandleForName(const char* name)
{
    auto it = LuaFontRegistry.find(name ? name : "");
    return it == LuaFontRegistry.end() ? 0 : it->second.handle;
}

// Searches the records one by one, as the registry is ordered by name and not by handle. The
// returned pointer refers to the record's own string and lasts until that name is assigned again.
const char* LuaFontNameForHandle(vgui::HFont handle)
{
    for (const auto& [name, record] : LuaFontRegistry)
        if (record.handle == handle)
            return record.name.c_str();
    return nullptr;
}

bool IsLuaFontName(const char* name)
{
    return LuaFontRegistry.count(name ? name : "") != 0;
}

LuaFontRecord& FindOrAddLuaFont(const char* name)
{
    // An existing name keeps its record and handle, so text already using the handle follows the
    // new settings. A new record has a handle but no name, face or glyph set yet; the caller fills
    // it and sends it. Map nodes do not move, so the reference outlives later insertions.
    auto [it, added] = LuaFontRegistry.try_emplace(name ? name : "");
    if (added)
        it->second.handle = Surface()->CreateFont();
    return it->second;
}

void ReapplyLuaFonts()
{
    // Tested here because SendGlyphSet uses the surface without a test of its own.
    if (!Surface())
        return;
    for (const auto& [name, record] : LuaFontRegistry)
        SendGlyphSet(record, nullptr);
}

void DumpLuaFonts()
{
    for (const auto& [name, record] : LuaFontRegistry)
        Msg("%s:\t\t%s %g %g\t\t(Blur: %i, Scanlines: %i, Extended: %i, Flags: %i)\n", record.name.c_str(),
            record.face.c_str(), double(record.size), double(record.weight), record.blur, record.scanlines,
            record.extended ? 1 : 0, record.flags);
    Msg("\tTotal Lua fonts: %i (Use vgui_spew_fonts for engine fonts)\n", int(LuaFontRegistry.size()));
}

// ---- the phrase cache ---------------------------------------------------------------------------

const wchar_t* LocalizeCached(const char* token)
{
    PROFILE_BUDGET_SCOPE("Localize_Find", "KVOD");
    if (!token || !g_pVGuiLocalize)
        return nullptr;
    // A direct translation wins over a composed one, so the cache is consulted just for tokens the
    // localizer does not know itself.
    if (const wchar_t* text = g_pVGuiLocalize->Find(token))
        return text;
    const size_t tokenLength = std::strlen(token);
    // The key is the token as given: "#name" and "name" lead to the same alternative but take
    // separate entries. Entries are not erased here, and rehashing leaves them in place, so the
    // returned pointer stays usable.
    if (auto it = g_LocalizeCache.find(token); it != g_LocalizeCache.end())
        return it->second.c_str();

    char alternative[128];
    // Both "#name" and "name" become "#@name"; snprintf cuts longer tokens to fit and still
    // terminates them.
    snprintf(alternative, sizeof(alternative), "#@%s", token[0] == '#' ? token + 1 : token);
    const wchar_t* phrase = g_pVGuiLocalize->Find(alternative);
    if (!phrase)
        return nullptr;

    // The first "}" in the first 511 characters closes the last "{" before it.
    const size_t length = std::min<size_t>(wcslen(phrase), 511);
    // The largest size_t marks a brace that was not found, since 0 is a real position.
    size_t open = size_t(-1), close = size_t(-1);
    for (size_t i = 0; i < length; ++i)
    {
        if (phrase[i] == L'{')
            open = i;
        else if (phrase[i] == L'}')
        {
            close = i;
            break;
        }
    }
    // Without a complete pair there is nothing to replace. A phrase that opens with the brace is
    // also answered with null, leaving the caller to show the token itself.
    if (close == size_t(-1) || open == size_t(-1) || open == 0)
        return nullptr;

    static const wchar_t kNone[] = L"< NONE >";
    const size_t noneLength = wcslen(kNone);
    size_t n = 0;
    // Joins the text before the brace, the replacement and the text after it. For "Press {key}
    // now", open is 6, close is 10 and length is 15, so 6 + 8 + 4 characters give "Press < NONE >
    // now". Anything past the 511th character is dropped.
    wmemcpy(s_Composition, phrase, open);
    n += open;
    wmemcpy(s_Composition + n, kNone, noneLength);
    n += noneLength;
    wmemcpy(s_Composition + n, phrase + close + 1, length - close - 1);
    n += length - close - 1;
    s_Composition[n] = L'\0';

    if (tokenLength <= kMaxCachedTokenLength && g_LocalizeCache.size() < kMaxCachedPhrases)
        g_LocalizeCache.emplace(token, std::wstring(s_Composition, n));
    // The call that composes a phrase returns the shared buffer even if it also stored a copy, so
    // the next composition overwrites this text.
    return s_Composition;
}

// ---- script functions -------------------------------------------------------------------------

static int SurfaceCreateFont(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.CreateFont", "KVOD");
    const std::string name = lua->CheckString(1);
    if (lua->TypeAt(2) != LuaType_Table)
        lua->TypeError("table", 2);
    ILuaObject* settings = lua->ObjectAt(2);
    if (std::strlen(settings->GetMemberString("font", "")) > 31)
        lua->ArgError(2, "font name is too long");
    std::string face = settings->GetMemberString("font", "Arial");
    // Read twice, the member could answer a different text the second time.
    if (face.size() > 31)
        lua->ArgError(2, "font name is too long");

    // A name from the script registry is no typeface the system could load, so the font falls back
    // to Tahoma with a warning and creation goes on.
    if (IsLuaFontName(face.c_str()))
    {
        DevWarning("Tried to create font '%s' from a game font '%s', not supported!\n", name.c_str(), face.c_str());
        face = "Tahoma";
    }
    // A scheme entry may share its name with a real typeface. The name is kept when the entry's
    // face matches it, ignoring case; otherwise it is just a scheme alias and Tahoma replaces it.
    if (vgui::HFont schemeFont = SchemeFont(face.c_str()))
    {
        const char* schemeFace = Surface()->GetFontName(schemeFont);
        if (strcasecmp(schemeFace ? schemeFace : "", face.c_str()) != 0)
        {
            DevWarning("Tried to create font '%s' from a game font '%s', not supported!\n", name.c_str(),
                       face.c_str());
            face = "Tahoma";
        }
    }

    // Creating a name again overwrites its settings in place. All fields are assigned below, so
    // nothing of the earlier definition remains.
    LuaFontRecord& record = FindOrAddLuaFont(name.c_str());
    record.name = name;
    record.face = face;
    record.extended = settings->GetMemberBool("extended", false);
    record.size = settings->GetMemberFloat("size", 13.0f);
    record.weight = settings->GetMemberFloat("weight", 500.0f);
    record.blur = LuaNumberToInt(settings->GetMemberFloat("blursize", 0.0f));
    record.scanlines = LuaNumberToInt(settings->GetMemberFloat("scanlines", 0.0f));
    record.flags = 0;

    // The clamps act on the stored record, so a later reapply sends the same values: size 300
    // becomes 255, size 2 becomes 4 and blur 100 becomes 80.
    if (record.size > 255.0f)
        record.size = 255.0f;
    if (record.size < 4.0f)
        record.size = 4.0f;
    if (record.blur > 80)
        record.blur = 80;
    if (record.blur < 0)
        record.blur = 0;

    const struct
    {
        const char* member;
        bool byDefault;
        int flag;
    } flags[] = {
        {"antialias", true, vgui::FONTFLAG_ANTIALIAS}, {"underline", false, vgui::FONTFLAG_UNDERLINE},
        {"italic", false, vgui::FONTFLAG_ITALIC},      {"strikeout", false, vgui::FONTFLAG_STRIKEOUT},
        {"symbol", false, vgui::FONTFLAG_SYMBOL},      {"rotary", false, vgui::FONTFLAG_ROTARY},
        {"shadow", false, vgui::FONTFLAG_DROPSHADOW},  {"additive", false, vgui::FONTFLAG_ADDITIVE},
        {"outline", false, vgui::FONTFLAG_OUTLINE},
    };
    // The mask was cleared above and is rebuilt from the members. Settings that name none of them
    // give antialiasing alone; italic = true adds the italic bit to it.
    for (const auto& flag : flags)
        if (settings->GetMemberBool(flag.member, flag.byDefault))
            record.flags |= flag.flag;

    bool created = false;
    // On failure the record stays registered, so its name still resolves and ReapplyLuaFonts tries
    // it again.
    SendGlyphSet(record, &created);
    if (created)
        Surface()->ResetFontCaches();
    else
        lua->ReportErrorFormatted("Failed to create font '%s' from '%s'!\n", name.c_str(), face.c_str());
    return 0;
}
LUA_FUNCTION(surface, CreateFont, SurfaceCreateFont);

static int SurfaceSetFont(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    g_SurfaceCurrentFont = LuaFontHandleForName(name);
    // Script fonts take precedence over scheme fonts of the same name.
    if (!g_SurfaceCurrentFont)
        g_SurfaceCurrentFont = SchemeFont(name);
    // After a failure the surface keeps its previous drawing font, but surface.GetTextSize returns
    // nothing until a later choice succeeds.
    if (!g_SurfaceCurrentFont)
    {
        lua->ReportErrorFormatted("'%s' isn't a valid font\n", name);
        return 0;
    }
    Surface()->DrawSetTextFont(g_SurfaceCurrentFont);
    return 0;
}
LUA_FUNCTION(surface, SetFont, SurfaceSetFont);

static int SurfaceDrawText(ILuaRuntime* lua)
{
    PROFILE_BUDGET_SCOPE("surface.DrawText", "KVOD");
    vgui::FontDrawType_t drawType = vgui::FONT_DRAW_DEFAULT;
    // Nil leaves the blend choice to the font; an explicit false differs from nil, as it forces
    // non-additive drawing.
    if (lua->TypeAt(2) != LuaType_Nil)
        drawType = lua->ToBoolean(2) ? vgui::FONT_DRAW_ADDITIVE : vgui::FONT_DRAW_NONADDITIVE;
    const wchar_t* text = ResolveText(lua->CheckString(1), s_DrawTextBuffer);
    Surface()->DrawPrintText(text, int(wcslen(text)), drawType);
    return 0;
}
LUA_FUNCTION(surface, DrawText, SurfaceDrawText);

static int SurfaceGetTextSize(ILuaRuntime* lua)
{
    // With no font chosen the script receives no values at all, not a width and height of zero.
    if (!g_SurfaceCurrentFont)
        return 0;
    const wchar_t* text = ResolveText(lua->CheckString(1), s_TextSizeBuffer);
    int wide = 0, tall = 0;
    Surface()->GetTextSize(g_SurfaceCurrentFont, text, wide, tall);
    lua->PushNumber(wide);
    lua->PushNumber(tall);
    return 2;
}
LUA_FUNCTION(surface, GetTextSize, SurfaceGetTextSize);
