// The server browser's asynchronous queries. Each is a heap object that
// answers one of Steam's matchmaking response interfaces, holds the script's
// callbacks, calls into the menu state only while the menu generation is the
// one it was made in, and frees itself after its last event.
#pragma once

#include <cstdint>
#include <vector>

#include "foyer/LuaGeneration.h"
#include "lua/LuaObject.h"
#include "serverlist/SeenServers.h"
#include "serverlist/ServerEntry.h"
#include "steam/isteammatchmaking.h"

// Marks the objects that carry script callbacks.
class CLuaCallback
{
};

// Pushes the 17 values scripts get for one server.
void PushServerEntry(ILuaRuntime* lua, const ServerEntry& entry);

// One serverlist.Query: a list request with its Callback, CallbackFailed and
// Finished functions.
class CServerQuery final : public ISteamMatchmakingServerListResponse, public CLuaCallback
{
public:
    // Reads the query table at the position and starts its request. A query
    // that starts none (an unknown type, no matchmaking interface) is freed
    // at once. May raise while the table is read (nothing is left behind).
    static void Start(ILuaRuntime* lua, int tablePosition);

    void OnServerResponded(HServerListRequest request, int server) override;
    void OnServerFailedToRespond(HServerListRequest request, int server) override;
    void OnRefreshComplete(HServerListRequest request, EMatchMakingServerResponse response) override;

    CServerQuery(const CServerQuery&) = delete;
    CServerQuery& operator=(const CServerQuery&) = delete;

private:
    CServerQuery(ISteamMatchMakingServers* servers, int tablePosition);
    ~CServerQuery() = default;

    // Releases every open request and frees the object.
    void ReleaseAndFree();
    // Calls Callback with the entry; true when its result stops the query.
    bool CallCallback(const ServerEntry& entry);

    LuaGenerationStamp m_Generation;
    SeenServers m_Seen;
    // The server being reported, copied out of Steam's record.
    ServerEntry m_Entry;
    std::vector<HServerListRequest> m_Requests;
    CLuaObject m_Table;
    ISteamMatchMakingServers* m_pServers;
};

// One serverlist.PingServer.
class CServerPingQuery final : public ISteamMatchmakingPingResponse, public CLuaCallback
{
public:
    static void Start(const char* address, int callbackPosition);

    void OnPingReply(const gameserveritem_t& server) override;
    void OnPingFailed() override;

    CServerPingQuery(const CServerPingQuery&) = delete;
    CServerPingQuery& operator=(const CServerPingQuery&) = delete;

private:
    CServerPingQuery(ISteamMatchMakingServers* servers, int callbackPosition);
    ~CServerPingQuery() = default;

    LuaGenerationStamp m_Generation;
    CLuaObject m_Callback;
    HServerQuery m_hQuery = HSERVERQUERY_INVALID;
    ISteamMatchMakingServers* m_pServers;
};

// One serverlist.PlayerList.
class CPlayerQuery final : public ISteamMatchmakingPlayersResponse, public CLuaCallback
{
public:
    static void Start(const char* address, int callbackPosition);

    void OnPlayer(const char* name, int score, float secondsPlayed) override;
    void OnPlayersFailed() override;
    void OnPlayersComplete() override;

    CPlayerQuery(const CPlayerQuery&) = delete;
    CPlayerQuery& operator=(const CPlayerQuery&) = delete;

private:
    explicit CPlayerQuery(int callbackPosition);
    ~CPlayerQuery() = default;

    // callback(players, failed) while current, then frees the object.
    void Finish(bool failed);

    LuaGenerationStamp m_Generation;
    CLuaTable m_Players;
    CLuaObject m_Callback;
    int32_t m_nNextIndex = 1;
    HServerQuery m_hQuery = HSERVERQUERY_INVALID;
};

// One serverlist.ServerRules.
class CConvarQuery final : public ISteamMatchmakingRulesResponse, public CLuaCallback
{
public:
    static void Start(const char* address, int callbackPosition);

    void OnRule(const char* rule, const char* value) override;
    void OnRulesFailed() override;
    void OnRulesComplete() override;

    CConvarQuery(const CConvarQuery&) = delete;
    CConvarQuery& operator=(const CConvarQuery&) = delete;

private:
    explicit CConvarQuery(int callbackPosition);
    ~CConvarQuery() = default;

    void Finish(bool failed);

    LuaGenerationStamp m_Generation;
    CLuaTable m_Rules;
    CLuaObject m_Callback;
    HServerQuery m_hQuery = HSERVERQUERY_INVALID;
};
