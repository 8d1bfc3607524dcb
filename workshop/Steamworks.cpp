// The steamworks script library: player names, the Workshop overlay pages,
// subscriptions, votes, favourites, the played and completed markers, the
// addon mount switches, item downloads (DownloadUGCManager.cpp), queries,
// file downloads (SteamworksQueries.cpp) and publishing (SteamworksPublish.cpp). A
// function whose Steam interface the host does not have reports "Calling
// steamworks functions too early." and does nothing else.
#include <string>

#include "Vantor/String/String.h"
#include "filesystem.h"
#include "foyer/DeploymentSettings.h"
#include "foyer/Globals.h"
#include "foyer/LuaGeneration.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "services/ISharedServices.h"
#include "steam/steam_api.h"
#include "tier2/tier2.h"
#include "workshop/DownloadUGCManager.h"
#include "workshop/SteamUGCFavoritesCache.h"
#include "workshop/Steamworks.h"

LUA_LIBRARY(steamworks);

// The one favourites list of the process; SteamworksSetFavorite changes it through
// GetFavoritesCache.
static SteamUGCFavoritesCache g_FavoritesCache;

SteamUGCFavoritesCache* GetFavoritesCache()
{
    return &g_FavoritesCache;
}

// Looks the interfaces up at each call, so a start made before Steam is available does nothing and
// a later one can succeed.
void SteamUGCFavoritesCache::Start()
{
    if (!g_pSharedServices)
        return;
    Start(g_pSharedServices->GetSteamUGC(), g_pSharedServices->GetSteamUser(), g_StoreAppId);
}

namespace
{
const char* const kTooEarly = "Calling steamworks functions too early.\n";

// Scripts pass ids as text because a Lua number held as a double is exact only up to 2^53, and a
// 64-bit id can be larger.
uint64_t IdArg(ILuaRuntime* lua, int position)
{
    return Vantor::String::ToUInt64(lua->CheckString(position));
}

// The interface, or null after reporting that it is missing.
template <class T>
T* Need(ILuaRuntime* lua, T* (ISharedServices::*get)())
{
    // The getter is a member pointer, so T follows from the argument and one template serves the
    // friends, UGC and storage interfaces. Missing shared services count as a missing interface.
    T* object = g_pSharedServices ? (g_pSharedServices->*get)() : nullptr;
    if (!object)
        lua->ReportErrorFormatted("%s", kTooEarly);
    return object;
}

// Unlike Need, this reports nothing when the manager is missing; callers test for null themselves.
IAddonManager* Addons()
{
    return g_pFullFileSystem ? g_pFullFileSystem->GetAddonManager() : nullptr;
}

// One steamworks.RequestPlayerInfo waiting for Steam to learn a name.
class ISteamFriends_GetNameBySteamID
{
public:
    // Takes over the callback reference, which the job then holds until End releases it.
    ISteamFriends_GetNameBySteamID(uint64_t id, CLuaObject&& function) : steamId(id), callback(std::move(function)) {}
    ISteamFriends_GetNameBySteamID(const ISteamFriends_GetNameBySteamID&) = delete;
    ISteamFriends_GetNameBySteamID& operator=(const ISteamFriends_GetNameBySteamID&) = delete;

    void Wait() { personaChange.Register(this, &ISteamFriends_GetNameBySteamID::OnPersonaStateChange); }

    // Calls back with the name (while current) and ends.
    void Answer(const char* name)
    {
        // The menu state can restart while the job waits, so the callback runs only if both the
        // job's generation and the function reference still belong to the current state.
        if (generation.IsCurrent() && g_pMenuLua && callback.IsCurrent() && callback.IsFunction())
        {
            // A null name becomes an empty string, so the script still receives a string argument.
            const std::string copy = name ? name : "";
            callback.Push();
            g_pMenuLua->PushString(copy.c_str(), copy.size());
            g_pMenuLua->Call(1, 0);
        }
        // Reached with or without a call to the script. It deletes the job, so nothing may touch
        // the object after Answer returns.
        End();
    }

private:
    // Private, so a job has to be created with new and ends through End.
    ~ISteamFriends_GetNameBySteamID() = default;

    void End()
    {
        // The registration points at this object and the callback is a Lua reference, so both are
        // given up before the delete.
        personaChange.Unregister();
        callback.Release();
        delete this;
    }

    void OnPersonaStateChange(PersonaStateChange_t* change)
    {
        // A job left from an earlier menu state ends at the next persona change, whoever it
        // concerns, without calling the script.
        if (!generation.IsCurrent())
        {
            End();
            return;
        }
        // Steam announces changes of other users too, and changes other than names. An avatar
        // change of the right user, for example, leaves the job waiting.
        if (!change || change->m_ulSteamID != steamId || !(change->m_nChangeFlags & k_EPersonaChangeName))
            return;
        ISteamFriends* friends = g_pSharedServices ? g_pSharedServices->GetSteamFriends() : nullptr;
        Answer(friends ? friends->GetPersonaName(CSteamID(steamId)) : "");
    }

    LuaGenerationStamp generation;
    uint64_t steamId;
    CLuaObject callback;
    CCallback<ISteamFriends_GetNameBySteamID, PersonaStateChange_t> personaChange{nullptr, nullptr};
};

// Answers at once with the name Steam holds now and requests nothing. As in the other library
// functions, the returned int is the number of values pushed for the script: 1 here, or 0 when the
// interface is missing.
int SteamworksGetPlayerName(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    ISteamFriends* friends = Need(lua, &ISharedServices::GetSteamFriends);
    if (!friends)
        return 0;
    lua->PushString(friends->GetPersonaName(CSteamID(id)));
    return 1;
}

int SteamworksRequestPlayerInfo(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    ISteamFriends* friends = Need(lua, &ISharedServices::GetSteamFriends);
    if (!friends)
        return 0;
    // Without a callback the request only has Steam fetch the name, for a later GetPlayerName to
    // find.
    if (lua->TypeAt(2) != LuaType_Function)
    {
        friends->RequestUserInformation(CSteamID(id), true);
        return 0;
    }
    auto* job = new ISteamFriends_GetNameBySteamID(id, CLuaObject(2, LuaType_Function));
    // True means Steam is fetching the data and a persona change will follow, so the job waits for
    // it. False means the data is already there: the callback then runs before this function
    // returns, and the job is gone afterwards.
    if (friends->RequestUserInformation(CSteamID(id), true))
        job->Wait();
    else
        job->Answer(friends->GetPersonaName(CSteamID(id)));
    return 0;
}

int SteamworksViewFile(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    // An id of 0, tested before Need, ends the call quietly even when the Steam interface is
    // missing.
    if (id == 0)
        return 0;
    ISteamFriends* friends = Need(lua, &ISharedServices::GetSteamFriends);
    if (!friends)
        return 0;
    // The cast makes the argument match %llu on platforms where uint64_t is unsigned long.
    const std::string url = Vantor::String::Format::Print("https://%s/sharedfiles/filedetails/?id=%llu",
                                                          g_CommunityHost, static_cast<unsigned long long>(id));
    friends->OpenOverlayWebPage(url.c_str(), 0);
    return 0;
}

int SteamworksOpenWorkshop(ILuaRuntime* lua)
{
    ISteamFriends* friends = Need(lua, &ISharedServices::GetSteamFriends);
    if (!friends)
        return 0;
    const std::string url = Vantor::String::Format::Print("http://%s/app/%u/workshop/", g_CommunityHost, g_StoreAppId);
    friends->OpenOverlayWebPage(url.c_str(), 0);
    return 0;
}

int SteamworksUnsubscribe(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    if (id == 0)
        return 0;
    if (ISteamUGC* ugc = Need(lua, &ISharedServices::GetSteamUGC))
        ugc->Unsubscribe(id);
    return 0;
}

int SteamworksSubscribe(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    if (id == 0)
        return 0;
    if (ISteamUGC* ugc = Need(lua, &ISharedServices::GetSteamUGC))
        ugc->Subscribe(id);
    return 0;
}

int SteamworksVote(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    const bool up = lua->ToBoolean(2);
    if (ISteamUGC* ugc = Need(lua, &ISharedServices::GetSteamUGC))
        ugc->SetItemVote(id, up);
    return 0;
}

int SteamworksSetFavorite(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    const bool add = lua->ToBoolean(2);
    ISteamUGC* ugc = Need(lua, &ISharedServices::GetSteamUGC);
    if (!ugc)
        return 0;
    if (add)
        ugc->AddFavorite(g_StoreAppId, id);
    else
        ugc->RemoveFavorite(g_StoreAppId, id);
    // The local list changes at once, without waiting for Steam's answer to the call above, so
    // Contains reflects the script's choice before the next fetch.
    GetFavoritesCache()->Set(id, add);
    return 0;
}

// Shared by the played and completed markers, which differ only in the action they pass.
int SetItemAction(ILuaRuntime* lua, EWorkshopFileAction action)
{
    const uint64_t id = IdArg(lua, 1);
    if (id == 0)
        return 0;
    if (ISteamRemoteStorage* storage = Need(lua, &ISharedServices::GetSteamRemoteStorage))
        storage->SetItemAction(id, action);
    return 0;
}

int SteamworksSetFilePlayed(ILuaRuntime* lua)
{
    return SetItemAction(lua, k_EWorkshopFileActionPlayed);
}

int SteamworksSetFileCompleted(ILuaRuntime* lua)
{
    return SetItemAction(lua, k_EWorkshopFileActionCompleted);
}

int SteamworksIsSubscribed(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    IAddonManager* addons = Addons();
    // With no value pushed, the script can tell "not answered" from a real false.
    if (id == 0 || !addons)
        return 0;
    lua->PushBoolean(addons->IsSubscribed(id));
    return 1;
}

int SteamworksShouldMountAddon(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    IAddonManager* addons = Addons();
    if (id == 0 || !addons)
        return 0;
    lua->PushBoolean(addons->ShouldMount(id));
    return 1;
}

int SteamworksSetShouldMountAddon(ILuaRuntime* lua)
{
    const uint64_t id = IdArg(lua, 1);
    const bool mount = lua->ToBoolean(2);
    IAddonManager* addons = Addons();
    if (id == 0 || !addons)
        return 0;
    // Records the choice with the addon manager and makes no apply call itself;
    // SteamworksApplyAddons runs that sequence.
    addons->SetShouldMount(id, mount);
    return 0;
}

int SteamworksApplyAddons(ILuaRuntime*)
{
    if (!g_pFullFileSystem)
        return 0;
    if (IAddonManager* addons = Addons())
    {
        // The three calls belong together in this order: ApplyMounts runs between the begin and
        // the finish.
        addons->BeginApply();
        addons->ApplyMounts();
        addons->FinishApply();
    }
    // The gamemodes are refreshed after the addons are applied and before the mounts are. A
    // missing addon or gamemode manager skips only its own step.
    if (IGamemodeManager* gamemodes = g_pFullFileSystem->GetGamemodeManager())
        gamemodes->Refresh();
    g_pFullFileSystem->RefreshMounts();
    return 0;
}
} // namespace

// In the library's order.
LUA_FUNCTION(steamworks, GetPlayerName, SteamworksGetPlayerName);
LUA_FUNCTION(steamworks, RequestPlayerInfo, SteamworksRequestPlayerInfo);
LUA_FUNCTION(steamworks, ViewFile, SteamworksViewFile);
LUA_FUNCTION(steamworks, OpenWorkshop, SteamworksOpenWorkshop);
LUA_FUNCTION(steamworks, Unsubscribe, SteamworksUnsubscribe);
LUA_FUNCTION(steamworks, Subscribe, SteamworksSubscribe);
LUA_FUNCTION(steamworks, Vote, SteamworksVote);
// Publish, and the query and download entries below, are not defined in the unnamed namespace
// above; their declarations come from the included workshop headers.
LUA_FUNCTION(steamworks, Publish, SteamworksPublish);
LUA_FUNCTION(steamworks, FileInfo, SteamworksFileInfo);
LUA_FUNCTION(steamworks, VoteInfo, SteamworksVoteInfo);
LUA_FUNCTION(steamworks, FileUserInfo, SteamworksFileUserInfo);
LUA_FUNCTION(steamworks, SetFavorite, SteamworksSetFavorite);
LUA_FUNCTION(steamworks, DownloadUGC, SteamworksDownloadUGC);
LUA_FUNCTION(steamworks, Download, SteamworksDownload);
LUA_FUNCTION(steamworks, SetFilePlayed, SteamworksSetFilePlayed);
LUA_FUNCTION(steamworks, SetFileCompleted, SteamworksSetFileCompleted);
LUA_FUNCTION(steamworks, IsSubscribed, SteamworksIsSubscribed);
LUA_FUNCTION(steamworks, ShouldMountAddon, SteamworksShouldMountAddon);
LUA_FUNCTION(steamworks, SetShouldMountAddon, SteamworksSetShouldMountAddon);
LUA_FUNCTION(steamworks, ApplyAddons, SteamworksApplyAddons);
LUA_FUNCTION(steamworks, GetList, SteamworksGetList);
