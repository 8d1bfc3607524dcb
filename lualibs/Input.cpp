// The input library: keyboard, mouse and input-system buttons, analog values,
// the cursor, key names and codes, the engine's bindings and key trapping.
// Every code a script gives is range-checked before it reaches the engine;
// out-of-range codes answer false, 0 or nothing.
#include <cstdint>

#include "engine/ivengineclient.h"
#include "foyer/Globals.h"
#include "inputsystem/iinputsystem.h"
#include "lua/LuaNumber.h"
#include "lua/LuaTypes.h"
#include "lua/LuaUser.h"
#include "tier3/tier3.h"
#include "vgui/IInput.h"

LUA_LIBRARY(input);

// Set by input.StartKeyTrapping, cleared when input.CheckKeyTrapping hands
// over the trapped key. Kept across restarts of the menu state.
bool g_KeyTrapping = false;

namespace
{
// Highest codes of each kind.
constexpr uint32_t kLastKey = KEY_LAST;                      // 106
constexpr uint32_t kLastButton = BUTTON_CODE_LAST - 1;       // 1041
constexpr uint32_t kLastAnalog = JOYSTICK_LAST_AXIS;         // 27

// Argument as a code: truncated toward zero to 32 bits and taken as
// unsigned, so negative codes are out of every range.
uint32_t CodeArg(ILuaRuntime* lua, int position)
{
    return static_cast<uint32_t>(LuaNumberToInt(lua->CheckNumber(position)));
}

bool IsMouseCode(uint32_t code)
{
    return code - uint32_t(MOUSE_FIRST) <= uint32_t(MOUSE_LAST - MOUSE_FIRST);
}

// Whether the cursor may be read or set: the game window is active (always
// when there is no engine client).
bool CursorAvailable()
{
    return !g_pEngineClient || g_pEngineClient->IsActiveApp();
}

typedef bool (vgui::IInput::*ButtonQuery)(int code);

template <ButtonQuery Query>
int KeyQuery(ILuaRuntime* lua)
{
    const uint32_t code = CodeArg(lua, 1);
    lua->PushBoolean(code <= kLastKey && g_pVGuiInput && (g_pVGuiInput->*Query)(int(code)));
    return 1;
}

template <ButtonQuery Query>
int MouseQuery(ILuaRuntime* lua)
{
    const uint32_t code = CodeArg(lua, 1);
    lua->PushBoolean(IsMouseCode(code) && g_pVGuiInput && (g_pVGuiInput->*Query)(int(code)));
    return 1;
}

int InputIsButtonDown(ILuaRuntime* lua)
{
    const uint32_t code = CodeArg(lua, 1);
    lua->PushBoolean(code <= kLastButton && g_pInputSystem && g_pInputSystem->IsButtonDown(ButtonCode_t(code)));
    return 1;
}

int InputGetAnalogValue(ILuaRuntime* lua)
{
    const uint32_t code = CodeArg(lua, 1);
    int value = 0;
    if (code <= kLastAnalog && g_pInputSystem)
        value = g_pInputSystem->GetAnalogValue(AnalogCode_t(code));
    lua->PushNumber(value);
    return 1;
}

// Either of two keys held down (the left one asked first).
bool EitherKeyDown(int left, int right)
{
    return g_pVGuiInput && (g_pVGuiInput->IsKeyDown(left) || g_pVGuiInput->IsKeyDown(right));
}

int InputIsShiftDown(ILuaRuntime* lua)
{
    lua->PushBoolean(EitherKeyDown(KEY_LSHIFT, KEY_RSHIFT));
    return 1;
}

int InputIsControlDown(ILuaRuntime* lua)
{
    lua->PushBoolean(EitherKeyDown(KEY_LCONTROL, KEY_RCONTROL));
    return 1;
}

int InputGetCursorPos(ILuaRuntime* lua)
{
    int x = 0, y = 0;
    if (CursorAvailable() && g_pVGuiInput)
        g_pVGuiInput->GetCursorPos(x, y);
    lua->PushNumber(x);
    lua->PushNumber(y);
    return 2;
}

int InputSetCursorPos(ILuaRuntime* lua)
{
    const int y = LuaNumberToInt(lua->CheckNumber(2));
    const int x = LuaNumberToInt(lua->CheckNumber(1));
    if (CursorAvailable() && g_pVGuiInput)
        g_pVGuiInput->SetCursorPos(x, y);
    return 0;
}

int InputGetKeyName(ILuaRuntime* lua)
{
    const uint32_t code = CodeArg(lua, 1);
    if (code - 1u >= kLastButton || !g_pInputSystem)
        return 0;
    const char* name = g_pInputSystem->ButtonCodeToString(ButtonCode_t(code));
    lua->PushString(name ? name : "");
    return 1;
}

int InputGetKeyCode(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    lua->PushNumber(g_pInputSystem ? g_pInputSystem->StringToButtonCode(name) : BUTTON_CODE_INVALID);
    return 1;
}

int InputStartKeyTrapping(ILuaRuntime*)
{
    if (g_pEngineClient)
        g_pEngineClient->StartKeyTrapping();
    g_KeyTrapping = true;
    return 0;
}

int InputIsKeyTrapping(ILuaRuntime* lua)
{
    lua->PushBoolean(g_KeyTrapping);
    return 1;
}

int InputCheckKeyTrapping(ILuaRuntime* lua)
{
    ButtonCode_t code = BUTTON_CODE_INVALID;
    if (!g_pEngineClient || !g_pEngineClient->CheckKeyTrapping(code))
        return 0;
    lua->PushNumber(code);
    g_KeyTrapping = false;
    return 1;
}

int InputLookupBinding(ILuaRuntime* lua)
{
    const char* binding = lua->CheckString(1);
    const bool exact = lua->TypeAt(2) != LuaType_Nil && lua->ToBoolean(2);
    if (!g_pEngineClient)
        return 0;
    const char* key = exact ? g_pEngineClient->LookupBindingExact(binding) : g_pEngineClient->LookupBinding(binding);
    if (!key)
        return 0;
    lua->PushString(key);
    return 1;
}

int InputLookupKeyBinding(ILuaRuntime* lua)
{
    const uint32_t code = CodeArg(lua, 1);
    if (code > kLastButton || !g_pEngineClient)
        return 0;
    const char* command = g_pEngineClient->GetBindingForKey(ButtonCode_t(code));
    if (!command)
        return 0;
    lua->PushString(command);
    return 1;
}
} // namespace

LUA_FUNCTION(input, IsButtonDown, InputIsButtonDown);
LUA_FUNCTION(input, GetAnalogValue, InputGetAnalogValue);
LUA_FUNCTION(input, IsMouseDown, MouseQuery<&vgui::IInput::IsMouseDown>);
LUA_FUNCTION(input, WasMousePressed, MouseQuery<&vgui::IInput::WasMousePressed>);
LUA_FUNCTION(input, WasMouseReleased, MouseQuery<&vgui::IInput::WasMouseReleased>);
LUA_FUNCTION(input, WasMouseDoublePressed, MouseQuery<&vgui::IInput::WasMouseDoublePressed>);
LUA_FUNCTION(input, IsKeyDown, KeyQuery<&vgui::IInput::IsKeyDown>);
LUA_FUNCTION(input, WasKeyPressed, KeyQuery<&vgui::IInput::WasKeyPressed>);
LUA_FUNCTION(input, WasKeyReleased, KeyQuery<&vgui::IInput::WasKeyReleased>);
LUA_FUNCTION(input, WasKeyTyped, KeyQuery<&vgui::IInput::WasKeyTyped>);
LUA_FUNCTION(input, IsShiftDown, InputIsShiftDown);
LUA_FUNCTION(input, IsControlDown, InputIsControlDown);
LUA_FUNCTION(input, GetCursorPos, InputGetCursorPos);
LUA_FUNCTION(input, SetCursorPos, InputSetCursorPos);
LUA_FUNCTION(input, GetKeyName, InputGetKeyName);
LUA_FUNCTION(input, GetKeyCode, InputGetKeyCode);
LUA_FUNCTION(input, StartKeyTrapping, InputStartKeyTrapping);
LUA_FUNCTION(input, IsKeyTrapping, InputIsKeyTrapping);
LUA_FUNCTION(input, CheckKeyTrapping, InputCheckKeyTrapping);
LUA_FUNCTION(input, LookupBinding, InputLookupBinding);
LUA_FUNCTION(input, LookupKeyBinding, InputLookupKeyBinding);
