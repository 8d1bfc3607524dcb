// The engine library: what the engine and its file system know about the
// installed content (addons, the user's own content, mountable games and
// gamemodes), the game mount switch, the current server's address, the demo
// playback state and three values of the engine's globals block. Every
// function answers at once; a missing manager or engine gives nothing.
#include <string>
#include <vector>

#include "Vantor/String/String.h"
#include "engine/ivengineclient.h"
#include "filesystem.h"
#include "foyer/DeploymentSettings.h"
#include "foyer/Globals.h"
#include "lua/LuaUser.h"
#include "lualibs/Permissions.h"
#include "services/EngineGlobals.h"
#include "tier2/tier2.h"

// Publishes the handlers below to scripts through the LUA_FUNCTION lines at the end. A list
// handler copies records out of a file system manager and turns them into a Lua array of tables:
// Begin pushes the index and an empty record, the Set helpers fill it, and End stores it in the
// list. These helpers share nothing but the Lua stack, so their order is fixed and whatever a step
// pushes must be gone before the next. The other handlers push one value, or return 0 so that the
// script gets no result.
LUA_LIBRARY(engine);

namespace
{
// Null both without a file system and when it has no addon manager, so callers test a single
// pointer.
IAddonManager* Addons()
{
    return g_pFullFileSystem ? g_pFullFileSystem->GetAddonManager() : nullptr;
}

// Expects the record table on top of the stack. Once key and value are pushed the table lies at
// -3, and SetTable takes both off again, leaving the record on top for the next field.
void SetString(ILuaRuntime* lua, const char* key, const std::string& value)
{
    lua->PushString(key);
    // The length is passed along, so a zero byte inside the text does not cut it short.
    lua->PushString(value.c_str(), value.size());
    lua->SetTable(-3);
}

void SetNumber(ILuaRuntime* lua, const char* key, double value)
{
    lua->PushString(key);
    lua->PushNumber(value);
    lua->SetTable(-3);
}

void SetBool(ILuaRuntime* lua, const char* key, bool value)
{
    lua->PushString(key);
    lua->PushBoolean(value);
    lua->SetTable(-3);
}

// Starts the record at index i of the list on top; End stores it.
void Begin(ILuaRuntime* lua, int index, int fields)
{
    // The index stays on the stack beneath the new record as the key for End. The field count only
    // sizes the table in advance.
    lua->PushNumber(index);
    lua->CreateTable(0, fields);
}

// The stack must hold list, index and record, in that order from below, which puts the list at -3.
// A value left over by a field would shift that.
void End(ILuaRuntime* lua)
{
    lua->SetTable(-3);
}

// An addon's file as scripts see it: forward slashes, and a file inside the
// Workshop content folder of the store app from "content/<app>/" on.
std::string AddonFile(std::string path)
{
    // Runs before the search, because the pattern is spelled with forward slashes and would not
    // match a Windows path.
    Vantor::String::ReplaceAll(path, "\\", "/");
    const std::string content = "steamapps/workshop/content/" + std::to_string(g_StoreAppId);
    const size_t at = path.find(content);
    // The 19 is the length of "steamapps/workshop/". With app 123,
    // "D:/steamapps/workshop/content/123/9/a.gma" matches at 3 and is cut at 22, leaving
    // "content/123/9/a.gma". A path without the pattern is returned whole, with its slashes
    // converted.
    if (at != std::string::npos)
        path = path.substr(at + 19);
    return path;
}

// Types outside 2 to 4 still get a name, so a record of an unfamiliar type is listed rather than
// dropped.
const char* UserContentType(int type)
{
    switch (type)
    {
    case 2: return "dupe";
    case 3: return "save";
    case 4: return "demo";
    default: return "unknown";
    }
}

int EngineGetAddons(ILuaRuntime* lua)
{
    IAddonManager* addons = Addons();
    // Without a manager the list is empty and the script receives an empty table, not nil, so it
    // can loop over the result unchecked.
    const std::vector<AddonRecord> list = addons ? addons->GetAddons() : std::vector<AddonRecord>();
    lua->CreateTable(int(list.size()), 0);
    int index = 0;
    for (const AddonRecord& addon : list)
    {
        // Ten fields are written for every addon; the eleventh, invalid_reason, is written only
        // for some. The index is raised first because Lua arrays start at 1.
        Begin(lua, ++index, 11);
        SetString(lua, "title", addon.title);
        SetNumber(lua, "size", double(addon.size));
        SetNumber(lua, "updated", double(addon.updated));
        SetString(lua, "tags", addon.tags);
        SetNumber(lua, "models", double(addon.models));
        // Sent as decimal text because a Lua number is a double, which holds integers exactly only
        // up to 2^53.
        SetString(lua, "wsid", std::to_string(addon.workshopId));
        SetBool(lua, "downloaded", addon.downloaded);
        SetNumber(lua, "timeadded", double(addon.timeAdded));
        // The manager needs no test here: the loop body runs only when the manager supplied
        // records.
        SetBool(lua, "mounted", addons->ShouldMount(addon.workshopId));
        SetString(lua, "file", AddonFile(addon.file));
        // A recorded failure takes precedence over the download state. A downloaded addon without
        // a failure gets no invalid_reason, so scripts read nil for it.
        if (!addon.failure.empty())
            SetString(lua, "invalid_reason", addon.failure);
        else if (!addon.downloaded)
            SetString(lua, "invalid_reason", addon.downloadFailed ? "Failed to download" : "Download pending");
        End(lua);
    }
    return 1;
}

int EngineGetUserContent(ILuaRuntime* lua)
{
    IAddonManager* addons = Addons();
    const std::vector<UserContentRecord> list = addons ? addons->GetUserContent() : std::vector<UserContentRecord>();
    lua->CreateTable(int(list.size()), 0);
    int index = 0;
    for (const UserContentRecord& item : list)
    {
        Begin(lua, ++index, 5);
        SetString(lua, "title", item.title);
        SetString(lua, "tags", item.tags);
        SetString(lua, "wsid", std::to_string(item.workshopId));
        SetNumber(lua, "timeadded", double(item.timeAdded));
        SetString(lua, "type", UserContentType(item.type));
        End(lua);
    }
    return 1;
}

// A script number truncated toward zero to an unsigned 32-bit value.
uint32_t DepotNumber(double value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too.
    // The lower limit is open at -2147483649 because -2147483648.5 still truncates to a value that
    // fits 32 bits.
    if (!(value > -2147483649.0 && value < 4294967296.0))
        return 0xFFFFFFFFu;
    // Converting a negative double straight to an unsigned type is undefined, so it goes through a
    // signed 64-bit integer and wraps: -1 becomes 4294967295. A positive 440.9 takes the line
    // below and becomes 440.
    if (value < 0)
        return uint32_t(int64_t(value));
    return uint32_t(value);
}

int EngineSetMounted(ILuaRuntime* lua)
{
    // The arguments are read before the manager is looked up, so a bad depot argument is treated
    // alike whether or not a manager exists.
    const uint32_t depot = DepotNumber(lua->CheckNumber(1));
    const bool mount = lua->ToBoolean(2);
    IGameDepotManager* depots = g_pFullFileSystem ? g_pFullFileSystem->GetGameDepotManager() : nullptr;
    if (!depots)
        return 0;
    // The switch is set first so that the save, the apply and the final mount refresh all work
    // from the new state.
    depots->SetMounted(depot, mount);
    depots->Save();
    depots->Apply();
    g_pFullFileSystem->RefreshMounts();
    return 0;
}

int EngineCurrentServerAddress(ILuaRuntime* lua)
{
    const char* address = GetCurrentServerAddress();
    if (!address)
        return 0;
    lua->PushString(address);
    return 1;
}

int EngineGetGames(ILuaRuntime* lua)
{
    IGameDepotManager* depots = g_pFullFileSystem ? g_pFullFileSystem->GetGameDepotManager() : nullptr;
    const std::vector<GameDepotRecord> list = depots ? depots->GetList() : std::vector<GameDepotRecord>();
    lua->CreateTable(int(list.size()), 0);
    int index = 0;
    for (const GameDepotRecord& game : list)
    {
        Begin(lua, ++index, 6);
        SetNumber(lua, "depot", double(game.depot));
        // Reports the effective state, not the bare switch: a game that is switched on and owned
        // but not installed shows false here.
        SetBool(lua, "mounted", game.mount && game.owned && game.installed);
        SetBool(lua, "installed", game.installed);
        SetBool(lua, "owned", game.owned);
        SetString(lua, "folder", game.folder);
        SetString(lua, "title", game.title);
        End(lua);
    }
    return 1;
}

int EngineActiveGamemode(ILuaRuntime* lua)
{
    IGamemodeManager* gamemodes = g_pFullFileSystem ? g_pFullFileSystem->GetGamemodeManager() : nullptr;
    const GamemodeRecord* active = gamemodes ? gamemodes->GetActive() : nullptr;
    // Covers both a missing manager and a manager with no active gamemode; the script gets no
    // value in either case.
    if (!active)
        return 0;
    lua->PushString(active->name.c_str(), active->name.size());
    return 1;
}

int EngineGetGamemodes(ILuaRuntime* lua)
{
    IGamemodeManager* gamemodes = g_pFullFileSystem ? g_pFullFileSystem->GetGamemodeManager() : nullptr;
    const std::vector<GamemodeRecord> list = gamemodes ? gamemodes->GetList() : std::vector<GamemodeRecord>();
    lua->CreateTable(int(list.size()), 0);
    int index = 0;
    for (const GamemodeRecord& gamemode : list)
    {
        Begin(lua, ++index, 5);
        SetString(lua, "title", gamemode.title);
        SetString(lua, "name", gamemode.name);
        SetString(lua, "maps", gamemode.maps);
        // The script key and the record member differ in name: "foyer" is filled from menu.
        SetBool(lua, "foyer", gamemode.menu);
        SetString(lua, "workshopid", std::to_string(gamemode.workshopId));
        End(lua);
    }
    return 1;
}

int EngineIsPlayingDemo(ILuaRuntime* lua)
{
    // No result is returned without an engine client, which a script can tell apart from false by
    // comparing with nil.
    if (!g_pEngineClient)
        return 0;
    lua->PushBoolean(g_pEngineClient->IsPlayingDemo());
    return 1;
}

int EngineIsRecordingDemo(ILuaRuntime* lua)
{
    if (!g_pEngineClient)
        return 0;
    lua->PushBoolean(g_pEngineClient->IsRecordingDemo());
    return 1;
}

int EngineGetDemoPlaybackTick(ILuaRuntime* lua)
{
    if (!g_pEngineClient)
        return 0;
    lua->PushNumber(g_pEngineClient->GetDemoPlaybackTick());
    return 1;
}

int EngineGetDemoPlaybackStartTick(ILuaRuntime* lua)
{
    if (!g_pEngineClient)
        return 0;
    lua->PushNumber(g_pEngineClient->GetDemoPlaybackStartTick());
    return 1;
}

int EngineGetDemoPlaybackTimeScale(ILuaRuntime* lua)
{
    if (!g_pEngineClient)
        return 0;
    lua->PushNumber(g_pEngineClient->GetDemoPlaybackTimeScale());
    return 1;
}

int EngineGetDemoPlaybackTotalTicks(ILuaRuntime* lua)
{
    if (!g_pEngineClient)
        return 0;
    lua->PushNumber(g_pEngineClient->GetDemoPlaybackTotalTicks());
    return 1;
}

int EngineTickInterval(ILuaRuntime* lua)
{
    // The three functions from here on read the globals block at the moment of the call, and the
    // pointer is tested each time before it is used.
    if (!g_pEngineGlobals)
        return 0;
    lua->PushNumber(g_pEngineGlobals->interval_per_tick);
    return 1;
}

int EngineAbsoluteFrameTime(ILuaRuntime* lua)
{
    if (!g_pEngineGlobals)
        return 0;
    lua->PushNumber(g_pEngineGlobals->absoluteframetime);
    return 1;
}

int EngineTickCount(ILuaRuntime* lua)
{
    if (!g_pEngineGlobals)
        return 0;
    lua->PushNumber(g_pEngineGlobals->tickcount);
    return 1;
}
} // namespace

LUA_FUNCTION(engine, GetAddons, EngineGetAddons);
LUA_FUNCTION(engine, GetUserContent, EngineGetUserContent);
LUA_FUNCTION(engine, SetMounted, EngineSetMounted);
LUA_FUNCTION(engine, CurrentServerAddress, EngineCurrentServerAddress);
LUA_FUNCTION(engine, GetGames, EngineGetGames);
LUA_FUNCTION(engine, ActiveGamemode, EngineActiveGamemode);
LUA_FUNCTION(engine, GetGamemodes, EngineGetGamemodes);
LUA_FUNCTION(engine, IsPlayingDemo, EngineIsPlayingDemo);
LUA_FUNCTION(engine, IsRecordingDemo, EngineIsRecordingDemo);
LUA_FUNCTION(engine, GetDemoPlaybackTick, EngineGetDemoPlaybackTick);
LUA_FUNCTION(engine, GetDemoPlaybackStartTick, EngineGetDemoPlaybackStartTick);
LUA_FUNCTION(engine, GetDemoPlaybackTimeScale, EngineGetDemoPlaybackTimeScale);
LUA_FUNCTION(engine, GetDemoPlaybackTotalTicks, EngineGetDemoPlaybackTotalTicks);
LUA_FUNCTION(engine, TickInterval, EngineTickInterval);
LUA_FUNCTION(engine, AbsoluteFrameTime, EngineAbsoluteFrameTime);
LUA_FUNCTION(engine, TickCount, EngineTickCount);
