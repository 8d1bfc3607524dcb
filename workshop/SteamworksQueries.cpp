// The read-only Workshop functions of the steamworks library: one item's
// details (FileInfo, VoteInfo), the user's vote and favourite state of an
// item (FileUserInfo), a page of item ids of a list kind (GetList) and a
// Steam file fetched by handle into the cache (Download). Each keeps a small
// job that answers its callback exactly once while the menu generation it
// saw is current, and frees itself. Ids reach scripts as decimal strings,
// times and sizes as plain numbers.
#include <memory>
#include <string>
#include <vector>

#include "Vantor/Buffer/Buffer.h"
#include "Vantor/Compression/Compression.h"
#include "Vantor/String/String.h"
#include "filesystem.h"
#include "foyer/DeploymentSettings.h"
#include "foyer/Globals.h"
#include "foyer/LuaGeneration.h"
#include "lua/LuaObject.h"
#include "services/ISharedServices.h"
#include "steam/steam_api.h"
#include "tier0/dbg.h"
#include "tier2/tier2.h"
#include "workshop/SteamErrorText.h"
#include "workshop/SteamUGCFavoritesCache.h"
#include "workshop/Steamworks.h"

// Backs five script functions with four kinds of heap job. An entry function checks its arguments
// and the Steam interface, moves the callback into a job and starts it; Steam's answer comes back
// later through the job's CCallResult. The handler checks the generation stamp, copies what it
// needs, calls the script through PushCallback and deletes the job. A start that fails takes the
// same way out, so the callback can also run before the entry function returns. Only GetList may
// send several requests per job, reusing its call result from page to page.
SteamUGCFavoritesCache* GetFavoritesCache();

namespace
{
const char* const kTooEarly = "Calling steamworks functions too early.\n";
constexpr uint32_t kPageSize = 50;

// The %llu format needs exactly unsigned long long, while uint64_t is unsigned long on some
// platforms.
unsigned long long U(uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

ISteamUGC* UGC()
{
    return g_pSharedServices ? g_pSharedServices->GetSteamUGC() : nullptr;
}

ISteamRemoteStorage* RemoteStorage()
{
    return g_pSharedServices ? g_pSharedServices->GetSteamRemoteStorage() : nullptr;
}

IAddonManager* Addons()
{
    return g_pFullFileSystem ? g_pFullFileSystem->GetAddonManager() : nullptr;
}

// Called before a job is allocated, so a bad argument leaves nothing behind to free.
void NeedFunction(ILuaRuntime* lua, int position)
{
    if (lua->TypeAt(position) != LuaType_Function)
        lua->TypeError("function", position);
}

// Pushes the callback and calls it with the values above it when the job is
// still current; false (nothing pushed) otherwise.
bool PushCallback(const LuaGenerationStamp& generation, CLuaObject& callback)
{
    // The checks run before the push, so a false return leaves the Lua stack as it was. After true
    // the caller must push its values and make the Call itself, or the function stays on the
    // stack.
    if (!generation.IsCurrent() || !g_pMenuLua || !callback.IsCurrent())
        return false;
    callback.Push();
    return true;
}

// Calls back with a new table {error = code}.
void CallWithError(const LuaGenerationStamp& generation, CLuaObject& callback, double code)
{
    if (!PushCallback(generation, callback))
        return;
    CLuaTable table;
    table.SetMemberDouble("error", code);
    table.Push();
    g_pMenuLua->Call(1, 0);
}

void CallWithError(const LuaGenerationStamp& generation, CLuaObject& callback, const std::string& text)
{
    if (!PushCallback(generation, callback))
        return;
    CLuaTable table;
    table.SetMemberString("error", text.c_str());
    table.Push();
    g_pMenuLua->Call(1, 0);
}

// Returns null for an id it does not know; the caller then lists the bare number, so such a
// descriptor still reaches the script.
const char* ContentDescriptorName(int id)
{
    switch (id)
    {
    case 1: return "suggestive";
    case 2: return "gore";
    case 3: return "adult_only";
    case 4: return "nudity";
    case 5: return "general_mature";
    default: return nullptr;
    }
}

// ---- FileInfo and VoteInfo ---------------------------------------------------

class SteamUGCFileInfo
{
public:
    SteamUGCFileInfo(uint64_t itemId, CLuaObject&& function) : id(itemId), callback(std::move(function)) {}
    SteamUGCFileInfo(const SteamUGCFileInfo&) = delete;
    SteamUGCFileInfo& operator=(const SteamUGCFileInfo&) = delete;

    // Either failure here answers the script and frees the job before Start returns, so the caller
    // must not touch the job afterwards.
    void Start(ISteamUGC* ugc)
    {
        const PublishedFileId_t ids[1] = {id};
        const UGCQueryHandle_t handle = ugc->CreateDetailsQuery(ids, 1);
        if (handle == k_UGCQueryHandleInvalid)
            return Fail(-1);
        // Has to be set before SendQuery, or GetQueryChildren has no children to return later.
        ugc->SetReturnChildren(handle, true);
        const SteamAPICall_t call = ugc->SendQuery(handle);
        if (call == k_uAPICallInvalid)
        {
            // A query that was not sent gets no completion, so its handle is released here.
            ugc->ReleaseQuery(handle);
            return Fail(-2);
        }
        queryCompleted.Set(call, this, &SteamUGCFileInfo::OnQueryCompleted);
    }

private:
    ~SteamUGCFileInfo() = default;

    // Cancels first, so that no answer can reach the freed object. A handler path ends here once
    // and then returns.
    void End()
    {
        queryCompleted.Cancel();
        callback.Release();
        delete this;
    }

    // Negative codes are this job's own: -1 no query handle, -2 query not sent, -3 no answer or
    // not exactly one result, -4 no UGC interface or an unreadable record, -5 a different item.
    // Steam's result codes are passed on unchanged, so a script can tell the two groups apart by
    // sign.
    void Fail(double code)
    {
        CallWithError(generation, callback, code);
        End();
    }

    // The early returns release the query handle first whenever there is both a handle and an
    // interface to release it with. A new return added before the final ReleaseQuery has to do the
    // same.
    void OnQueryCompleted(SteamUGCQueryCompleted_t* result, bool ioFailure)
    {
        ISteamUGC* ugc = UGC();
        // In a stale generation the script is not called, but the query still has to be given back
        // to Steam.
        if (!generation.IsCurrent())
        {
            if (result && ugc)
                ugc->ReleaseQuery(result->m_handle);
            return End();
        }
        if (!result)
            return Fail(-3);
        const UGCQueryHandle_t handle = result->m_handle;
        if (!ugc)
            return Fail(-4);
        if (ioFailure || result->m_eResult != k_EResultOK)
        {
            const int code = int(result->m_eResult);
            Warning("steamworks.FileInfo() failed (%s)\n", SteamErrorText(code).c_str());
            ugc->ReleaseQuery(handle);
            return Fail(code);
        }
        if (result->m_unNumResultsReturned != 1)
        {
            ugc->ReleaseQuery(handle);
            return Fail(-3);
        }
        // The record is large: kept off the stack.
        auto details = std::make_unique<SteamUGCDetails_t>();
        if (!ugc->GetQueryResult(handle, 0, details.get()))
        {
            ugc->ReleaseQuery(handle);
            return Fail(-4);
        }
        // A result for no item, or for another item than the one asked.
        if (details->m_nPublishedFileId == 0 || details->m_nPublishedFileId != id)
        {
            ugc->ReleaseQuery(handle);
            return Fail(-5);
        }

        // Everything the table needs is copied before the script runs.
        std::string previewUrl;
        {
            // The last byte is overwritten with a terminator, so a URL that fills all 512 bytes is
            // cut to 511 characters instead of running past the end.
            std::vector<char> url(512, '\0');
            if (ugc->GetQueryPreviewUrl(handle, 0, url.data(), uint32_t(url.size())))
            {
                url.back() = '\0';
                previewUrl = url.data();
            }
        }
        std::vector<PublishedFileId_t> children;
        if (details->m_unNumChildren > 0)
        {
            // Sized from the record, since GetQueryChildren fills an array the caller provides. If
            // it fails, the list is cleared so that no zero ids reach the script.
            children.assign(details->m_unNumChildren, 0);
            if (!ugc->GetQueryChildren(handle, 0, children.data(), details->m_unNumChildren))
                children.clear();
        }
        EUGCContentDescriptorID descriptors[8] = {};
        // The clamp below keeps the later loop inside the array, whatever count comes back.
        uint32_t descriptorCount = ugc->GetQueryContentDescriptors(handle, 0, descriptors, 8);
        if (descriptorCount > 8)
            descriptorCount = 8;
        // From here on just the copies are used, so nothing the script does in its callback can
        // leave the query open.
        ugc->ReleaseQuery(handle);

        IAddonManager* addons = Addons();
        const bool installed = addons && addons->IsSubscribed(id);
        const bool disabled = installed && !addons->ShouldMount(id);

        std::string ownerName;
        if (ISteamFriends* friends = g_pSharedServices ? g_pSharedServices->GetSteamFriends() : nullptr)
        {
            // The request is not waited for: GetPersonaName returns what Steam knows at this
            // moment, and an empty name is replaced below.
            friends->RequestUserInformation(CSteamID(details->m_ulSteamIDOwner), true);
            if (const char* name = friends->GetPersonaName(CSteamID(details->m_ulSteamIDOwner)))
                ownerName = name;
        }
        if (ownerName.empty())
            ownerName = "Unnammed Player";

        // The three texts are terminated before their first use as C strings. The title test has
        // to follow, as an empty title is what marks an item as hidden here.
        details->m_rgchTitle[sizeof(details->m_rgchTitle) - 1] = '\0';
        details->m_rgchDescription[sizeof(details->m_rgchDescription) - 1] = '\0';
        details->m_rgchTags[sizeof(details->m_rgchTags) - 1] = '\0';
        const bool hidden = details->m_rgchTitle[0] == '\0';

        if (!PushCallback(generation, callback))
            return End();
        CLuaTable table;
        table.SetMemberUInt64("id", details->m_nPublishedFileId);
        table.SetMemberString("title", hidden ? "Hidden addon" : details->m_rgchTitle);
        table.SetMemberString("description",
                              hidden ? "This workshop item was hidden by its author. You may not be able to use it."
                                     : details->m_rgchDescription);
        table.SetMemberUInt64("fileid", details->m_hFile == k_UGCHandleInvalid ? 0 : details->m_hFile);
        table.SetMemberUInt64("previewid", details->m_hPreviewFile);
        table.SetMemberUInt64("owner", details->m_ulSteamIDOwner);
        table.SetMemberDouble("created", double(details->m_rtimeCreated));
        table.SetMemberDouble("updated", double(details->m_rtimeUpdated));
        table.SetMemberBool("banned", details->m_bBanned);
        table.SetMemberString("tags", details->m_rgchTags);
        table.SetMemberDouble("size", double(details->m_nFileSize));
        table.SetMemberDouble("visibility", double(details->m_eVisibility));
        table.SetMemberDouble("previewsize", double(details->m_nPreviewFileSize));
        table.SetMemberBool("installed", installed);
        table.SetMemberBool("disabled", disabled);
        table.SetMemberDouble("score", double(details->m_flScore));
        table.SetMemberDouble("up", double(details->m_unVotesUp));
        table.SetMemberDouble("down", double(details->m_unVotesDown));
        // Added as doubles, so two large 32-bit counts cannot wrap.
        table.SetMemberDouble("total", double(details->m_unVotesUp) + double(details->m_unVotesDown));
        table.SetMemberString("previewurl", previewUrl.c_str());
        {
            CLuaTable list(nullptr, int(children.size()));
            // Lua lists start at 1, so child 0 goes to index 1. The ids go in as text because a
            // double cannot hold every 64-bit value.
            for (size_t i = 0; i < children.size(); ++i)
                list.SetIndexString(float(i + 1), std::to_string(children[i]).c_str());
            table.SetMemberObject("children", &list);
        }
        {
            CLuaTable list(nullptr, int(descriptorCount));
            for (uint32_t i = 0; i < descriptorCount; ++i)
            {
                // The list can mix strings and numbers: descriptors 2 and 9 give "gore" and 9.
                if (const char* name = ContentDescriptorName(int(descriptors[i])))
                    list.SetIndexString(float(i + 1), name);
                else
                    list.SetIndexDouble(float(i + 1), double(descriptors[i]));
            }
            table.SetMemberObject("content_descriptors", &list);
        }
        table.SetMemberString("ownername", ownerName.c_str());
        table.Push();
        g_pMenuLua->Call(1, 0);
        End();
    }

    LuaGenerationStamp generation;
    uint64_t id;
    CLuaObject callback;
    CCallResult<SteamUGCFileInfo, SteamUGCQueryCompleted_t> queryCompleted;
};

int RequestFileInfo(ILuaRuntime* lua)
{
    // An id of 0 returns before the function check, so the callback is not called and position 2
    // is not even looked at.
    const uint64_t id = Vantor::String::ToUInt64(lua->CheckString(1));
    if (id == 0)
        return 0;
    NeedFunction(lua, 2);
    ISteamUGC* ugc = UGC();
    if (!ugc)
    {
        lua->ReportErrorFormatted("%s", kTooEarly);
        return 0;
    }
    auto* job = new SteamUGCFileInfo(id, CLuaObject(2, LuaType_Function));
    job->Start(ugc);
    return 0;
}

// ---- FileUserInfo ------------------------------------------------------------

class SteamUGCFileUserInfo
{
public:
    SteamUGCFileUserInfo(uint64_t itemId, CLuaObject&& function) : id(itemId), callback(std::move(function)) {}
    SteamUGCFileUserInfo(const SteamUGCFileUserInfo&) = delete;
    SteamUGCFileUserInfo& operator=(const SteamUGCFileUserInfo&) = delete;

    void Start(ISteamUGC* ugc)
    {
        const SteamAPICall_t call = ugc->GetItemVote(id);
        if (call == k_uAPICallInvalid)
        {
            CallWithError(generation, callback, std::string("Invalid API Call Handle"));
            return End();
        }
        voteResult.Set(call, this, &SteamUGCFileUserInfo::OnVoteResult);
    }

private:
    ~SteamUGCFileUserInfo() = default;

    void End()
    {
        voteResult.Cancel();
        callback.Release();
        delete this;
    }

    void OnVoteResult(GetUserItemVoteResult_t* result, bool ioFailure)
    {
        if (!generation.IsCurrent())
            return End();
        if (!result || ioFailure || result->m_eResult != k_EResultOK)
        {
            // Picks the code to put into words: no result at all gives k_EResultFail, a result
            // that says OK despite an I/O error gives k_EResultIOFailure, as its own code would
            // read as success, and otherwise Steam's code stands.
            const int code = !result ? int(k_EResultFail)
                                     : (result->m_eResult == k_EResultOK ? int(k_EResultIOFailure)
                                                                         : int(result->m_eResult));
            CallWithError(generation, callback, SteamErrorText(code));
            return End();
        }
        if (result->m_nPublishedFileId != id)
        {
            CallWithError(generation, callback, SteamErrorText(k_EResultFail));
            return End();
        }
        votedUp = result->m_bVotedUp;
        votedDown = result->m_bVotedDown;
        const bool favorite = GetFavoritesCache()->Contains(id);
        if (PushCallback(generation, callback))
        {
            CLuaTable table;
            table.SetMemberBool("voted_up", votedUp != 0);
            table.SetMemberBool("voted_down", votedDown != 0);
            table.SetMemberBool("favorite", favorite);
            table.Push();
            g_pMenuLua->Call(1, 0);
        }
        End();
    }

    LuaGenerationStamp generation;
    uint64_t id;
    CLuaObject callback;
    CCallResult<SteamUGCFileUserInfo, GetUserItemVoteResult_t> voteResult;
    uint8_t votedUp = 0;
    uint8_t votedDown = 0;
};

// ---- GetList -----------------------------------------------------------------

class GetUGCList
{
public:
    GetUGCList(CLuaObject&& function) : callback(std::move(function)) {}
    GetUGCList(const GetUGCList&) = delete;
    GetUGCList& operator=(const GetUGCList&) = delete;

    // The entry function fills these fields before the first SendQuery. offset is the absolute
    // position of the next item to read and moves on with each page; count is how many ids are
    // wanted, 50 at most.
    uint32_t count = 0;
    int32_t offset = 0;
    uint32_t days = 0;
    // 0 asks for a query over all items, 1 stands for the local user, and a larger value is taken
    // as a Steam id.
    uint64_t userId = 0;
    // queryKind is cast to EUGCQuery for a query over all items, listKind to EUserUGCList for a
    // user's list; userId decides which of the two is sent.
    uint32_t queryKind = 0;
    uint32_t listKind = 0;
    std::vector<std::string> tags;

    // Sends the query for the page that holds offset. It runs once from the entry function and
    // again from OnQueryCompleted for each further page. Its failures end in Complete, so ids
    // collected from earlier pages are still delivered.
    void SendQuery()
    {
        ISteamUGC* ugc = UGC();
        if (!ugc)
            return Complete();
        // Pages count from 1 and hold 50 items: offset 49 gives page 1, offset 70 gives 70 / 50 +
        // 1 = page 2.
        const uint32_t page = uint32_t(offset) / kPageSize + 1;
        UGCQueryHandle_t handle;
        if (userId != 0)
        {
            uint64_t account = userId;
            if (userId < 2)
            {
                ISteamUser* user = g_pSharedServices ? g_pSharedServices->GetSteamUser() : nullptr;
                account = user ? user->GetSteamID().ConvertToUint64() : 0;
            }
            // The account id is the low 32 bits of the 64-bit Steam id, so the mask keeps just
            // that half.
            handle = ugc->CreateUserItemQuery(AccountID_t(account & 0xFFFFFFFFull), EUserUGCList(listKind),
                                              k_EUGCMatchingUGCType_Items_ReadyToUse,
                                              k_EUserUGCListSortOrder_CreationOrderDesc, g_StoreAppId, g_StoreAppId,
                                              page);
        }
        else
        {
            handle = ugc->CreateAllItemsQuery(EUGCQuery(queryKind), k_EUGCMatchingUGCType_Items_ReadyToUse,
                                              g_StoreAppId, g_StoreAppId, page);
        }
        if (handle == k_UGCQueryHandleInvalid)
        {
            Warning("k_UGCQueryHandleInvalid!\n");
            return Complete();
        }
        ugc->SetTrendDays(handle, days);
        ugc->SetReturnOnlyIds(handle, true);
        // A user list such as favorite leaves queryKind at 0, so the exclusion applies to it as
        // well.
        if (queryKind == 0 || queryKind == 1 || queryKind == 3)
            ugc->AddExcludedTag(handle, "ServerContent");
        for (const std::string& tag : tags)
            ugc->AddRequiredTag(handle, tag.c_str());
        const SteamAPICall_t call = ugc->SendQuery(handle);
        if (call == k_uAPICallInvalid)
        {
            ugc->ReleaseQuery(handle);
            return Complete();
        }
        queryCompleted.Set(call, this, &GetUGCList::OnQueryCompleted);
    }

private:
    ~GetUGCList() = default;

    void End()
    {
        queryCompleted.Cancel();
        callback.Release();
        results.Release();
        delete this;
    }

    // The answer for success and failure alike. There is no error field, so a failed first query
    // shows as totalresults 0 and an empty results table.
    void Complete()
    {
        if (PushCallback(generation, callback))
        {
            CLuaTable table;
            table.SetMemberDouble("totalresults", double(totalResults));
            table.SetMemberDouble("numresults", double(collected));
            table.SetMemberObject("results", &results);
            table.Push();
            g_pMenuLua->Call(1, 0);
        }
        End();
    }

    void OnQueryCompleted(SteamUGCQueryCompleted_t* result, bool ioFailure)
    {
        ISteamUGC* ugc = UGC();
        if (!generation.IsCurrent())
        {
            if (result && ugc)
                ugc->ReleaseQuery(result->m_handle);
            return End();
        }
        if (!result)
            return Complete();
        if (!ugc)
            return Complete();
        const UGCQueryHandle_t handle = result->m_handle;
        if (ioFailure || result->m_eResult != k_EResultOK)
        {
            const int code = int(result->m_eResult);
            Warning("steamworks.GetList failed! %s\n", SteamErrorText(code).c_str());
            ugc->ReleaseQuery(handle);
            return Complete();
        }
        totalResults = result->m_unTotalMatchingResults;
        const uint32_t returned = result->m_unNumResultsReturned;
        if (returned == 0)
        {
            ugc->ReleaseQuery(handle);
            return Complete();
        }

        const uint32_t pageStart = uint32_t(offset) / kPageSize * kPageSize;
        // Position inside the page: for offset 70 the page starts at 50 and reading starts at
        // index 20.
        const uint32_t start = uint32_t(offset) - pageStart;
        const uint32_t before = collected;
        uint32_t index = start;
        auto details = std::make_unique<SteamUGCDetails_t>();
        // A result that cannot be read is skipped but still counts as walked. The index in the
        // script's table comes from collected instead, which keeps that list free of gaps.
        for (; index < returned && collected < count; ++index)
        {
            if (!ugc->GetQueryResult(handle, index, details.get()))
                continue;
            results.SetIndexString(float(collected + 1), std::to_string(details->m_nPublishedFileId).c_str());
            ++collected;
        }
        ugc->ReleaseQuery(handle);

        // A page that adds nothing ends the walk; the next page starts after
        // every index walked, and after a page walked to its end comes the
        // page that follows it, so no page is asked twice.
        if (collected == before)
            return Complete();
        // With offset 70 and 50 results on the page, indexes 20 to 49 are walked and next is 100,
        // the start of page 3. Had the page held 40 results, next would be 90, and the step below
        // lifts it to 100 so that page 2 is not asked for again. The sum is 64 bits wide so that
        // it cannot wrap.
        uint64_t next = uint64_t(offset) + (index - start);
        if (index >= returned && next < uint64_t(pageStart) + kPageSize)
            next = uint64_t(pageStart) + kPageSize;
        // Goes on only while ids are still wanted and the total promises more. The last test keeps
        // next within the signed 32-bit offset.
        if (collected < count && collected < totalResults && next < totalResults && next <= 0x7FFFFFFF)
        {
            offset = int32_t(next);
            return SendQuery();
        }
        Complete();
    }

    LuaGenerationStamp generation;
    CCallResult<GetUGCList, SteamUGCQueryCompleted_t> queryCompleted;
    CLuaObject callback;
    uint32_t totalResults = 0;
    uint32_t collected = 0;
    // Grows from page to page and is handed to the script once, by Complete.
    CLuaTable results;
};

// A script number truncated toward zero to an unsigned 32-bit value (as a
// cast through a signed integer: -1 gives all ones); NaN and values out of
// range give all ones, so they fail the "at most" tests.
uint32_t TruncatedU32(double value)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, lands
    // here too. The lower bound lets -2147483648.5 through, which truncates to -2147483648.
    if (!(value > -2147483649.0 && value < 4294967296.0))
        return 0xFFFFFFFFu;
    // Casting -1.0 straight to an unsigned type is undefined, hence the step through int64_t: -1
    // becomes 4294967295, which GetList then clamps to a count of 50.
    if (value < 0)
        return uint32_t(int64_t(value));
    return uint32_t(value);
}

// Unlike the unsigned form, NaN and values out of range give 0, so such an offset starts the list
// from the beginning.
int32_t TruncatedI32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return int32_t(value);
}

// ---- Download ----------------------------------------------------------------

std::string DownloadCachePath(uint64_t handle, bool uncompress)
{
    // The packed and unpacked forms of one file have separate names, so a request for one does not
    // find the other in the cache. The entry function and the handler both build the path here and
    // so agree on it.
    return Vantor::String::Format::Print(uncompress ? "cache/workshop/%llu.unpacked.cache" : "cache/workshop/%llu.cache",
                                         U(handle));
}

class SteamworksFileDownload
{
public:
    SteamworksFileDownload(uint64_t file, bool unpack, CLuaObject&& function)
        : uncompress(unpack ? 1 : 0), handle(file), callback(std::move(function))
    {
    }
    SteamworksFileDownload(const SteamworksFileDownload&) = delete;
    SteamworksFileDownload& operator=(const SteamworksFileDownload&) = delete;

    void Start(ISteamRemoteStorage* storage)
    {
        const SteamAPICall_t call = storage->DownloadFile(handle, 1);
        if (call == k_uAPICallInvalid)
            return Fail();
        downloadResult.Set(call, this, &SteamworksFileDownload::OnDownloadResult);
    }

private:
    ~SteamworksFileDownload() = default;

    void End()
    {
        downloadResult.Cancel();
        callback.Release();
        delete this;
    }

    // Failure shows as a callback without arguments, where success passes the path.
    void Fail()
    {
        if (PushCallback(generation, callback))
            g_pMenuLua->Call(0, 0);
        End();
    }

    void OnDownloadResult(RemoteStorageDownloadUGCResult_t* result, bool ioFailure)
    {
        if (!generation.IsCurrent())
            return End();
        ISteamRemoteStorage* storage = RemoteStorage();
        if (!result || ioFailure || result->m_eResult != k_EResultOK || !storage || !g_pFullFileSystem)
            return Fail();
        AppId_t app = 0;
        char* name = nullptr;
        int32_t size = 0;
        if (!storage->GetDownloadedFileDetails(handle, &app, &name, &size, nullptr) || size < 1)
            return Fail();
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        const int32_t read = storage->ReadDownloadedFile(handle, bytes.data(), size, 0, k_EUGCRead_Close);
        if (read <= 0)
            return Fail();
        // Caps the length at what the buffer holds; a short read keeps the length that arrived.
        const size_t length = size_t(read > size ? size : read);

        const std::string path = DownloadCachePath(handle, uncompress != 0);
        bool written = false;
        Vantor::AutoBuffer unpacked;
        // When Extract returns false, the else branch writes the bytes as they came, still under
        // the unpacked name. A script that asked for unpacking can therefore get the file in its
        // downloaded form.
        if (uncompress &&
            Vantor::Compression::LZMA::Extract(bytes.data(), unsigned(length), unpacked, nullptr,
                                               kSteamworksDownloadUnpackLimit))
            written = g_pFullFileSystem->WriteFile(path.c_str(), "MOD", unpacked.GetBase(), unpacked.GetWritten());
        else
            written = g_pFullFileSystem->WriteFile(path.c_str(), "MOD", bytes.data(), length);
        if (!written)
            return Fail();

        if (PushCallback(generation, callback))
        {
            g_pMenuLua->PushString(path.c_str(), path.size());
            g_pMenuLua->Call(1, 0);
        }
        End();
    }

    LuaGenerationStamp generation;
    uint8_t uncompress;
    uint64_t handle;
    CLuaObject callback;
    CCallResult<SteamworksFileDownload, RemoteStorageDownloadUGCResult_t> downloadResult;
};
} // namespace

int SteamworksFileInfo(ILuaRuntime* lua)
{
    return RequestFileInfo(lua);
}

// Same request and same table as FileInfo, which already holds up, down, total and score.
int SteamworksVoteInfo(ILuaRuntime* lua)
{
    return RequestFileInfo(lua);
}

int SteamworksFileUserInfo(ILuaRuntime* lua)
{
    const uint64_t id = Vantor::String::ToUInt64(lua->CheckString(1));
    if (id == 0)
        return 0;
    NeedFunction(lua, 2);
    ISteamUGC* ugc = UGC();
    if (!ugc)
    {
        lua->ReportErrorFormatted("%s", kTooEarly);
        return 0;
    }
    auto* job = new SteamUGCFileUserInfo(id, CLuaObject(2, LuaType_Function));
    job->Start(ugc);
    return 0;
}

int SteamworksGetList(ILuaRuntime* lua)
{
    const std::string kind = lua->CheckString(1);
    const double offsetArg = lua->CheckNumber(3);
    const double countArg = lua->CheckNumber(4);
    const double daysArg = lua->CheckNumber(5);
    const uint64_t userArg = Vantor::String::ToUInt64(lua->CheckString(6));
    NeedFunction(lua, 7);
    ISteamUGC* ugc = UGC();
    if (!ugc)
    {
        lua->ReportErrorFormatted("%s", kTooEarly);
        return 0;
    }

    // The tags: strings at 1, 2, 3 ... up to the first index without one.
    std::vector<std::string> tags;
    if (lua->TypeAt(2) == LuaType_Table)
    {
        for (int i = 1;; ++i)
        {
            lua->PushNumber(i);
            lua->GetTableElement(2);
            if (lua->TypeAt(-1) != LuaType_String)
            {
                lua->Pop();
                break;
            }
            size_t length = 0;
            const char* text = lua->ToString(-1, &length);
            tags.emplace_back(text ? text : "", text ? length : 0);
            lua->Pop();
        }
    }

    auto* job = new GetUGCList(CLuaObject(7, LuaType_Function));
    job->count = TruncatedU32(countArg);
    // A count above 50 is cut to 50, and so are -1 and NaN, which arrive as all ones. Those 50 ids
    // may still come from two pages when offset lies inside a page.
    if (job->count > kPageSize)
        job->count = kPageSize;
    job->offset = TruncatedI32(offsetArg);
    if (job->offset < 0)
        job->offset = 0;
    job->days = TruncatedU32(daysArg);
    if (job->days > 365)
        job->days = 365;
    job->userId = userArg;
    // An unknown kind leaves both kinds at 0, which makes the same request as popular with days 0.
    if (kind == "popular")
        job->queryKind = job->days != 0 ? 10 : 0;
    else if (kind == "trending")
        job->queryKind = 3;
    else if (kind == "latest")
        job->queryKind = 1;
    else if (kind == "friends")
        job->queryKind = 5;
    else if (kind == "followed")
    {
        // Both are set because the user id picks the one that counts: 0 uses queryKind, any other
        // id uses listKind.
        job->queryKind = 7;
        job->listKind = 8;
    }
    else if (kind == "friend_favs")
        job->queryKind = 4;
    else if (kind == "favorite")
    {
        // Replaces the script's user id, so this list is the local user's whatever was passed in.
        job->listKind = 5;
        job->userId = 1;
    }
    // Has to come after the choice of kind, as popular needs to see the 0 the script gave: days 0
    // sends kind 0 with 7 trend days, days 30 sends kind 10 with 30.
    if (job->days == 0)
        job->days = 7;
    job->tags = std::move(tags);
    job->SendQuery();
    return 0;
}

int SteamworksDownload(ILuaRuntime* lua)
{
    const uint64_t handle = Vantor::String::ToUInt64(lua->CheckString(1));
    const bool uncompress = lua->ToBoolean(2);
    // For these two values the call returns without using the callback.
    if (handle == 0 || handle == k_UGCHandleInvalid)
        return 0;
    NeedFunction(lua, 3);
    const std::string path = DownloadCachePath(handle, uncompress);
    // A cached file is answered at once, inside this call and without asking Steam. Existence
    // alone decides, so a file under this name is served again until it is removed from the cache.
    if (g_pFullFileSystem && g_pFullFileSystem->FileExists(path.c_str(), "MOD"))
    {
        lua->PushValue(3);
        lua->PushString(path.c_str(), path.size());
        lua->Call(1, 0);
        return 0;
    }
    ISteamRemoteStorage* storage = RemoteStorage();
    if (!storage)
    {
        lua->ReportErrorFormatted("%s", kTooEarly);
        return 0;
    }
    auto* job = new SteamworksFileDownload(handle, uncompress, CLuaObject(3, LuaType_Function));
    job->Start(storage);
    return 0;
}
