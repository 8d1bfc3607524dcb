// Controls of the stand-in Steam matchmaking (libsteam_api.so): server list
// requests, single-server queries and the favourites list, answered from a
// store that tests set and driven by the test, which decides when a server
// answers, fails or the refresh ends. Calls are written to the shared call log
// ("matchmakingservers.", "matchmaking."). Module code never uses this.
//
// Misuse by the module is recorded in `violations` instead of reaching freed
// memory: an event the test drives for a released request or a finished
// query, a second release, and any use of a released request.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "steam/isteammatchmaking.h"

namespace StandIn
{
namespace Steam
{
class S_CLASS_API ScriptedMatchMakingServers final : public ISteamMatchMakingServers
{
public:
    struct ListRequest
    {
        int number = 0;             // 1, 2, ... in the order made
        std::string kind;           // "internet", "lan", "friends", "favorites", "history"
        AppId_t app = 0;
        uint32_t filterCount = 0;
        std::vector<std::pair<std::string, std::string>> filters;
        ISteamMatchmakingServerListResponse* response = nullptr;
        // Per-request records over the shared list (missing: no record).
        std::map<int, gameserveritem_t> servers;
        std::map<int, bool> missing;
        bool cancelled = false;
        bool refreshed = false;     // OnRefreshComplete was called
        bool released = false;
    };

    struct ServerQuery
    {
        HServerQuery handle = HSERVERQUERY_INVALID;
        std::string kind;           // "ping", "players", "rules"
        uint32_t ip = 0;
        uint16_t port = 0;
        void* response = nullptr;
        bool finished = false;      // its final event ran
        bool cancelled = false;
    };

    HServerListRequest RequestInternetList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t filterCount,
                                           ISteamMatchmakingServerListResponse* response) override;
    HServerListRequest RequestLanList(AppId_t app, ISteamMatchmakingServerListResponse* response) override;
    HServerListRequest RequestFriendsList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t filterCount,
                                          ISteamMatchmakingServerListResponse* response) override;
    HServerListRequest RequestFavoritesList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t filterCount,
                                            ISteamMatchmakingServerListResponse* response) override;
    HServerListRequest RequestHistoryList(AppId_t app, MatchMakingKeyValuePair_t** filters, uint32_t filterCount,
                                          ISteamMatchmakingServerListResponse* response) override;
    void ReleaseRequest(HServerListRequest request) override;
    gameserveritem_t* GetServerDetails(HServerListRequest request, int server) override;
    void CancelQuery(HServerListRequest request) override;
    HServerQuery PingServer(uint32_t ip, uint16_t port, ISteamMatchmakingPingResponse* response) override;
    HServerQuery PlayerDetails(uint32_t ip, uint16_t port, ISteamMatchmakingPlayersResponse* response) override;
    HServerQuery ServerRules(uint32_t ip, uint16_t port, ISteamMatchmakingRulesResponse* response) override;
    void CancelServerQuery(HServerQuery query) override;

    // ---- list drivers (false, and a violation, for a released request) -----
    bool Respond(HServerListRequest request, int server);
    bool Fail(HServerListRequest request, int server);
    bool RefreshComplete(HServerListRequest request, EMatchMakingServerResponse code = eServerResponded);
    // Records: the shared list every request answers from by index, and
    // per-request replacements or gaps.
    std::vector<gameserveritem_t> servers;
    void SetServer(HServerListRequest request, int server, const gameserveritem_t& record);
    void SetMissing(HServerListRequest request, int server);
    // With this on, CancelQuery calls OnRefreshComplete before it returns.
    bool cancelEndsRefresh = false;

    // The requests in the order made, the newest, and the open ones (made and
    // not released: what the module still holds).
    std::vector<HServerListRequest> Requests() const;
    HServerListRequest LastRequest() const;
    const ListRequest* Request(HServerListRequest request) const;
    int OpenRequestCount() const;
    // The request's number in the log ("#n"), 0 for an unknown handle.
    int Number(HServerListRequest request) const;

    // ---- single-server drivers (false, and a violation, when finished) -----
    bool PingReply(HServerQuery query, const gameserveritem_t& record);
    bool PingFailed(HServerQuery query);
    bool Player(HServerQuery query, const char* name, int score, float seconds);
    bool PlayersDone(HServerQuery query, bool ok);
    bool Rule(HServerQuery query, const char* rule, const char* value);
    bool RulesDone(HServerQuery query, bool ok);
    HServerQuery LastServerQuery() const;
    const ServerQuery* Query(HServerQuery query) const;
    // Queries whose final event has not run.
    int OpenServerQueryCount() const;

    std::vector<std::string> violations;

    // Forgets every request, query, record and switch.
    void Reset();

private:
    HServerListRequest NewRequest(const char* kind, AppId_t app, MatchMakingKeyValuePair_t** filters,
                                  uint32_t filterCount, ISteamMatchmakingServerListResponse* response);
    ListRequest* Live(HServerListRequest request, const char* use);
    ServerQuery* Open(HServerQuery query, const char* kind, const char* use);
    HServerQuery NewQuery(const char* kind, uint32_t ip, uint16_t port, void* response);

    std::map<HServerListRequest, ListRequest> m_Requests;
    std::vector<HServerListRequest> m_Order;
    std::map<HServerQuery, ServerQuery> m_Queries;
    int m_nNextRequest = 1;
    HServerQuery m_nNextQuery = 1;
};

// The user's favourite servers in memory.
class S_CLASS_API ScriptedMatchMaking final : public ISteamMatchMaking
{
public:
    struct Favorite
    {
        AppId_t app = 0;
        uint32_t ip = 0;
        uint16_t connectionPort = 0;
        uint16_t queryPort = 0;
        uint32_t flags = 0;
        uint32_t lastPlayed = 0;
    };

    int GetFavoriteGameCount() override;
    bool GetFavoriteGame(int index, AppId_t* app, uint32_t* ip, uint16_t* connectionPort, uint16_t* queryPort,
                         uint32_t* flags, uint32_t* lastPlayed) override;
    int AddFavoriteGame(AppId_t app, uint32_t ip, uint16_t connectionPort, uint16_t queryPort, uint32_t flags,
                        uint32_t lastPlayed) override;
    bool RemoveFavoriteGame(AppId_t app, uint32_t ip, uint16_t connectionPort, uint16_t queryPort,
                            uint32_t flags) override;

    std::vector<Favorite> favorites;
    // GetFavoriteGameCount calls since the last Reset.
    int countCalls = 0;

    void Reset();
};

// The objects behind SteamMatchMakingServers() and SteamMatchMaking(), and
// what the accessors answer (null: the interface is missing).
S_CLASS_API ScriptedMatchMakingServers& ScriptedSteamMatchMakingServers();
S_CLASS_API ScriptedMatchMaking& ScriptedSteamMatchMaking();
S_CLASS_API void SetSteamMatchMakingServers(ISteamMatchMakingServers* servers);
S_CLASS_API void SetSteamMatchMaking(ISteamMatchMaking* matchmaking);
// Both scripted objects reset and both accessors back to them.
S_CLASS_API void ResetMatchmaking();

// A record for tests: the address, a successful response and the texts.
S_CLASS_API gameserveritem_t MakeServer(uint32_t ip, uint16_t connectionPort, uint16_t queryPort, const char* name,
                                        const char* tags = "", const char* description = "Sandbox",
                                        const char* map = "gm_flat");
} // namespace Steam
} // namespace StandIn
