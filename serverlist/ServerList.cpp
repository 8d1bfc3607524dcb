// The serverlist library: server list, ping, player and rules queries, and
// Steam's favourite servers; and the global CanAddServerToFavorites.
#include <ctime>
#include <string>

#include "engine/ivengineclient.h"
#include "foyer/DeploymentSettings.h"
#include "foyer/Globals.h"
#include "lua/LuaUser.h"
#include "lualibs/Permissions.h"
#include "serverlist/ServerFavorites.h"
#include "serverlist/ServerQueries.h"
#include "steam/steam_api.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/netadr.h"

// Gives scripts server queries and Steam's favourites as the serverlist library. The query
// functions check the type of their table or callback and pass its stack position to a query
// object, which answers through script callbacks. The favourites functions parse an address,
// change Steam's list and then rebuild the shared g_ServerFavorites cache. The two lookups read
// that same cache after giving it a chance to refresh, so a change made here does not wait for the
// cache to age.
LUA_LIBRARY(serverlist);

namespace
{
// A favourite's address: parsed without name resolution.
NetAddress FavoriteAddress(const char* text)
{
    NetAddress address;
    address.SetFromString(text, false);
    return address;
}

void RebuildFavorites(ISteamMatchMaking* matchmaking)
{
    // Without the Clear, Refresh would return early when the map is non-empty and less than 10
    // seconds old, and the flags from before the change would stay.
    g_ServerFavorites.Clear();
    g_ServerFavorites.Refresh(matchmaking, g_StoreAppId, Plat_FloatTime());
}

void AddFavorite(ISteamMatchMaking* matchmaking, ISteamUtils* utils, const NetAddress& address)
{
    // The address has one port, so it is passed both as the connection port and as the query port.
    // The last argument is the time last played, set to now.
    matchmaking->AddFavoriteGame(utils->GetAppID(), address.GetIPHostByteOrder(), address.GetPort(),
                                 address.GetPort(), k_unFavoriteFlagFavorite, uint32_t(time(nullptr)));
}

void RemoveFavorite(ISteamMatchMaking* matchmaking, ISteamUtils* utils, const NetAddress& address)
{
    // App, address, both ports and flag are given just as AddFavorite gives them, so that they
    // name the entry it made.
    matchmaking->RemoveFavoriteGame(utils->GetAppID(), address.GetIPHostByteOrder(), address.GetPort(),
                                    address.GetPort(), k_unFavoriteFlagFavorite);
}

bool IsFavorite(ISteamMatchMaking* matchmaking, const NetAddress& address)
{
    // Refresh comes before the lookup and mostly returns at once, so asking about many servers in
    // a row is cheap. The price is that a change made outside this library can take up to 10
    // seconds to show.
    g_ServerFavorites.Refresh(matchmaking, g_StoreAppId, Plat_FloatTime());
    return g_ServerFavorites.IsFavorite(ServerFavorites::Key(address.GetIPHostByteOrder(), address.GetPort()));
}

int ServerListQuery(ILuaRuntime* lua)
{
    if (lua->TypeAt(1) != LuaType_Table)
        lua->TypeError("table", 1);
    CServerQuery::Start(lua, 1);
    return 0;
}
LUA_FUNCTION(serverlist, Query, ServerListQuery);

int ServerListPingServer(ILuaRuntime* lua)
{
    const std::string address = lua->CheckString(1);
    if (lua->TypeAt(2) != LuaType_Function)
        return 0;
    // The callback can run before Start returns: an unusable address or a missing matchmaking
    // interface is reported as a failed ping straight away.
    CServerPingQuery::Start(address.c_str(), 2);
    return 0;
}
LUA_FUNCTION(serverlist, PingServer, ServerListPingServer);

int ServerListPlayerList(ILuaRuntime* lua)
{
    const std::string address = lua->CheckString(1);
    if (lua->TypeAt(2) != LuaType_Function)
        return 0;
    // With no matchmaking interface the callback runs inside this call, with an empty player table
    // and true for failed.
    CPlayerQuery::Start(address.c_str(), 2);
    return 0;
}
LUA_FUNCTION(serverlist, PlayerList, ServerListPlayerList);

int ServerListServerRules(ILuaRuntime* lua)
{
    const std::string address = lua->CheckString(1);
    if (lua->TypeAt(2) != LuaType_Function)
        return 0;
    CConvarQuery::Start(address.c_str(), 2);
    return 0;
}
LUA_FUNCTION(serverlist, ServerRules, ServerListServerRules);

int ServerListAddCurrentServerToFavorites(ILuaRuntime* lua)
{
    // True adds the current server; a value that reads as false removes it.
    const bool add = lua->ToBoolean(1);
    ISteamMatchMaking* matchmaking = SteamMatchMaking();
    ISteamUtils* utils = SteamUtils();
    if (!matchmaking || !utils)
    {
        Warning("Failed to add server to favorites.\n");
        return 0;
    }
    const char* current = GetCurrentServerAddress();
    if (!current)
        return 0;
    const NetAddress address = FavoriteAddress(current);
    if (add)
        AddFavorite(matchmaking, utils, address);
    else
        RemoveFavorite(matchmaking, utils, address);
    RebuildFavorites(matchmaking);
    return 0;
}
LUA_FUNCTION(serverlist, AddCurrentServerToFavorites, ServerListAddCurrentServerToFavorites);

int ServerListAddServerToFavorites(ILuaRuntime* lua)
{
    const NetAddress address = FavoriteAddress(lua->CheckString(1));
    ISteamMatchMaking* matchmaking = SteamMatchMaking();
    ISteamUtils* utils = SteamUtils();
    if (!matchmaking || !utils)
    {
        Warning("Failed to add server to favorites.\n");
        return 0;
    }
    AddFavorite(matchmaking, utils, address);
    RebuildFavorites(matchmaking);
    return 0;
}
LUA_FUNCTION(serverlist, AddServerToFavorites, ServerListAddServerToFavorites);

int ServerListRemoveServerFromFavorites(ILuaRuntime* lua)
{
    const NetAddress address = FavoriteAddress(lua->CheckString(1));
    ISteamMatchMaking* matchmaking = SteamMatchMaking();
    ISteamUtils* utils = SteamUtils();
    if (!matchmaking || !utils)
    {
        Warning("Failed to remove server from favorites.\n");
        return 0;
    }
    RemoveFavorite(matchmaking, utils, address);
    RebuildFavorites(matchmaking);
    return 0;
}
LUA_FUNCTION(serverlist, RemoveServerFromFavorites, ServerListRemoveServerFromFavorites);

int ServerListIsServerFavorite(ILuaRuntime* lua)
{
    const NetAddress address = FavoriteAddress(lua->CheckString(1));
    ISteamMatchMaking* matchmaking = SteamMatchMaking();
    if (!matchmaking)
    {
        Warning("IsServerFavorite: SteamMatchmaking does not exist!\n");
        // The add and remove functions return nothing on failure, but a lookup still owes its
        // caller one value, so it pushes false.
        lua->PushBoolean(false);
        return 1;
    }
    lua->PushBoolean(IsFavorite(matchmaking, address));
    return 1;
}
LUA_FUNCTION(serverlist, IsServerFavorite, ServerListIsServerFavorite);

int ServerListIsCurrentServerFavorite(ILuaRuntime* lua)
{
    ISteamMatchMaking* matchmaking = SteamMatchMaking();
    if (!matchmaking || !SteamUtils())
    {
        Warning("IsCurrentServerFavorite: No SteamUtils or SteamMatchmaking!\n");
        lua->PushBoolean(false);
        return 1;
    }
    const char* current = GetCurrentServerAddress();
    // With no current address the && stops before the cache is read, and the script gets false.
    lua->PushBoolean(current && IsFavorite(matchmaking, FavoriteAddress(current)));
    return 1;
}
LUA_FUNCTION(serverlist, IsCurrentServerFavorite, ServerListIsCurrentServerFavorite);

int GlobalCanAddServerToFavorites(ILuaRuntime* lua)
{
    INetChannelInfo* channel = g_pEngineClient ? g_pEngineClient->GetNetChannelInfo() : nullptr;
    bool can = false;
    if (channel && !channel->IsLoopback())
    {
        const NetAddress address = FavoriteAddress(channel->GetAddress());
        // The channel's own loopback test comes first; the address is then tested as well, so that
        // a networked channel to this same machine is also refused. With no engine client or no
        // channel, can stays false.
        can = !address.IsLoopback() && !address.IsLocalhost() && address.IsValid();
    }
    lua->PushBoolean(can);
    return 1;
}
LUA_GLOBAL_FUNCTION(CanAddServerToFavorites, GlobalCanAddServerToFavorites);
} // namespace
