// The system library: the platform, the game window and the Steam client's
// clocks, country and battery. Functions backed by Steam's utils answer
// nothing while Steam's utils are not there.
#include "engine/ivengineclient.h"
#include "foyer/Globals.h"
#include "lua/LuaUser.h"
#include "steam/isteamutils.h"

// Answers script questions about the platform, the game window and Steam's clocks, country and
// battery. The platform answers are fixed, while the rest ask the engine client or Steam at each
// call and keep nothing in between. A function's return value is the number of results it pushed,
// so 0 gives the script no value when the service behind it is absent.
LUA_LIBRARY(system);

namespace
{
int SystemIsWindows(ILuaRuntime* lua)
{
    lua->PushBoolean(false);
    return 1;
}

int SystemIsOSX(ILuaRuntime* lua)
{
    lua->PushBoolean(false);
    return 1;
}

int SystemIsLinux(ILuaRuntime* lua)
{
    lua->PushBoolean(true);
    return 1;
}

int SystemHasFocus(ILuaRuntime* lua)
{
    // No result is pushed here, which a script can tell apart from false, the answer for a window
    // without focus.
    if (!g_pEngineClient)
        return 0;
    lua->PushBoolean(g_pEngineClient->IsActiveApp());
    return 1;
}

int SystemBatteryPower(ILuaRuntime* lua)
{
    ISteamUtils* utils = SteamUtils();
    if (!utils)
        return 0;
    // Passed on unchanged, so the script itself must tell Steam's 255 for mains power from a
    // percentage.
    lua->PushNumber(utils->GetBatteryPower());
    return 1;
}

int SystemAppTime(ILuaRuntime* lua)
{
    ISteamUtils* utils = SteamUtils();
    if (!utils)
        return 0;
    lua->PushNumber(utils->GetSecondsSinceAppActive());
    return 1;
}

int SystemUpTime(ILuaRuntime* lua)
{
    ISteamUtils* utils = SteamUtils();
    if (!utils)
        return 0;
    lua->PushNumber(utils->GetSecondsSinceComputerActive());
    return 1;
}

int SystemSteamTime(ILuaRuntime* lua)
{
    ISteamUtils* utils = SteamUtils();
    if (!utils)
        return 0;
    lua->PushNumber(utils->GetServerRealTime());
    return 1;
}

int SystemGetCountry(ILuaRuntime* lua)
{
    ISteamUtils* utils = SteamUtils();
    // Folds absent utils and an absent country into one null, so a single test covers both.
    const char* country = utils ? utils->GetIPCountry() : nullptr;
    if (!country)
        return 0;
    lua->PushString(country);
    return 1;
}

int SystemFlashWindow(ILuaRuntime*)
{
    // Without an engine client the request is dropped silently; the script gets no result in
    // either case.
    if (g_pEngineClient)
        g_pEngineClient->FlashWindow();
    return 0;
}

int SystemIsWindowed(ILuaRuntime* lua)
{
    if (!g_pEngineClient)
        return 0;
    lua->PushBoolean(g_pEngineClient->IsWindowed());
    return 1;
}
} // namespace

LUA_FUNCTION(system, IsWindows, SystemIsWindows);
LUA_FUNCTION(system, IsOSX, SystemIsOSX);
LUA_FUNCTION(system, IsLinux, SystemIsLinux);
LUA_FUNCTION(system, HasFocus, SystemHasFocus);
LUA_FUNCTION(system, BatteryPower, SystemBatteryPower);
LUA_FUNCTION(system, AppTime, SystemAppTime);
LUA_FUNCTION(system, UpTime, SystemUpTime);
LUA_FUNCTION(system, SteamTime, SystemSteamTime);
LUA_FUNCTION(system, GetCountry, SystemGetCountry);
LUA_FUNCTION(system, FlashWindow, SystemFlashWindow);
LUA_FUNCTION(system, IsWindowed, SystemIsWindowed);
