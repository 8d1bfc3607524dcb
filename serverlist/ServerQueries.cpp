// List, ping, player and rules queries of the server browser.
#include "serverlist/ServerQueries.h"

#include <cstring>
#include <memory>
#include <string>

#include "foyer/DeploymentSettings.h"
#include "foyer/Globals.h"
#include "serverlist/ServerEntry.h"
#include "tier1/netadr.h"

namespace
{
// The address of a query text, names resolved; null when it is none.
NetAddress QueryAddress(const char* text)
{
    NetAddress address;
    address.SetFromString(text, true);
    return address;
}

// Fills a filter field: at most 255 bytes and a terminator.
void CopyFilterText(char (&field)[256], const std::string& text)
{
    // field is a reference to the array, so sizeof gives 256 and not the size of a pointer. A text
    // of 300 bytes is cut to 255 with the terminator at field[255]; "gamedir" takes 7 bytes with
    // the terminator at field[7].
    const size_t length = text.size() < sizeof(field) - 1 ? text.size() : sizeof(field) - 1;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}
} // namespace

namespace
{
template <size_t N>
void PushText(ILuaRuntime* lua, const EntryText<N>& text)
{
    // A length of 0 would read up to a terminator the text does not have.
    if (text.Empty())
        lua->PushString("");
    else
        lua->PushString(text.Data(), text.Size());
}
} // namespace

// The order of the pushes is the order of the script callback's arguments. The count of 17 is
// repeated in the Call lines of CallCallback and OnPingReply, so adding or removing a push means
// changing both.
void PushServerEntry(ILuaRuntime* lua, const ServerEntry& entry)
{
    lua->PushNumber(entry.ping);
    PushText(lua, entry.name);
    PushText(lua, entry.description);
    PushText(lua, entry.map);
    lua->PushNumber(entry.players);
    lua->PushNumber(entry.maxPlayers);
    lua->PushNumber(entry.bots);
    lua->PushBoolean(entry.password);
    // A double holds each uint32_t value exactly, so the time loses nothing.
    lua->PushNumber(double(entry.lastPlayed));
    PushText(lua, entry.address);
    PushText(lua, entry.gamemode);
    PushText(lua, entry.workshopId);
    lua->PushBoolean(entry.anonymous);
    lua->PushNumber(entry.version);
    PushText(lua, entry.versionTag);
    PushText(lua, entry.location);
    PushText(lua, entry.category);
}

// ---- list queries ----------------------------------------------------------------

CServerQuery::CServerQuery(ISteamMatchMakingServers* servers, int tablePosition)
    : m_Table(tablePosition, LuaType_Table), m_pServers(servers)
{
}

void CServerQuery::Start(ILuaRuntime* lua, int tablePosition)
{
    (void)lua;
    ISteamMatchMakingServers* servers = SteamMatchMakingServers();
    // Freed here unless a request was started: reading the table may raise.
    std::unique_ptr<CServerQuery, void (*)(CServerQuery*)> query(new CServerQuery(servers, tablePosition),
                                                                 [](CServerQuery* q) { delete q; });
    const AppId_t app = AppId_t(query->m_Table.GetMemberInt("AppID", int(g_StoreAppId)));
    const std::string type = query->m_Table.GetMemberString("Type", "internet");
    const std::string gameDir = query->m_Table.GetMemberString("GameDir", "korvane");
    // Tested after the table is read, so a bad table raises whether or not matchmaking exists. The
    // unique_ptr frees the query on this return.
    if (!servers)
        return;

    MatchMakingKeyValuePair_t filter;
    CopyFilterText(filter.m_szKey, "gamedir");
    CopyFilterText(filter.m_szValue, gameDir);
    // Steam takes an array of pointers to pairs; the address of this one pointer serves as an
    // array of length 1.
    MatchMakingKeyValuePair_t* filters = &filter;

    CServerQuery* self = query.get();
    HServerListRequest request = nullptr;
    if (type == "internet")
        request = servers->RequestInternetList(app, &filters, 1, self);
    else if (type == "lan")
        request = servers->RequestLanList(app, self);
    else if (type == "favorite")
        request = servers->RequestFavoritesList(app, &filters, 1, self);
    else if (type == "history")
        request = servers->RequestHistoryList(app, &filters, 1, self);
    else if (type == "friends")
        request = servers->RequestFriendsList(app, &filters, 1, self);
    else
        return;  // no request, so no event would ever free it
    // OnRefreshComplete finds its request in this list, and the query lives until the list is
    // empty.
    self->m_Requests.push_back(request);
    // From here the query owns itself and is freed by OnRefreshComplete or ReleaseAndFree. Without
    // the release, Steam would be left holding a pointer to a deleted object.
    query.release();
}

void CServerQuery::ReleaseAndFree()
{
    // OnRefreshComplete erases each request it releases, so the ones left here have not been
    // released yet. Callers must return right after this method, since the object is gone.
    for (HServerListRequest request : m_Requests)
        m_pServers->ReleaseRequest(request);
    delete this;
}

bool CServerQuery::CallCallback(const ServerEntry& entry)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !m_Table.IsTable())
        return false;
    m_Table.Push();
    // The stack now holds the table and the field, so the early exit pops 2. After the call the
    // function and its 17 arguments are replaced by one result, so the last Pop(2) removes that
    // result and the table.
    lua->GetField(-1, "Callback");
    if (lua->TypeAt(-1) != LuaType_Function)
    {
        lua->Pop(2);
        return false;
    }
    PushServerEntry(lua, entry);
    // A failed call leaves nil: it does not stop the query.
    lua->Call(17, 1);
    const int type = lua->TypeAt(-1);
    // nil and true let the query go on. false stops it, and so does a value of another type, such
    // as 0 or a string.
    const bool stop = type != LuaType_Nil && !(type == LuaType_Bool && lua->ToBoolean(-1));
    lua->Pop(2);
    return stop;
}

void CServerQuery::OnServerResponded(HServerListRequest request, int server)
{
    // The menu state that the callbacks belong to has been replaced, so the query ends itself here
    // without waiting for its refresh to complete.
    if (!m_Generation.IsCurrent())
        return ReleaseAndFree();
    const gameserveritem_t* details = m_pServers->GetServerDetails(request, server);
    if (!details)
        return;
    if (!details->m_bHadSuccessfulResponse)
        return OnServerFailedToRespond(request, server);
    if (IsRelayServer(*details))
        return;

    const uint32_t ip = details->m_NetAdr.GetIP();
    const uint16_t port = details->m_NetAdr.GetConnectionPort();
    const uint64_t id = details->m_steamID.ConvertToUint64();
    // Servers without an id of their own (LAN servers on one host) are told
    // apart by their ports only.
    const bool hasId = IsValidServerSteamId(id);
    if ((hasId && m_Seen.HasId(ip, id)) || m_Seen.HasPort(ip, port))
        return;
    if (hasId)
        m_Seen.AddId(ip, id);
    // Marked before the callback runs, and for servers with an id too, so a later answer from the
    // same port is skipped even if its id differs.
    m_Seen.AddPort(ip, port);

    // Everything the script gets is copied out of Steam's record first.
    MakeServerEntry(*details, m_Entry);
    if (!CallCallback(m_Entry))
        return;

    // Cancelling may end the refresh at once, which can free this object:
    // nothing of it is touched once the loop starts.
    ISteamMatchMakingServers* servers = m_pServers;
    // A copy is needed even when the object survives: OnRefreshComplete erases from m_Requests,
    // which would break a loop running over the member itself.
    const std::vector<HServerListRequest> requests = m_Requests;
    for (HServerListRequest open : requests)
        servers->CancelQuery(open);
}

void CServerQuery::OnServerFailedToRespond(HServerListRequest request, int server)
{
    if (!m_Generation.IsCurrent())
        return ReleaseAndFree();
    const gameserveritem_t* details = m_pServers->GetServerDetails(request, server);
    if (!details)
        return;
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !m_Table.IsTable())
        return;
    // This is the query port, while the address in a ServerEntry carries the connection port, so
    // the two texts can differ for one server.
    const std::string address = ServerAddressText(details->m_NetAdr.GetIP(), details->m_NetAdr.GetQueryPort());
    m_Table.Push();
    lua->GetField(-1, "CallbackFailed");
    if (lua->TypeAt(-1) != LuaType_Function)
    {
        lua->Pop(2);
        return;
    }
    lua->PushString(address.c_str(), address.size());
    lua->Call(1, 0);
    // The call has taken the function and its argument and left no result, so just the table
    // remains.
    lua->Pop(1);
}

void CServerQuery::OnRefreshComplete(HServerListRequest request, EMatchMakingServerResponse)
{
    for (auto it = m_Requests.begin(); it != m_Requests.end(); ++it)
        if (*it == request)
        {
            // Erasing makes the iterator unusable, so the loop has to break. A request that is not
            // in the list is not released.
            m_Requests.erase(it);
            m_pServers->ReleaseRequest(request);
            break;
        }
    if (!m_Requests.empty())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    // Finished is called just while the generation is current, but the delete below runs either
    // way, because no request is left to bring another event.
    if (m_Generation.IsCurrent() && lua && m_Table.IsTable())
    {
        m_Table.Push();
        lua->GetField(-1, "Finished");
        if (lua->TypeAt(-1) == LuaType_Function)
        {
            lua->Call(0, 0);
            lua->Pop(1);
        }
        else
            lua->Pop(2);
    }
    delete this;
}

// ---- ping ------------------------------------------------------------------------

CServerPingQuery::CServerPingQuery(ISteamMatchMakingServers* servers, int callbackPosition)
    : m_Callback(callbackPosition, LuaType_Function), m_pServers(servers)
{
}

void CServerPingQuery::Start(const char* address, int callbackPosition)
{
    ISteamMatchMakingServers* servers = SteamMatchMakingServers();
    // Made before the checks so that a bad address or a missing interface reaches the script
    // through OnPingFailed, which also frees the query.
    CServerPingQuery* query = new CServerPingQuery(servers, callbackPosition);
    const NetAddress target = QueryAddress(address);
    const bool usable = target.GetType() == NA_IP && target.IsValid();
    if (!servers || !usable)
        return query->OnPingFailed();
    query->m_hQuery = servers->PingServer(target.GetIPHostByteOrder(), target.GetPort(), query);
}

void CServerPingQuery::OnPingReply(const gameserveritem_t& server)
{
    m_hQuery = HSERVERQUERY_INVALID;
    ILuaRuntime* lua = g_pMenuLua;
    if (m_Generation.IsCurrent() && lua && m_Callback.IsFunction())
    {
        // The entry is built before script code runs, so the callback's values no longer depend on
        // Steam's record.
        const ServerEntry entry = MakeServerEntry(server);
        m_Callback.Push();
        PushServerEntry(lua, entry);
        lua->Call(17, 0);
    }
    delete this;
}

void CServerPingQuery::OnPingFailed()
{
    ILuaRuntime* lua = g_pMenuLua;
    if (m_Generation.IsCurrent() && lua && m_Callback.IsFunction())
    {
        m_Callback.Push();
        // A failed ping calls the function with no arguments, where a reply passes 17; that is how
        // a script tells them apart.
        lua->Call(0, 0);
    }
    // When Start fails there is no handle yet and nothing is cancelled. Otherwise the query is
    // cancelled before the delete, so that Steam does not keep a pointer to this object.
    if (m_hQuery != HSERVERQUERY_INVALID && m_pServers)
        m_pServers->CancelServerQuery(m_hQuery);
    delete this;
}

// ---- players ---------------------------------------------------------------------

CPlayerQuery::CPlayerQuery(int callbackPosition) : m_Callback(callbackPosition, LuaType_Function)
{
}

void CPlayerQuery::Start(const char* address, int callbackPosition)
{
    ISteamMatchMakingServers* servers = SteamMatchMakingServers();
    CPlayerQuery* query = new CPlayerQuery(callbackPosition);
    // Without matchmaking the query fails at once, as a ping does.
    if (!servers)
        return query->Finish(true);
    const NetAddress target = QueryAddress(address);
    query->m_hQuery = servers->PlayerDetails(target.GetIPHostByteOrder(), target.GetPort(), query);
}

void CPlayerQuery::OnPlayer(const char* name, int score, float secondsPlayed)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!m_Generation.IsCurrent() || !lua || !m_Players.IsTable())
        return;
    m_Players.Push();
    lua->PushNumber(m_nNextIndex);
    // The stack is now players, index, row. Each of the next three SetTable(-3) calls takes its
    // key and value off and writes to the row.
    lua->CreateTable(0, 3);
    lua->PushString("name");
    lua->PushString(name ? name : "");
    lua->SetTable(-3);
    lua->PushString("score");
    lua->PushNumber(score);
    lua->SetTable(-3);
    lua->PushString("time");
    lua->PushNumber(secondsPlayed);
    lua->SetTable(-3);
    // With the fields gone, -3 is the players table: this stores the row under its index and
    // leaves that table for the Pop.
    lua->SetTable(-3);
    lua->Pop(1);
    // Counted as unsigned because signed overflow is undefined. The index starts at 1, as Lua
    // arrays do.
    m_nNextIndex = int32_t(uint32_t(m_nNextIndex) + 1u);
}

void CPlayerQuery::Finish(bool failed)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (m_Generation.IsCurrent() && lua && m_Callback.IsFunction())
    {
        m_Callback.Push();
        // The table is passed on failure too, with the players received up to then, so scripts
        // must look at the second argument to know whether the list is whole.
        m_Players.Push();
        lua->PushBoolean(failed);
        lua->Call(2, 0);
    }
    m_hQuery = HSERVERQUERY_INVALID;
    // Start and both closing events end in Finish, so none of them may touch the query afterwards.
    delete this;
}

void CPlayerQuery::OnPlayersFailed()
{
    Finish(true);
}

void CPlayerQuery::OnPlayersComplete()
{
    Finish(false);
}

// ---- rules -----------------------------------------------------------------------

CConvarQuery::CConvarQuery(int callbackPosition) : m_Callback(callbackPosition, LuaType_Function)
{
}

void CConvarQuery::Start(const char* address, int callbackPosition)
{
    ISteamMatchMakingServers* servers = SteamMatchMakingServers();
    CConvarQuery* query = new CConvarQuery(callbackPosition);
    // The query already holds the callback, so a missing interface can be reported through Finish
    // like a later failure.
    if (!servers)
        return query->Finish(true);
    const NetAddress target = QueryAddress(address);
    query->m_hQuery = servers->ServerRules(target.GetIPHostByteOrder(), target.GetPort(), query);
}

void CConvarQuery::OnRule(const char* rule, const char* value)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!m_Generation.IsCurrent() || !lua || !m_Rules.IsTable())
        return;
    m_Rules.Push();
    lua->PushString(rule ? rule : "");
    lua->PushString(value ? value : "");
    // Rules are keyed by name, so a name that comes twice keeps its last value. Values stay
    // strings, even those that look like numbers.
    lua->SetTable(-3);
    lua->Pop(1);
}

void CConvarQuery::Finish(bool failed)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (m_Generation.IsCurrent() && lua && m_Callback.IsFunction())
    {
        m_Callback.Push();
        // On failure this holds the rules that arrived before it, or is empty if none did.
        m_Rules.Push();
        lua->PushBoolean(failed);
        lua->Call(2, 0);
    }
    m_hQuery = HSERVERQUERY_INVALID;
    // The delete stands outside the test above, so a query whose menu state is gone is still
    // freed, just without a call.
    delete this;
}

void CConvarQuery::OnRulesFailed()
{
    Finish(true);
}

void CConvarQuery::OnRulesComplete()
{
    Finish(false);
}
