// The permissions library: which sensitive abilities the player allowed a
// game server (by its address): connecting, voice recording, the motion
// sensor. Permanent grants live in "settings/permissions.bin" under "MOD",
// loaded once per process on first use; temporary ones last for the process.
// Every change raises the script hook "OnPermissionsChanged".
#include "lualibs/Permissions.h"

#include <cstdio>
#include <string>

#include "Vantor/String/String.h"
#include "engine/ivengineclient.h"
#include "filesystem.h"
#include "foyer/Foyer.h"
#include "foyer/Globals.h"
#include "lua/LuaUser.h"
#include "lualibs/PermissionStore.h"
#include "tier1/utlbuffer.h"
#include "tier2/tier2.h"

LUA_LIBRARY(permissions);

namespace
{
const char* const kPermissionsFile = "settings/permissions.bin";
const char* const kPermissionsPathId = "MOD";

PermissionStore g_Permissions;
bool g_bPermissionsLoaded = false;

void LoadPermissions()
{
    if (g_bPermissionsLoaded)
        return;
    g_bPermissionsLoaded = true;  // a failed read is not tried again
    CUtlBuffer buffer(0, 0, 0);
    if (!g_pFullFileSystem || !g_pFullFileSystem->ReadFile(kPermissionsFile, kPermissionsPathId, buffer))
        return;
    g_Permissions.Load(buffer);
}

void SavePermissions()
{
    CUtlBuffer buffer(0, 0, 0);
    g_Permissions.Save(buffer);
    if (g_pFullFileSystem)
        g_pFullFileSystem->WriteFile(kPermissionsFile, kPermissionsPathId, buffer);
}

void CallPermissionsChangedHook()
{
    CallMenuHook("OnPermissionsChanged");
}

// The permission named by argument 1; reports an unknown name.
Permission NamedPermission(ILuaRuntime* lua, const char* name)
{
    const Permission id = PermissionFromName(name);
    if (id == Permission_Invalid)
        lua->ReportErrorFormatted("Invalid permission '%s'!", name);
    return id;
}

// Trims the address, refuses one that could start a second command, runs
// "connect" and grants the address a temporary connect.
void ConnectToServer(const char* text)
{
    std::string address = text ? text : "";
    Vantor::String::Trim(address, " \t;");
    if (address.find_first_of(";\n\r") != std::string::npos)
        return;
    char command[256];
    const int length = snprintf(command, sizeof(command), "connect %s %s\n", address.c_str(), "serverbrowser");
    // A command cut short would connect somewhere else.
    if (length < 0 || size_t(length) >= sizeof(command))
        return;
    g_pEngineClient->ExecuteClientCommand(command);
    g_Permissions.Grant(address, Permission_Connect, true);
}

int PermissionsConnect(ILuaRuntime* lua)
{
    ConnectToServer(lua->CheckString(1));
    return 0;
}
LUA_FUNCTION(permissions, Connect, PermissionsConnect);

int PermissionsIsGranted(ILuaRuntime* lua)
{
    const Permission id = NamedPermission(lua, lua->CheckString(1));
    bool granted = false;
    if (id != Permission_Invalid)
    {
        LoadPermissions();
        const char* address = GetCurrentServerAddress();
        granted = address && g_Permissions.IsGranted(address, id);
    }
    lua->PushBoolean(granted);
    return 1;
}
LUA_FUNCTION(permissions, IsGranted, PermissionsIsGranted);

int PermissionsGrant(ILuaRuntime* lua)
{
    LoadPermissions();
    const char* name = lua->CheckString(1);
    const bool temporary = lua->TypeAt(2) != LuaType_Nil && lua->ToBoolean(2);
    const char* current = GetCurrentServerAddress();
    if (!current)
        return 0;
    const std::string address = current;
    const Permission id = NamedPermission(lua, name);
    if (id == Permission_Invalid)
        return 0;
    g_Permissions.Grant(address, id, temporary);
    if (!temporary)
        SavePermissions();
    CallPermissionsChangedHook();
    return 0;
}
LUA_FUNCTION(permissions, Grant, PermissionsGrant);

int PermissionsRevoke(ILuaRuntime* lua)
{
    LoadPermissions();
    const std::string name = lua->CheckString(1);
    // The given address, or the current server's.
    const char* given = lua->TypeAt(2) == LuaType_Nil ? nullptr : lua->CheckString(2);
    const char* address = given ? given : GetCurrentServerAddress();
    if (!address)
        return 0;
    const std::string key = address;
    const Permission id = NamedPermission(lua, name.c_str());
    if (id == Permission_Invalid)
        return 0;
    g_Permissions.Revoke(key, id);
    SavePermissions();
    CallPermissionsChangedHook();
    return 0;
}
LUA_FUNCTION(permissions, Revoke, PermissionsRevoke);

void PushListing(ILuaRuntime* lua, const PermissionStore::Masks& masks)
{
    lua->CreateTable(0, 0);
    for (const auto& entry : masks)
    {
        if (entry.second == 0)
            continue;
        const std::string listing = PermissionListing(entry.second);
        lua->PushString(entry.first.data(), entry.first.size());
        lua->PushString(listing.data(), listing.size());
        lua->SetTable(-3);
    }
}

int PermissionsGetAll(ILuaRuntime* lua)
{
    LoadPermissions();
    lua->CreateTable(0, 2);
    lua->PushString("permanent");
    PushListing(lua, g_Permissions.Permanent());
    lua->SetTable(-3);
    lua->PushString("temporary");
    PushListing(lua, g_Permissions.Temporary());
    lua->SetTable(-3);
    return 1;
}
LUA_FUNCTION(permissions, GetAll, PermissionsGetAll);
} // namespace

const char* GetCurrentServerAddress()
{
    INetChannelInfo* channel = g_pEngineClient ? g_pEngineClient->GetNetChannelInfo() : nullptr;
    return channel ? channel->GetAddress() : nullptr;
}
