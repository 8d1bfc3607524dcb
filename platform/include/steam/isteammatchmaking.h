// Steam's game-server matchmaking: lists of servers (internet, LAN, friends,
// favourites, history), single-server queries (ping, players, rules) and the
// user's list of favourite servers. Answers reach the caller's response
// object on the main thread while the engine pumps Steam.
#pragma once

#include <cstdint>

#include "steam/steamtypes.h"

// One open list request; null for none.
typedef void* HServerListRequest;
// One single-server query (ping, players or rules).
typedef int32_t HServerQuery;
constexpr HServerQuery HSERVERQUERY_INVALID = -1;

enum EMatchMakingServerResponse : int
{
    eServerResponded = 0,
    eServerFailedToRespond = 1,
    eNoServersListedOnMasterServer = 2,
};

// Bit of a favourite entry's flags: on the favourites list (otherwise history).
constexpr uint32_t k_unFavoriteFlagFavorite = 0x01;

// A server's address: IPv4 in host order, the port players connect to and
// the port that answers queries.
class servernetadr_t
{
public:
    void Init(uint32_t ip, uint16_t queryPort, uint16_t connectionPort)
    {
        m_unIP = ip;
        m_usQueryPort = queryPort;
        m_usConnectionPort = connectionPort;
    }
    uint16_t GetQueryPort() const { return m_usQueryPort; }
    uint16_t GetConnectionPort() const { return m_usConnectionPort; }
    uint32_t GetIP() const { return m_unIP; }

private:
    uint16_t m_usConnectionPort = 0;
    uint16_t m_usQueryPort = 0;
    uint32_t m_unIP = 0;
};

// What Steam knows of one server. The texts come from the server itself and
// need not be terminated within their fields.
struct gameserveritem_t
{
    servernetadr_t m_NetAdr;
    int m_nPing = 0;
    bool m_bHadSuccessfulResponse = false;
    char m_szMap[32] = {};
    char m_szGameDescription[64] = {};
    int m_nPlayers = 0;
    int m_nMaxPlayers = 0;
    int m_nBotPlayers = 0;
    bool m_bPassword = false;
    uint32_t m_ulTimeLastPlayed = 0;
    int m_nServerVersion = 0;
    char m_szServerName[64] = {};
    char m_szGameTags[128] = {};
    CSteamID m_steamID;
};

// One filter of a list request.
struct MatchMakingKeyValuePair_t
{
    char m_szKey[256];
    char m_szValue[256];
};

// Receivers. Steam calls them from its pump; a receiver may release its
// request (or free itself) from inside any of them.
class ISteamMatchmakingServerListResponse
{
public:
    virtual void OnServerResponded(HServerListRequest request, int server) = 0;
    virtual void OnServerFailedToRespond(HServerListRequest request, int server) = 0;
    // The list has been walked (or cancelled).
    virtual void OnRefreshComplete(HServerListRequest request, EMatchMakingServerResponse response) = 0;

protected:
    ~ISteamMatchmakingServerListResponse() = default;
};

class ISteamMatchmakingPingResponse
{
public:
    virtual void OnPingReply(const gameserveritem_t& server) = 0;
    virtual void OnPingFailed() = 0;

protected:
    ~ISteamMatchmakingPingResponse() = default;
};

class ISteamMatchmakingPlayersResponse
{
public:
    virtual void OnPlayer(const char* name, int score, float secondsPlayed) = 0;
    virtual void OnPlayersFailed() = 0;
    virtual void OnPlayersComplete() = 0;

protected:
    ~ISteamMatchmakingPlayersResponse() = default;
};

class ISteamMatchmakingRulesResponse
{
public:
    virtual void OnRule(const char* rule, const char* value) = 0;
    virtual void OnRulesFailed() = 0;
    virtual void OnRulesComplete() = 0;

protected:
    ~ISteamMatchmakingRulesResponse() = default;
};

class ISteamMatchMakingServers
{
public:
    // Each list request answers the response object until it is released;
    // filters points at filterCount pointers.
    virtual HServerListRequest RequestInternetList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                   uint32_t filterCount,
                                                   ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestLanList(AppId_t app, ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestFriendsList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                  uint32_t filterCount,
                                                  ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestFavoritesList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                    uint32_t filterCount,
                                                    ISteamMatchmakingServerListResponse* response) = 0;
    virtual HServerListRequest RequestHistoryList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                  uint32_t filterCount,
                                                  ISteamMatchmakingServerListResponse* response) = 0;
    // Ends the request; nothing more arrives for it.
    virtual void ReleaseRequest(HServerListRequest request) = 0;
    // The record of one server of the list, or null.
    virtual gameserveritem_t* GetServerDetails(HServerListRequest request, int server) = 0;
    // Stops walking the list; the refresh then completes.
    virtual void CancelQuery(HServerListRequest request) = 0;

    virtual HServerQuery PingServer(uint32_t ip, uint16_t port, ISteamMatchmakingPingResponse* response) = 0;
    virtual HServerQuery PlayerDetails(uint32_t ip, uint16_t port, ISteamMatchmakingPlayersResponse* response) = 0;
    virtual HServerQuery ServerRules(uint32_t ip, uint16_t port, ISteamMatchmakingRulesResponse* response) = 0;
    // Nothing more arrives for the query.
    virtual void CancelServerQuery(HServerQuery query) = 0;

protected:
    ~ISteamMatchMakingServers() = default;
};

// The user's favourite and recently played servers.
class ISteamMatchMaking
{
public:
    virtual int GetFavoriteGameCount() = 0;
    // Any output pointer may be null.
    virtual bool GetFavoriteGame(int index, AppId_t* app, uint32_t* ip, uint16_t* connectionPort,
                                 uint16_t* queryPort, uint32_t* flags, uint32_t* lastPlayed) = 0;
    // Adds or updates an entry; returns its index.
    virtual int AddFavoriteGame(AppId_t app, uint32_t ip, uint16_t connectionPort, uint16_t queryPort, uint32_t flags,
                                uint32_t lastPlayed) = 0;
    virtual bool RemoveFavoriteGame(AppId_t app, uint32_t ip, uint16_t connectionPort, uint16_t queryPort,
                                    uint32_t flags) = 0;

protected:
    ~ISteamMatchMaking() = default;
};

// The Steamworks context accessors.
S_API ISteamMatchMakingServers* SteamMatchMakingServers();
S_API ISteamMatchMaking* SteamMatchMaking();
