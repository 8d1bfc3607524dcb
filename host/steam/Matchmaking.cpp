// The scripted matchmaking interfaces: server lists, single-server queries
// and favourites.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "standin/SteamMatchmaking.h"
#include "standin/Tier0Control.h"

namespace StandIn
{
namespace Steam
{
namespace
{
// Plays the Steam server browser from a script. The module's requests and queries are recorded
// under made-up handles, and a test then delivers answers by calling methods such as Respond or
// PingReply, which call the module's response objects directly on the same stack. Misuse of a
// handle is added to violations instead of stopping the run. Records stay after release or
// completion, so late use can be told from unknown handles, until Reset clears them. The two
// pointers decide what the global Steam accessors return, the scripted objects by default.
ScriptedMatchMakingServers g_Servers;
ScriptedMatchMaking g_MatchMaking;
ISteamMatchMakingServers* g_pServers = &g_Servers;
ISteamMatchMaking* g_pMatchMaking = &g_MatchMaking;

std::string QueryAddress(uint32_t ip, uint16_t port)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
           "." + std::to_string(ip & 0xFF) + ":" + std::to_string(port);
}

// Copies at most the field's size; a text as long as the field has no terminator.
template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    // Clearing first gives shorter text its terminator and turns a null text into an empty field.
    std::memset(field, 0, N);
    if (text)
        std::memcpy(field, text, std::min(N, std::strlen(text)));
}
} // namespace

// ---- list requests ------------------------------------------------------------

HServerListRequest ScriptedMatchMakingServers::NewRequest(const char* kind, AppId_t app,
                                                          MatchMakingKeyValuePair_t** filters, uint32_t filterCount,
                                                          ISteamMatchmakingServerListResponse* response)
{
    // Numbers start at 1, so request #1 gets handle 0x10 and #2 gets 0x20. None is null, which
    // keeps them apart from the null LastRequest returns when there is no request.
    const int number = m_nNextRequest++;
    // Handles are opaque to the module; these never point at anything.
    HServerListRequest handle = reinterpret_cast<HServerListRequest>(uintptr_t(number) << 4);
    ListRequest& request = m_Requests[handle];
    request.number = number;
    request.kind = kind;
    request.app = app;
    request.filterCount = filterCount;
    request.response = response;
    std::string shown;
    if (filters)
        for (uint32_t i = 0; i < filterCount; ++i)
        {
            // filters is an array of pointers to pairs. Null entries are skipped, while
            // filterCount is stored and logged as it was passed, so it can exceed the number of
            // recorded filters.
            const MatchMakingKeyValuePair_t* pair = filters[i];
            if (!pair)
                continue;
            // The length is bounded by the field because a key or value that fills it has no
            // terminator.
            std::string key(pair->m_szKey, strnlen(pair->m_szKey, sizeof(pair->m_szKey)));
            std::string value(pair->m_szValue, strnlen(pair->m_szValue, sizeof(pair->m_szValue)));
            shown += (shown.empty() ? "" : ",") + key + "=" + value;
            // The strings are moved away here, so the log text above has to be built from them
            // first.
            request.filters.emplace_back(std::move(key), std::move(value));
        }
    m_Order.push_back(handle);
    LogCallf("matchmakingservers.Request(%s,%u,[%s],%u)=#%d", kind, app, shown.c_str(), filterCount, number);
    return handle;
}

HServerListRequest ScriptedMatchMakingServers::RequestInternetList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                                   uint32_t filterCount,
                                                                   ISteamMatchmakingServerListResponse* response)
{
    return NewRequest("internet", app, filters, filterCount, response);
}

HServerListRequest ScriptedMatchMakingServers::RequestLanList(AppId_t app, ISteamMatchmakingServerListResponse* response)
{
    // LAN lists take no filters; the log shows an empty list and a count of 0.
    return NewRequest("lan", app, nullptr, 0, response);
}

HServerListRequest ScriptedMatchMakingServers::RequestFriendsList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                                  uint32_t filterCount,
                                                                  ISteamMatchmakingServerListResponse* response)
{
    return NewRequest("friends", app, filters, filterCount, response);
}

HServerListRequest ScriptedMatchMakingServers::RequestFavoritesList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                                    uint32_t filterCount,
                                                                    ISteamMatchmakingServerListResponse* response)
{
    return NewRequest("favorites", app, filters, filterCount, response);
}

HServerListRequest ScriptedMatchMakingServers::RequestHistoryList(AppId_t app, MatchMakingKeyValuePair_t** filters,
                                                                  uint32_t filterCount,
                                                                  ISteamMatchmakingServerListResponse* response)
{
    return NewRequest("history", app, filters, filterCount, response);
}

// The check in front of each use of a request. An unknown or released handle adds a violation
// naming the call, such as "Respond of released request #2", and gives null, after which the
// caller does nothing. A cancelled request still passes, since it remains open until it is
// released.
ScriptedMatchMakingServers::ListRequest* ScriptedMatchMakingServers::Live(HServerListRequest request, const char* use)
{
    auto it = m_Requests.find(request);
    if (it == m_Requests.end())
    {
        violations.push_back(std::string(use) + " of an unknown request");
        return nullptr;
    }
    if (it->second.released)
    {
        violations.push_back(std::string(use) + " of released request #" + std::to_string(it->second.number));
        return nullptr;
    }
    return &it->second;
}

void ScriptedMatchMakingServers::ReleaseRequest(HServerListRequest request)
{
    ListRequest* live = Live(request, "ReleaseRequest");
    if (!live)
        return;
    // The record is marked, not erased, so a second release is reported as use of a released
    // request.
    live->released = true;
    LogCallf("matchmakingservers.ReleaseRequest(#%d)", live->number);
}

gameserveritem_t* ScriptedMatchMakingServers::GetServerDetails(HServerListRequest request, int server)
{
    ListRequest* live = Live(request, "GetServerDetails");
    // Three sources in order: an index marked missing gives null, then the request's own record
    // from SetServer, then the shared servers list. With two shared servers, index 2 gives null
    // unless the request has its own record for it. The pointer leads into the stored record, not
    // to a copy.
    if (!live || live->missing.count(server))
        return nullptr;
    auto own = live->servers.find(server);
    if (own != live->servers.end())
        return &own->second;
    if (server < 0 || size_t(server) >= servers.size())
        return nullptr;
    return &servers[size_t(server)];
}

void ScriptedMatchMakingServers::CancelQuery(HServerListRequest request)
{
    ListRequest* live = Live(request, "CancelQuery");
    if (!live)
        return;
    LogCallf("matchmakingservers.CancelQuery(#%d)", live->number);
    live->cancelled = true;
    // Optionally imitates a cancel that ends the refresh at once, inside the module's own
    // CancelQuery call. It does not happen when the refresh was already complete.
    if (cancelEndsRefresh && !live->refreshed)
    {
        // Set before the callback, since live may be out of date once the receiver has run;
        // nothing reads it afterwards.
        live->refreshed = true;
        // The receiver may release the request and free itself here.
        live->response->OnRefreshComplete(request, eServerFailedToRespond);
    }
}

// Delivers one server to the receiver, which has to be alive still. The return value says whether
// the call was made. Neither a cancel nor a finished refresh blocks it, so late answers can be
// played out.
bool ScriptedMatchMakingServers::Respond(HServerListRequest request, int server)
{
    ListRequest* live = Live(request, "Respond");
    if (!live)
        return false;
    live->response->OnServerResponded(request, server);
    return true;
}

bool ScriptedMatchMakingServers::Fail(HServerListRequest request, int server)
{
    ListRequest* live = Live(request, "Fail");
    if (!live)
        return false;
    live->response->OnServerFailedToRespond(request, server);
    return true;
}

bool ScriptedMatchMakingServers::RefreshComplete(HServerListRequest request, EMatchMakingServerResponse code)
{
    ListRequest* live = Live(request, "RefreshComplete");
    if (!live)
        return false;
    // A second completion is recorded as a violation but still delivered.
    if (live->refreshed)
        violations.push_back("RefreshComplete twice for request #" + std::to_string(live->number));
    live->refreshed = true;
    live->response->OnRefreshComplete(request, code);
    return true;
}

void ScriptedMatchMakingServers::SetServer(HServerListRequest request, int server, const gameserveritem_t& record)
{
    // Looks the request up directly instead of through Live, so scripting a released request adds
    // no violation and an unknown one is ignored.
    auto it = m_Requests.find(request);
    if (it == m_Requests.end())
        return;
    // Undoes an earlier SetMissing; otherwise GetServerDetails would go on returning null for this
    // index.
    it->second.missing.erase(server);
    it->second.servers[server] = record;
}

void ScriptedMatchMakingServers::SetMissing(HServerListRequest request, int server)
{
    auto it = m_Requests.find(request);
    // Hides the index even when the request or the shared list has a record for it, until
    // SetServer is called for the same index.
    if (it != m_Requests.end())
        it->second.missing[server] = true;
}

std::vector<HServerListRequest> ScriptedMatchMakingServers::Requests() const
{
    // In the order the requests were made, released ones included.
    return m_Order;
}

HServerListRequest ScriptedMatchMakingServers::LastRequest() const
{
    return m_Order.empty() ? nullptr : m_Order.back();
}

const ScriptedMatchMakingServers::ListRequest* ScriptedMatchMakingServers::Request(HServerListRequest request) const
{
    // A plain lookup for inspection: it also finds released requests and adds no violation for
    // unknown ones.
    auto it = m_Requests.find(request);
    return it == m_Requests.end() ? nullptr : &it->second;
}

int ScriptedMatchMakingServers::OpenRequestCount() const
{
    // Open means not released; cancelling or completing the refresh does not lower the count.
    return int(std::count_if(m_Requests.begin(), m_Requests.end(), [](const auto& e) { return !e.second.released; }));
}

int ScriptedMatchMakingServers::Number(HServerListRequest request) const
{
    const ListRequest* found = Request(request);
    // 0 stands for an unknown request, as real numbers start at 1.
    return found ? found->number : 0;
}

// ---- single-server queries -------------------------------------------------------

HServerQuery ScriptedMatchMakingServers::NewQuery(const char* kind, uint32_t ip, uint16_t port, void* response)
{
    const HServerQuery handle = m_nNextQuery++;
    ServerQuery& query = m_Queries[handle];
    query.handle = handle;
    query.kind = kind;
    query.ip = ip;
    query.port = port;
    // Kept as an untyped pointer. The kind recorded with it tells which response interface it was,
    // and the reply methods cast it back only after Open has checked that kind.
    query.response = response;
    LogCallf("matchmakingservers.%s(%s)=%d",
             query.kind == "ping" ? "PingServer" : query.kind == "players" ? "PlayerDetails" : "ServerRules",
             QueryAddress(ip, port).c_str(), handle);
    return handle;
}

HServerQuery ScriptedMatchMakingServers::PingServer(uint32_t ip, uint16_t port, ISteamMatchmakingPingResponse* response)
{
    // The kind has to match the interface passed in, because PingReply and PingFailed rely on it
    // for their cast. The same goes for "players" and "rules" below.
    return NewQuery("ping", ip, port, response);
}

HServerQuery ScriptedMatchMakingServers::PlayerDetails(uint32_t ip, uint16_t port,
                                                       ISteamMatchmakingPlayersResponse* response)
{
    return NewQuery("players", ip, port, response);
}

HServerQuery ScriptedMatchMakingServers::ServerRules(uint32_t ip, uint16_t port, ISteamMatchmakingRulesResponse* response)
{
    return NewQuery("rules", ip, port, response);
}

void ScriptedMatchMakingServers::CancelServerQuery(HServerQuery query)
{
    // Tolerated on a finished query; nothing more is delivered after it.
    LogCallf("matchmakingservers.CancelServerQuery(%d)", query);
    auto it = m_Queries.find(query);
    if (it == m_Queries.end())
    {
        violations.push_back("CancelServerQuery of unknown query " + std::to_string(query));
        return;
    }
    // finished is what stops further deliveries, through the check in Open. cancelled records why
    // the query ended.
    it->second.cancelled = true;
    it->second.finished = true;
}

// The query equivalent of Live, checking the kind as well. Calling PingReply on rules query 3 is
// reported as "PingReply of unknown ping query 3", so the later cast never sees a receiver of
// another interface.
ScriptedMatchMakingServers::ServerQuery* ScriptedMatchMakingServers::Open(HServerQuery query, const char* kind,
                                                                         const char* use)
{
    auto it = m_Queries.find(query);
    if (it == m_Queries.end() || it->second.kind != kind)
    {
        violations.push_back(std::string(use) + " of unknown " + kind + " query " + std::to_string(query));
        return nullptr;
    }
    if (it->second.finished)
    {
        violations.push_back(std::string(use) + " of finished query " + std::to_string(query));
        return nullptr;
    }
    return &it->second;
}

bool ScriptedMatchMakingServers::PingReply(HServerQuery query, const gameserveritem_t& record)
{
    ServerQuery* open = Open(query, "ping", "PingReply");
    if (!open)
        return false;
    // A ping has one answer, so the query ends with it. It is closed before the callback, so that
    // anything the receiver does, such as cancelling the query, finds it finished already.
    open->finished = true;
    static_cast<ISteamMatchmakingPingResponse*>(open->response)->OnPingReply(record);
    return true;
}

bool ScriptedMatchMakingServers::PingFailed(HServerQuery query)
{
    ServerQuery* open = Open(query, "ping", "PingFailed");
    if (!open)
        return false;
    open->finished = true;
    static_cast<ISteamMatchmakingPingResponse*>(open->response)->OnPingFailed();
    return true;
}

bool ScriptedMatchMakingServers::Player(HServerQuery query, const char* name, int score, float seconds)
{
    ServerQuery* open = Open(query, "players", "Player");
    if (!open)
        return false;
    // Leaves the query open, so it can be called once per player until PlayersDone closes it. A
    // later call is refused with a violation.
    static_cast<ISteamMatchmakingPlayersResponse*>(open->response)->OnPlayer(name, score, seconds);
    return true;
}

bool ScriptedMatchMakingServers::PlayersDone(HServerQuery query, bool ok)
{
    ServerQuery* open = Open(query, "players", "PlayersDone");
    if (!open)
        return false;
    // Closed on success and failure alike, before the receiver is told.
    open->finished = true;
    auto* response = static_cast<ISteamMatchmakingPlayersResponse*>(open->response);
    if (ok)
        response->OnPlayersComplete();
    else
        response->OnPlayersFailed();
    return true;
}

bool ScriptedMatchMakingServers::Rule(HServerQuery query, const char* rule, const char* value)
{
    ServerQuery* open = Open(query, "rules", "Rule");
    if (!open)
        return false;
    // Works like Player: any number of rules may follow one another until RulesDone.
    static_cast<ISteamMatchmakingRulesResponse*>(open->response)->OnRule(rule, value);
    return true;
}

bool ScriptedMatchMakingServers::RulesDone(HServerQuery query, bool ok)
{
    ServerQuery* open = Open(query, "rules", "RulesDone");
    if (!open)
        return false;
    open->finished = true;
    auto* response = static_cast<ISteamMatchmakingRulesResponse*>(open->response);
    if (ok)
        response->OnRulesComplete();
    else
        response->OnRulesFailed();
    return true;
}

HServerQuery ScriptedMatchMakingServers::LastServerQuery() const
{
    // Handles count upwards and the map is sorted by them, so the last entry is the newest query,
    // finished or not.
    return m_Queries.empty() ? HSERVERQUERY_INVALID : m_Queries.rbegin()->first;
}

const ScriptedMatchMakingServers::ServerQuery* ScriptedMatchMakingServers::Query(HServerQuery query) const
{
    auto it = m_Queries.find(query);
    return it == m_Queries.end() ? nullptr : &it->second;
}

int ScriptedMatchMakingServers::OpenServerQueryCount() const
{
    // Cancelled queries are not counted, because cancelling also marks them finished.
    return int(std::count_if(m_Queries.begin(), m_Queries.end(), [](const auto& e) { return !e.second.finished; }));
}

// Numbering starts again at 1, so handles repeat: the first request after a reset has handle 0x10
// like the first one before it. Handles kept from earlier must not be used any more, as they may
// name a new request without a violation.
void ScriptedMatchMakingServers::Reset()
{
    m_Requests.clear();
    m_Order.clear();
    m_Queries.clear();
    m_nNextRequest = 1;
    m_nNextQuery = 1;
    servers.clear();
    cancelEndsRefresh = false;
    violations.clear();
}

// ---- favourites ------------------------------------------------------------------

int ScriptedMatchMaking::GetFavoriteGameCount()
{
    // Counts the calls as well as logging them, so a test can tell how often the list was read.
    ++countCalls;
    LogCall("matchmaking.GetFavoriteGameCount()");
    return int(favorites.size());
}

bool ScriptedMatchMaking::GetFavoriteGame(int index, AppId_t* app, uint32_t* ip, uint16_t* connectionPort,
                                          uint16_t* queryPort, uint32_t* flags, uint32_t* lastPlayed)
{
    // An index outside the list returns false and leaves the outputs untouched. Each output
    // pointer may be null when the caller does not need that value.
    if (index < 0 || size_t(index) >= favorites.size())
        return false;
    const Favorite& entry = favorites[size_t(index)];
    if (app)
        *app = entry.app;
    if (ip)
        *ip = entry.ip;
    if (connectionPort)
        *connectionPort = entry.connectionPort;
    if (queryPort)
        *queryPort = entry.queryPort;
    if (flags)
        *flags = entry.flags;
    if (lastPlayed)
        *lastPlayed = entry.lastPlayed;
    return true;
}

int ScriptedMatchMaking::AddFavoriteGame(AppId_t app, uint32_t ip, uint16_t connectionPort, uint16_t queryPort,
                                         uint32_t flags, uint32_t lastPlayed)
{
    LogCallf("matchmaking.AddFavoriteGame(%u,%s,%u,%u,%u)", app, QueryAddress(ip, connectionPort).c_str(), queryPort,
             flags, lastPlayed);
    for (size_t i = 0; i < favorites.size(); ++i)
    {
        Favorite& entry = favorites[i];
        // An entry is identified by app, address and connection port; the query port is not part
        // of the match and is updated instead. Adding flags 2 to an entry with flags 1 leaves one
        // entry with flags 3, and the index of the existing entry is returned.
        if (entry.app == app && entry.ip == ip && entry.connectionPort == connectionPort)
        {
            entry.queryPort = queryPort;
            entry.flags |= flags;
            entry.lastPlayed = lastPlayed;
            return int(i);
        }
    }
    favorites.push_back({app, ip, connectionPort, queryPort, flags, lastPlayed});
    return int(favorites.size() - 1);
}

bool ScriptedMatchMaking::RemoveFavoriteGame(AppId_t app, uint32_t ip, uint16_t connectionPort, uint16_t queryPort,
                                             uint32_t flags)
{
    LogCallf("matchmaking.RemoveFavoriteGame(%u,%s,%u,%u)", app, QueryAddress(ip, connectionPort).c_str(), queryPort,
             flags);
    for (auto it = favorites.begin(); it != favorites.end(); ++it)
        if (it->app == app && it->ip == ip && it->connectionPort == connectionPort && (it->flags & flags))
        {
            it->flags &= ~flags;
            // erase invalidates the iterator, which is harmless as the function returns without
            // advancing it.
            if (it->flags == 0)
                favorites.erase(it);
            return true;
        }
    return false;
}

void ScriptedMatchMaking::Reset()
{
    // Clears the list and the counter; which object SteamMatchMaking() returns is up to
    // ResetMatchmaking.
    favorites.clear();
    countCalls = 0;
}

ScriptedMatchMakingServers& ScriptedSteamMatchMakingServers()
{
    return g_Servers;
}

ScriptedMatchMaking& ScriptedSteamMatchMaking()
{
    return g_MatchMaking;
}

void SetSteamMatchMakingServers(ISteamMatchMakingServers* servers)
{
    // The pointer is returned as it is by SteamMatchMakingServers(), null included. It is not
    // owned, so the object must outlive its use or be replaced first.
    g_pServers = servers;
}

void SetSteamMatchMaking(ISteamMatchMaking* matchmaking)
{
    g_pMatchMaking = matchmaking;
}

void ResetMatchmaking()
{
    // Clears both scripted objects and also makes them the current interfaces again, undoing
    // earlier Set calls.
    g_Servers.Reset();
    g_MatchMaking.Reset();
    g_pServers = &g_Servers;
    g_pMatchMaking = &g_MatchMaking;
}

gameserveritem_t MakeServer(uint32_t ip, uint16_t connectionPort, uint16_t queryPort, const char* name,
                            const char* tags, const char* description, const char* map)
{
    gameserveritem_t record;
    // Init takes the query port before the connection port, the reverse of this function's
    // parameters.
    record.m_NetAdr.Init(ip, queryPort, connectionPort);
    // The ping and player counts are fixed sample values; a test that needs others changes the
    // returned record.
    record.m_bHadSuccessfulResponse = true;
    record.m_nPing = 30;
    record.m_nPlayers = 4;
    record.m_nMaxPlayers = 16;
    CopyField(record.m_szServerName, name);
    CopyField(record.m_szGameTags, tags);
    CopyField(record.m_szGameDescription, description);
    CopyField(record.m_szMap, map);
    return record;
}
} // namespace Steam
} // namespace StandIn

// Reads the pointer on each call, so a replacement takes effect at the next call, while a pointer
// fetched earlier still leads to the previous object.
ISteamMatchMakingServers* SteamMatchMakingServers()
{
    return StandIn::Steam::g_pServers;
}

ISteamMatchMaking* SteamMatchMaking()
{
    return StandIn::Steam::g_pMatchMaking;
}
