// Global script functions: printing, script loading, metatables, clocks,
// colour conversions, localisation and type tests.
#include <cstdio>
#include <string>

#include "engine/ivengineclient.h"
#include "foyer/Globals.h"
#include "lua/ColourConversions.h"
#include "lua/LuaNumber.h"
#include "lua/LuaUser.h"
#include "tier0/platform.h"
#include "tier3/tier3.h"
#include "vgui/ILocalize.h"
#include "vgui/ISystem.h"

namespace
{
// tostring of the value at position, appended to text; failText when the
// conversion gives no text.
void AppendToString(ILuaRuntime* lua, int position, std::string& text, const char* failText)
{
    // The table that supplied tostring is removed once the function is read, leaving just function
    // and argument for the call. PushValue runs with the function already on the stack, so
    // position must be an absolute index; a negative one would count from the new top.
    lua->PushSpecial(0);
    lua->GetField(-1, "tostring");
    lua->Remove(-2);
    lua->PushValue(position);
    const char* converted = lua->CallForString(1);
    text += converted ? converted : failText;
}

// Texts are joined without a separator, so the arguments "a" and 1 give "a1", and no arguments
// give an empty text. The count is read once, before the conversions use the stack.
std::string JoinArguments(ILuaRuntime* lua, const char* failText)
{
    std::string text;
    const int count = lua->GetTop();
    for (int i = 1; i <= count; ++i)
        AppendToString(lua, i, text, failText);
    return text;
}

// Member key of the table at position as a number, or def when it is not one.
double NumberMember(ILuaRuntime* lua, int position, const char* key, double def)
{
    lua->GetField(position, key);
    // The type must be exactly number: a numeric text such as "12" gives def as well. The member
    // is popped either way, so the stack ends as it began.
    const double value = lua->TypeAt(-1) == LuaType_Number ? lua->ToNumber(-1) : def;
    lua->Pop();
    return value;
}

// Anything but nil counts as set, false included.
bool MemberIsSet(ILuaRuntime* lua, int position, const char* key)
{
    lua->GetField(position, key);
    const bool set = lua->TypeAt(-1) != LuaType_Nil;
    lua->Pop();
    return set;
}

// Keeps the low eight bits instead of clamping, so 256 becomes 0, 300 becomes 44 and -1 becomes
// 255.
int ColourChannel(double value)
{
    return LuaNumberToInt(value) & 0xff;
}

// A channel that is missing or not a number counts as 255, so an empty table gives opaque white
// and a colour without "a" is opaque.
Color ColourMembers(ILuaRuntime* lua, int position)
{
    return Color(ColourChannel(NumberMember(lua, position, "r", 255)), ColourChannel(NumberMember(lua, position, "g", 255)),
                 ColourChannel(NumberMember(lua, position, "b", 255)), ColourChannel(NumberMember(lua, position, "a", 255)));
}

int GlobalDebugInfo(ILuaRuntime* lua)
{
    const int line = LuaNumberToInt(lua->CheckNumber(1));
    const char* text = lua->CheckString(2);
    // Both arguments are checked before this test, so a bad call is reported even without an
    // engine client.
    if (g_pEngineClient)
        g_pEngineClient->PrintDebugLine(line, "%s", text);
    return 0;
}

int GlobalMsg(ILuaRuntime* lua)
{
    const std::string text = JoinArguments(lua, "Msg tostring ERROR");
    // The text goes through "%s" so that percent signs written by a script print as they are.
    lua->PrintFormatted("%s", text.c_str());
    return 0;
}

int GlobalMsgN(ILuaRuntime* lua)
{
    std::string text = JoinArguments(lua, "MsgN tostring ERROR");
    text += '\n';
    lua->PrintFormatted("%s", text.c_str());
    return 0;
}

// Colour tables act as switches between runs of text: for red, "a", "b", blue, "c" it prints "ab"
// in red, then "c" in blue. Text before any colour uses the default set here.
int GlobalMsgC(ILuaRuntime* lua)
{
    Color colour(0, 200, 255, 255);
    if (lua->TypeAt(1) == LuaType_Table)
        colour = ColourMembers(lua, 1);
    std::string text;
    const int count = lua->GetTop();
    for (int i = 1; i <= count; ++i)
    {
        // Only a table with r, g and b counts as a colour; any other table is printed through
        // tostring. Pending text must be flushed before the colour changes, or it would print in
        // the new one.
        if (lua->TypeAt(i) == LuaType_Table && MemberIsSet(lua, i, "r") && MemberIsSet(lua, i, "g") &&
            MemberIsSet(lua, i, "b"))
        {
            if (!text.empty())
            {
                lua->PrintColouredFormatted(colour, "%s", text.c_str());
                text.clear();
            }
            colour = ColourMembers(lua, i);
            continue;
        }
        AppendToString(lua, i, text, "MsgC tostring ERROR");
    }
    // Prints what followed the last colour; the text is empty when a colour came last or there
    // were no arguments.
    lua->PrintColouredFormatted(colour, "%s", text.c_str());
    return 0;
}

int GlobalInclude(ILuaRuntime* lua)
{
    const std::string path = lua->CheckString(1);
    const std::string current = lua->CurrentScriptPath();
    const int top = lua->GetTop();
    lua->RunScriptFile(path.c_str(), true, true, current.c_str(), false);
    // Whatever the file left above the old top becomes the result of include, so a file returning
    // two values makes include return two. A stack that did not grow gives none.
    const int pushed = lua->GetTop() - top;
    return pushed > 0 ? pushed : 0;
}

int GlobalFindMetaTable(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    return lua->MetatableByName(name, LuaType_None) ? 1 : 0;
}

int GlobalRegisterMetaTable(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    if (lua->TypeAt(2) != LuaType_Table)
        lua->TypeError("table", 2);
    lua->RegisterMetaTable(name, lua->ObjectAt(2));
    return 0;
}

int GlobalSysTime(ILuaRuntime* lua)
{
    lua->PushNumber(Plat_FloatTime());
    return 1;
}

int GlobalCurTime(ILuaRuntime* lua)
{
    // Gives 0 while there is no VGUI system. SysTime reads the platform clock instead, so the two
    // come from different sources.
    lua->PushNumber(g_pVGuiSystem ? g_pVGuiSystem->GetCurrentTime() : 0.0);
    return 1;
}

int GlobalHSVToColor(ILuaRuntime* lua)
{
    const float h = LuaNumberToFloat(lua->CheckNumber(1));
    const float s = LuaNumberToFloat(lua->CheckNumber(2));
    const float v = LuaNumberToFloat(lua->CheckNumber(3));
    lua->PushColour(HSVToRGB(h, s, v).Packed());
    return 1;
}

int GlobalHSLToColor(ILuaRuntime* lua)
{
    const float h = LuaNumberToFloat(lua->CheckNumber(1));
    const float s = LuaNumberToFloat(lua->CheckNumber(2));
    const float l = LuaNumberToFloat(lua->CheckNumber(3));
    lua->PushColour(HSLToRGB(h, s, l).Packed());
    return 1;
}

// One body serves both conversions, with Convert chosen at compile time. Unlike ColourMembers it
// does not cut channels to eight bits, so 300 reaches Convert as 300; alpha is ignored.
template <HueColour (*Convert)(int, int, int)>
int ColourToHue(ILuaRuntime* lua)
{
    if (lua->TypeAt(1) != LuaType_Table)
        lua->TypeError("table", 1);
    const int r = LuaNumberToInt(NumberMember(lua, 1, "r", 255));
    const int g = LuaNumberToInt(NumberMember(lua, 1, "g", 255));
    const int b = LuaNumberToInt(NumberMember(lua, 1, "b", 255));
    const HueColour result = Convert(r, g, b);
    lua->PushNumber(result.hue);
    lua->PushNumber(result.saturation);
    lua->PushNumber(result.third);
    return 3;
}

int GlobalLocalize(ILuaRuntime* lua)
{
    const char* token = lua->CheckString(1);
    char key[128];
    // The buffer holds the "#", up to 126 characters of the token and the terminator; a longer
    // token is cut.
    snprintf(key, sizeof(key), "#%s", token);
    if (g_pVGuiLocalize && g_pVGuiLocalize->Find(key))
    {
        // A known token returns its key, such as "#ok" for "ok", not the translated text.
        // Otherwise the second argument is returned if it is a string, else the token as it was
        // given.
        lua->PushString(key);
        return 1;
    }
    if (lua->TypeAt(2) == LuaType_String)
        lua->PushValue(2);
    else
        lua->PushValue(1);
    return 1;
}

int GlobalRunString(ILuaRuntime* lua)
{
    const char* code = lua->CheckString(1);
    const char* identifier = lua->OptString(2, "RunString(Ex)");
    // With a nil third argument errors are handled by the run itself and the script gets nothing
    // back. An explicit false asks for the error text as the return value instead.
    if (lua->TypeAt(3) == LuaType_Nil)
    {
        lua->RunCode(identifier, "", code, true, true, true, true);
        return 0;
    }
    const bool handleError = lua->ToBoolean(3);
    const int top = lua->GetTop();
    const bool ok = lua->RunCode(identifier, "", code, true, handleError, handleError, true);
    const int left = lua->GetTop() - top;
    if (!ok && !handleError && left > 0)
    {
        // Only the error text goes back.
        if (left > 1)
            lua->Pop(left - 1);
        return 1;
    }
    // Leftovers are dropped on the other paths, which return nothing.
    if (left > 0)
        lua->Pop(left);
    return 0;
}

int GlobalRequire(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    // "timer" is accepted without loading a module. The std::string makes this a comparison of
    // contents, not of pointers.
    if (std::string(name) == "timer")
        return 0;
    lua->RequireModule(name);
    return 0;
}

template <int TypeId>
int IsType(ILuaRuntime* lua)
{
    lua->PushBoolean(lua->IsTypeAt(1, TypeId));
    return 1;
}
} // namespace

// Each line adds an entry to the global library during static initialisation; the first one to run
// also creates and activates that library.
LUA_GLOBAL_FUNCTION(DebugInfo, GlobalDebugInfo);
LUA_GLOBAL_FUNCTION(Msg, GlobalMsg);
LUA_GLOBAL_FUNCTION(MsgN, GlobalMsgN);
LUA_GLOBAL_FUNCTION(MsgC, GlobalMsgC);
LUA_GLOBAL_FUNCTION(include, GlobalInclude);
LUA_GLOBAL_FUNCTION(FindMetaTable, GlobalFindMetaTable);
LUA_GLOBAL_FUNCTION(RegisterMetaTable, GlobalRegisterMetaTable);
LUA_GLOBAL_FUNCTION(SysTime, GlobalSysTime);
// An alias copies the function pointer out of the named entry, so it must stay below that entry's
// line.
LUA_GLOBAL_ALIAS(VGUIFrameTime, SysTime);
LUA_GLOBAL_FUNCTION(CurTime, GlobalCurTime);
LUA_GLOBAL_ALIAS(UnPredictedCurTime, CurTime);
LUA_GLOBAL_FUNCTION(HSVToColor, GlobalHSVToColor);
LUA_GLOBAL_FUNCTION(HSLToColor, GlobalHSLToColor);
// The macro splits its arguments at commas outside parentheses, so a template used here can take
// just one argument in its angle brackets.
LUA_GLOBAL_FUNCTION(ColorToHSV, ColourToHue<RGBToHSV>);
LUA_GLOBAL_FUNCTION(ColorToHSL, ColourToHue<RGBToHSL>);
LUA_GLOBAL_FUNCTION(Localize, GlobalLocalize);
LUA_GLOBAL_FUNCTION(RunString, GlobalRunString);
LUA_GLOBAL_ALIAS(RunStringEx, RunString);
LUA_GLOBAL_FUNCTION(require, GlobalRequire);
LUA_GLOBAL_FUNCTION(istable, IsType<LuaType_Table>);
LUA_GLOBAL_FUNCTION(isstring, IsType<LuaType_String>);
LUA_GLOBAL_FUNCTION(isnumber, IsType<LuaType_Number>);
LUA_GLOBAL_FUNCTION(isvector, IsType<LuaType_Vector>);
LUA_GLOBAL_FUNCTION(isangle, IsType<LuaType_Angle>);
LUA_GLOBAL_FUNCTION(isbool, IsType<LuaType_Bool>);
LUA_GLOBAL_FUNCTION(isfunction, IsType<LuaType_Function>);
LUA_GLOBAL_FUNCTION(isentity, IsType<LuaType_Entity>);
LUA_GLOBAL_FUNCTION(ispanel, IsType<LuaType_Panel>);
LUA_GLOBAL_FUNCTION(ismatrix, IsType<LuaType_Matrix>);
