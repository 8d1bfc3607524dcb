// The scripted Workshop, friends and remote-storage interfaces.
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "standin/Steam.h"
#include "standin/SteamWorkshop.h"
#include "standin/Tier0Control.h"

namespace StandIn
{
namespace Steam
{
namespace
{
// Answers Steam's UGC, friends and remote-storage interfaces from in-memory tables and failure
// switches that a test sets, and logs nearly every call, refused ones included. An asynchronous
// call only hands out a call handle; its result arrives once a driver queues a record for that
// handle, as CompleteQuery does, and the dispatcher is pumped. A query is created, configured,
// sent, completed, read and released, and its handle stops working for setters and readers at the
// first release. An update is started, filled in and submitted, after which it takes no more
// changes. The three scripted objects are process-wide, and the global accessors reach them
// through pointers that can be redirected or set to null.
const char* Show(const char* text)
{
    return text ? text : "null";
}

// Always leaves a terminated string when there is room for one: text too long is cut to size - 1
// characters, so "abcdef" into 4 bytes gives "abc". Null text becomes an empty string, and a null
// or zero-sized buffer is left alone.
void CopyText(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    snprintf(out, size, "%s", text ? text : "");
}

ScriptedUGC g_UGC;
ScriptedFriends g_Friends;
ScriptedRemoteStorage g_RemoteStorage;
// The accessors answer with these pointers, not with the objects, so an interface can be replaced
// or removed while the scripted object stays reachable.
ISteamUGC* g_pUGC = &g_UGC;
ISteamFriends* g_pFriends = &g_Friends;
ISteamRemoteStorage* g_pRemoteStorage = &g_RemoteStorage;
} // namespace

// ---- UGC ----------------------------------------------------------------------

void ScriptedUGC::Reset()
{
    // m_NextHandle is not rewound, so a handle kept from before the reset cannot match a query or
    // update made after it.
    failCreateQuery = failSendQuery = failCalls = failStartUpdate = failSubmitUpdate = false;
    items.clear();
    // This destroys the queries, so pointers obtained earlier from Query or LastQuery must not be
    // used afterwards.
    m_Queries.clear();
    m_Updates.clear();
    m_LastCall = k_uAPICallInvalid;
}

SteamUGCDetails_t ScriptedUGC::Details(PublishedFileId_t id, const char* title, uint32_t updated, uint32_t fileSize,
                                       UGCHandle_t preview)
{
    // Value initialisation zeroes the record, so every field not set below reads as zero or empty.
    SteamUGCDetails_t d{};
    d.m_nPublishedFileId = id;
    d.m_eResult = k_EResultOK;
    CopyText(d.m_rgchTitle, sizeof(d.m_rgchTitle), title);
    d.m_rtimeUpdated = updated;
    d.m_nFileSize = fileSize;
    d.m_hPreviewFile = preview;
    return d;
}

// Finds released queries as well, because they stay in the list until Reset; the release counts
// depend on that. The list holds owning pointers, so a returned query stays put while more are
// added.
UGCQuery* ScriptedUGC::Query(UGCQueryHandle_t handle)
{
    for (auto& q : m_Queries)
        if (q->handle == handle)
            return q.get();
    return nullptr;
}

// A creation refused by failCreateQuery leaves no entry, so this still gives the one made before
// it, or null if there is none.
UGCQuery* ScriptedUGC::LastQuery()
{
    return m_Queries.empty() ? nullptr : m_Queries.back().get();
}

// With three queries released 0, 1 and 2 times, this gives 1 and OverReleasedQueries also gives 1;
// the query released once counts in neither.
int ScriptedUGC::UnreleasedQueries() const
{
    return int(std::count_if(m_Queries.begin(), m_Queries.end(), [](const auto& q) { return q->releases == 0; }));
}

int ScriptedUGC::OverReleasedQueries() const
{
    return int(std::count_if(m_Queries.begin(), m_Queries.end(), [](const auto& q) { return q->releases > 1; }));
}

// The query must have been sent first, since SendQuery is what gives it the call handle used here.
// An unknown handle is ignored, but a released query can still be completed, which lets a test
// deliver a late result. The two counts are reported as passed and not checked against the stored
// results: with returned at 5 and two results, reading indexes 2 to 4 fails.
void ScriptedUGC::CompleteQuery(UGCQueryHandle_t handle, EResult code, uint32_t returned, uint32_t total,
                                bool ioFailure)
{
    UGCQuery* q = Query(handle);
    if (!q)
        return;
    SteamUGCQueryCompleted_t record{};
    record.m_handle = handle;
    record.m_eResult = code;
    record.m_unNumResultsReturned = returned;
    record.m_unTotalMatchingResults = total;
    Complete(q->call, record, ioFailure);
}

// Returns null when creation is set to fail, which the callers turn into k_UGCQueryHandleInvalid.
UGCQuery* ScriptedUGC::NewQuery(const char* kind)
{
    if (failCreateQuery)
        return nullptr;
    auto q = std::make_unique<UGCQuery>();
    // Updates draw from the same counter, so a query and an update never share a handle: if a
    // query takes 7, an update started next takes 8.
    q->handle = m_NextHandle++;
    q->kind = kind;
    m_Queries.push_back(std::move(q));
    // q was emptied by the move, so the query has to be reached through the list.
    return m_Queries.back().get();
}

// A query that is made and not yet released.
UGCQuery* ScriptedUGC::Live(UGCQueryHandle_t handle)
{
    UGCQuery* q = Query(handle);
    return q && q->releases == 0 ? q : nullptr;
}

// A submitted update is treated as unknown, which makes later setters and a second submit fail.
UGCUpdate* ScriptedUGC::LiveUpdate(UGCUpdateHandle_t handle)
{
    for (auto& u : m_Updates)
        if (u->handle == handle && !u->submitted)
            return u.get();
    return nullptr;
}

// Shared by the item operations that keep no state of their own. A failure also overwrites
// m_LastCall with the invalid handle, whereas a refused SendQuery or SubmitItemUpdate leaves the
// previous value there.
SteamAPICall_t ScriptedUGC::Call()
{
    m_LastCall = failCalls ? k_uAPICallInvalid : NewCall();
    return m_LastCall;
}

UGCQueryHandle_t ScriptedUGC::CreateUserItemQuery(AccountID_t account, EUserUGCList listType,
                                                  EUGCMatchingUGCType matchingType, EUserUGCListSortOrder sortOrder,
                                                  AppId_t creatorApp, AppId_t consumerApp, uint32_t page)
{
    // Logged before the failure check, so a refused attempt shows up in the log too.
    LogCallf("ugc.CreateUserItemQuery(%u,%d,%d,%d,%u,%u,%u)", account, int(listType), int(matchingType),
             int(sortOrder), creatorApp, consumerApp, page);
    UGCQuery* q = NewQuery("user");
    if (!q)
        return k_UGCQueryHandleInvalid;
    q->account = account;
    q->listType = listType;
    q->matchingType = matchingType;
    q->sortOrder = sortOrder;
    q->creatorApp = creatorApp;
    q->consumerApp = consumerApp;
    q->page = page;
    return q->handle;
}

UGCQueryHandle_t ScriptedUGC::CreateAllItemsQuery(EUGCQuery queryType, EUGCMatchingUGCType matchingType,
                                                  AppId_t creatorApp, AppId_t consumerApp, uint32_t page)
{
    LogCallf("ugc.CreateAllItemsQuery(%d,%d,%u,%u,%u)", int(queryType), int(matchingType), creatorApp, consumerApp,
             page);
    UGCQuery* q = NewQuery("all");
    if (!q)
        return k_UGCQueryHandleInvalid;
    q->queryType = queryType;
    q->matchingType = matchingType;
    q->creatorApp = creatorApp;
    q->consumerApp = consumerApp;
    q->page = page;
    return q->handle;
}

// Unlike the other two creators, this one fills the results itself, from items. They are copied
// now, so later changes to items do not reach a query already made.
UGCQueryHandle_t ScriptedUGC::CreateDetailsQuery(const PublishedFileId_t* ids, uint32_t count)
{
    std::string list;
    // A null array counts as an empty list whatever count says. Ids 5 and 8 are logged as "5,8".
    for (uint32_t i = 0; ids && i < count; ++i)
        list += (i ? "," : "") + std::to_string(ids[i]);
    LogCallf("ugc.CreateDetailsQuery(%s)", list.c_str());
    UGCQuery* q = NewQuery("details");
    if (!q)
        return k_UGCQueryHandleInvalid;
    for (uint32_t i = 0; ids && i < count; ++i)
    {
        q->ids.push_back(ids[i]);
        auto it = items.find(ids[i]);
        // Ids without details are skipped and leave no gap. For ids 10, 20 and 30 with details
        // only for 10 and 30, result 1 belongs to 30, so a result index is not an index into ids.
        if (it != items.end() && it->second.hasDetails)
            q->results.push_back(it->second.details);
    }
    return q->handle;
}

SteamAPICall_t ScriptedUGC::SendQuery(UGCQueryHandle_t handle)
{
    LogCallf("ugc.SendQuery(%" PRIu64 ")", handle);
    UGCQuery* q = Live(handle);
    // A query can be sent only once. A refusal by failSendQuery leaves q->call as it was, so the
    // same query can be sent after the switch is cleared.
    if (!q || failSendQuery || q->call != k_uAPICallInvalid)
        return k_uAPICallInvalid;
    // Taken directly from NewCall, so failCalls has no effect on queries.
    q->call = NewCall();
    m_LastCall = q->call;
    return q->call;
}

bool ScriptedUGC::GetQueryResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details)
{
    LogCallf("ugc.GetQueryResult(%" PRIu64 ",%u)", handle, index);
    UGCQuery* q = Live(handle);
    // failedReads makes chosen indexes fail while their neighbours still read normally. Whether
    // the query was sent or completed is not checked here.
    if (!q || !details || index >= q->results.size() || q->failedReads.count(index))
        return false;
    *details = q->results[index];
    return true;
}

bool ScriptedUGC::GetQueryPreviewUrl(UGCQueryHandle_t handle, uint32_t index, char* url, uint32_t urlSize)
{
    LogCallf("ugc.GetQueryPreviewUrl(%" PRIu64 ",%u,%u)", handle, index, urlSize);
    UGCQuery* q = Live(handle);
    // The URL belongs to the whole query, so every valid index gets the same one; leaving it unset
    // makes the read fail.
    if (!q || !url || urlSize == 0 || index >= q->results.size() || !q->previewUrl)
        return false;
    // A URL longer than the buffer is cut short and the call still reports success.
    CopyText(url, urlSize, q->previewUrl->c_str());
    return true;
}

bool ScriptedUGC::GetQueryChildren(UGCQueryHandle_t handle, uint32_t index, PublishedFileId_t* ids,
                                   uint32_t maxEntries)
{
    LogCallf("ugc.GetQueryChildren(%" PRIu64 ",%u,%u)", handle, index, maxEntries);
    UGCQuery* q = Live(handle);
    if (!q || q->childrenFail || index >= q->results.size())
        return false;
    // Copies as many as fit: with three children and maxEntries 2, the first two. The result is
    // true even if nothing was copied, and the children are the same for every valid index.
    for (uint32_t i = 0; ids && i < maxEntries && i < q->children.size(); ++i)
        ids[i] = q->children[i];
    return true;
}

// Returns how many descriptors were written. A failed call gives 0, just like a query without
// descriptors.
uint32_t ScriptedUGC::GetQueryContentDescriptors(UGCQueryHandle_t handle, uint32_t index,
                                                 EUGCContentDescriptorID* descriptors, uint32_t maxEntries)
{
    LogCallf("ugc.GetQueryContentDescriptors(%" PRIu64 ",%u,%u)", handle, index, maxEntries);
    UGCQuery* q = Live(handle);
    if (!q || !descriptors || index >= q->results.size())
        return 0;
    uint32_t n = 0;
    for (; n < maxEntries && n < q->contentDescriptors.size(); ++n)
        descriptors[n] = q->contentDescriptors[n];
    return n;
}

bool ScriptedUGC::ReleaseQuery(UGCQueryHandle_t handle)
{
    LogCallf("ugc.ReleaseQuery(%" PRIu64 ")", handle);
    // Looked up with Query, not Live, so that a repeated release is still found and counted.
    UGCQuery* q = Query(handle);
    if (!q)
        return false;
    ++q->releases;
    // Only the first release succeeds; a second returns false and leaves the count at 2, which
    // OverReleasedQueries picks up.
    return q->releases == 1;
}

bool ScriptedUGC::AddRequiredTag(UGCQueryHandle_t handle, const char* tag)
{
    // Show stands in for a null tag here, because passing null to %s is undefined; the null itself
    // is refused below.
    LogCallf("ugc.AddRequiredTag(%" PRIu64 ",%s)", handle, Show(tag));
    UGCQuery* q = Live(handle);
    if (!q || !tag)
        return false;
    q->requiredTags.push_back(tag);
    return true;
}

bool ScriptedUGC::AddExcludedTag(UGCQueryHandle_t handle, const char* tag)
{
    LogCallf("ugc.AddExcludedTag(%" PRIu64 ",%s)", handle, Show(tag));
    UGCQuery* q = Live(handle);
    if (!q || !tag)
        return false;
    q->excludedTags.push_back(tag);
    return true;
}

bool ScriptedUGC::SetReturnOnlyIds(UGCQueryHandle_t handle, bool onlyIds)
{
    LogCallf("ugc.SetReturnOnlyIds(%" PRIu64 ",%d)", handle, onlyIds ? 1 : 0);
    UGCQuery* q = Live(handle);
    if (!q)
        return false;
    // Only recorded for inspection: GetQueryResult does not look at it and still returns the full
    // record.
    q->returnOnlyIds = onlyIds;
    return true;
}

bool ScriptedUGC::SetReturnChildren(UGCQueryHandle_t handle, bool children)
{
    LogCallf("ugc.SetReturnChildren(%" PRIu64 ",%d)", handle, children ? 1 : 0);
    UGCQuery* q = Live(handle);
    if (!q)
        return false;
    // Only recorded; GetQueryChildren answers the same whether this is on or off.
    q->returnChildren = children;
    return true;
}

bool ScriptedUGC::SetTrendDays(UGCQueryHandle_t handle, uint32_t days)
{
    LogCallf("ugc.SetTrendDays(%" PRIu64 ",%u)", handle, days);
    UGCQuery* q = Live(handle);
    if (!q)
        return false;
    q->trendDays = days;
    return true;
}

// Adds nothing to items. The caller gets just a call handle, and the test supplies the new item's
// id when it completes that call.
SteamAPICall_t ScriptedUGC::CreateItem(AppId_t consumerApp, EWorkshopFileType fileType)
{
    LogCallf("ugc.CreateItem(%u,%d)", consumerApp, int(fileType));
    return Call();
}

UGCUpdateHandle_t ScriptedUGC::StartItemUpdate(AppId_t consumerApp, PublishedFileId_t id)
{
    LogCallf("ugc.StartItemUpdate(%u,%" PRIu64 ")", consumerApp, id);
    // The id is not looked up in items, so an update can be started for an item that was never
    // scripted.
    if (failStartUpdate)
        return k_UGCUpdateHandleInvalid;
    auto u = std::make_unique<UGCUpdate>();
    u->handle = m_NextHandle++;
    u->app = consumerApp;
    u->id = id;
    m_Updates.push_back(std::move(u));
    return m_Updates.back()->handle;
}

bool ScriptedUGC::SetItemTitle(UGCUpdateHandle_t handle, const char* title)
{
    LogCallf("ugc.SetItemTitle(%" PRIu64 ",%s)", handle, Show(title));
    UGCUpdate* u = LiveUpdate(handle);
    if (!u || !title)
        return false;
    u->title = title;
    return true;
}

bool ScriptedUGC::SetItemDescription(UGCUpdateHandle_t handle, const char* description)
{
    LogCallf("ugc.SetItemDescription(%" PRIu64 ",%s)", handle, Show(description));
    UGCUpdate* u = LiveUpdate(handle);
    if (!u || !description)
        return false;
    u->description = description;
    return true;
}

// Replaces the whole tag list instead of adding to it. A null entry is stored and logged as the
// text "null".
bool ScriptedUGC::SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags)
{
    std::string list;
    for (int32_t i = 0; tags && tags->m_ppStrings && i < tags->m_nNumStrings; ++i)
        list += (i ? "," : "") + std::string(Show(tags->m_ppStrings[i]));
    LogCallf("ugc.SetItemTags(%" PRIu64 ",%s)", handle, list.c_str());
    UGCUpdate* u = LiveUpdate(handle);
    if (!u || !tags)
        return false;
    u->tags.clear();
    for (int32_t i = 0; tags->m_ppStrings && i < tags->m_nNumStrings; ++i)
        u->tags.push_back(Show(tags->m_ppStrings[i]));
    // Tells an update whose tags were set to an empty list from one whose tags were never set,
    // since tags is empty in both cases.
    u->hasTags = true;
    return true;
}

bool ScriptedUGC::SetItemContent(UGCUpdateHandle_t handle, const char* contentFolder)
{
    LogCallf("ugc.SetItemContent(%" PRIu64 ",%s)", handle, Show(contentFolder));
    UGCUpdate* u = LiveUpdate(handle);
    if (!u || !contentFolder)
        return false;
    u->content = contentFolder;
    return true;
}

bool ScriptedUGC::SetItemPreview(UGCUpdateHandle_t handle, const char* previewFile)
{
    LogCallf("ugc.SetItemPreview(%" PRIu64 ",%s)", handle, Show(previewFile));
    UGCUpdate* u = LiveUpdate(handle);
    if (!u || !previewFile)
        return false;
    u->preview = previewFile;
    return true;
}

SteamAPICall_t ScriptedUGC::SubmitItemUpdate(UGCUpdateHandle_t handle, const char* changeNote)
{
    LogCallf("ugc.SubmitItemUpdate(%" PRIu64 ",%s)", handle, Show(changeNote));
    UGCUpdate* u = LiveUpdate(handle);
    // A refusal by failSubmitUpdate leaves the update open, so it can still be changed and
    // submitted again.
    if (!u || failSubmitUpdate)
        return k_uAPICallInvalid;
    // A null note is kept as the text "null", so it cannot be told from a note with that wording.
    u->changeNote = Show(changeNote);
    // From here LiveUpdate no longer finds the update, though its contents stay in m_Updates until
    // Reset.
    u->submitted = true;
    u->call = NewCall();
    m_LastCall = u->call;
    return u->call;
}

SteamAPICall_t ScriptedUGC::SetItemVote(PublishedFileId_t id, bool voteUp)
{
    LogCallf("ugc.SetItemVote(%" PRIu64 ",%d)", id, voteUp ? 1 : 0);
    return Call();
}

SteamAPICall_t ScriptedUGC::GetItemVote(PublishedFileId_t id)
{
    LogCallf("ugc.GetItemVote(%" PRIu64 ")", id);
    return Call();
}

SteamAPICall_t ScriptedUGC::AddFavorite(AppId_t app, PublishedFileId_t id)
{
    LogCallf("ugc.AddFavorite(%u,%" PRIu64 ")", app, id);
    return Call();
}

SteamAPICall_t ScriptedUGC::RemoveFavorite(AppId_t app, PublishedFileId_t id)
{
    LogCallf("ugc.RemoveFavorite(%u,%" PRIu64 ")", app, id);
    return Call();
}

// Does not touch the item's state, so GetItemState keeps its answer until the test changes items;
// Unsubscribe behaves the same way.
SteamAPICall_t ScriptedUGC::Subscribe(PublishedFileId_t id)
{
    LogCallf("ugc.Subscribe(%" PRIu64 ")", id);
    return Call();
}

SteamAPICall_t ScriptedUGC::Unsubscribe(PublishedFileId_t id)
{
    LogCallf("ugc.Unsubscribe(%" PRIu64 ")", id);
    return Call();
}

uint32_t ScriptedUGC::GetItemState(PublishedFileId_t id)
{
    LogCallf("ugc.GetItemState(%" PRIu64 ")", id);
    auto it = items.find(id);
    // An unknown id looks the same as an item whose scripted state is 0.
    return it == items.end() ? 0 : it->second.state;
}

bool ScriptedUGC::GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                     uint32_t* timeStamp)
{
    LogCallf("ugc.GetItemInstallInfo(%" PRIu64 ",%u)", id, folderSize);
    auto it = items.find(id);
    if (it == items.end())
        return false;
    UGCItem& item = it->second;
    // Counted before the check below, so attempts on an item without install info are included;
    // those for an unknown id are not counted anywhere.
    ++item.installInfoCalls;
    if (!item.hasInstallInfo)
        return false;
    if (sizeOnDisk)
        *sizeOnDisk = item.sizeOnDisk;
    // Handles a null folder or a zero size itself, so callers may ask for the other values alone.
    CopyText(folder, folderSize, item.folder.c_str());
    if (timeStamp)
        *timeStamp = item.timeStamp;
    return true;
}

// The one interface method here that writes nothing to the call log. On failure both outputs keep
// their old values.
bool ScriptedUGC::GetItemDownloadInfo(PublishedFileId_t id, uint64_t* bytesDownloaded, uint64_t* bytesTotal)
{
    auto it = items.find(id);
    if (it == items.end() || !it->second.hasDownloadInfo)
        return false;
    if (bytesDownloaded)
        *bytesDownloaded = it->second.bytesDownloaded;
    if (bytesTotal)
        *bytesTotal = it->second.bytesTotal;
    return true;
}

bool ScriptedUGC::DownloadItem(PublishedFileId_t id, bool highPriority)
{
    LogCallf("ugc.DownloadItem(%" PRIu64 ",%d)", id, highPriority ? 1 : 0);
    // Indexing creates the item if it is unknown, so the attempt can be counted; from then on the
    // other item calls find an entry for this id.
    UGCItem& item = items[id];
    ++item.downloadCalls;
    return item.downloadStarts;
}

// ---- friends ----------------------------------------------------------------------

void ScriptedFriends::Reset()
{
    names.clear();
    unknown.clear();
    overlayPages.clear();
}

const char* ScriptedFriends::GetPersonaName(CSteamID id)
{
    LogCallf("friends.GetPersonaName(%" PRIu64 ")", id.ConvertToUint64());
    auto it = names.find(id.ConvertToUint64());
    // The pointer refers to the string held in names, so it is good only until that entry is
    // changed or removed.
    return it == names.end() ? "" : it->second.c_str();
}

bool ScriptedFriends::RequestUserInformation(CSteamID id, bool requireNameOnly)
{
    LogCallf("friends.RequestUserInformation(%" PRIu64 ",%d)", id.ConvertToUint64(), requireNameOnly ? 1 : 0);
    // True for as long as the id is in unknown, whether or not names has an entry for it. Nothing
    // but Reset takes an id out here, so the test removes it once the name should count as known.
    return unknown.count(id.ConvertToUint64()) != 0;
}

void ScriptedFriends::OpenOverlayWebPage(const char* url, int mode)
{
    LogCallf("friends.OpenOverlayWebPage(%s,%d)", Show(url), mode);
    overlayPages.emplace_back(Show(url), mode);
}

// ---- remote storage ---------------------------------------------------------------

void ScriptedRemoteStorage::Reset()
{
    failDownload = false;
    files.clear();
    itemActions.clear();
    m_LastCall = k_uAPICallInvalid;
}

SteamAPICall_t ScriptedRemoteStorage::DownloadFile(UGCHandle_t file, uint32_t priority)
{
    LogCallf("remotestorage.DownloadFile(%" PRIu64 ",%u)", file, priority);
    // Does not mark the file as downloaded; GetDownloadedFileDetails keeps failing until the test
    // sets that flag in files.
    m_LastCall = failDownload ? k_uAPICallInvalid : NewCall();
    return m_LastCall;
}

bool ScriptedRemoteStorage::GetDownloadedFileDetails(UGCHandle_t file, AppId_t* app, char** name, int32_t* size,
                                                     CSteamID* owner)
{
    LogCallf("remotestorage.GetDownloadedFileDetails(%" PRIu64 ")", file);
    auto it = files.find(file);
    if (it == files.end() || !it->second.downloaded)
        return false;
    if (app)
        *app = it->second.app;
    // Hands out the stored string's own buffer. The caller must not free it, and it is good only
    // while the file's entry and name stay unchanged.
    if (name)
        *name = it->second.name.data();
    if (size)
        *size = int32_t(it->second.bytes.size());
    if (owner)
        *owner = CSteamID();
    return true;
}

int32_t ScriptedRemoteStorage::ReadDownloadedFile(UGCHandle_t file, void* data, int32_t size, uint32_t offset,
                                                  EUGCReadAction action)
{
    LogCallf("remotestorage.ReadDownloadedFile(%" PRIu64 ",%d,%u,%d)", file, size, offset, int(action));
    auto it = files.find(file);
    // The offset check has to come before the subtraction below, which is unsigned and would wrap
    // for an offset past the end. Unlike the details call, this does not look at the downloaded
    // flag.
    if (it == files.end() || !data || size <= 0 || offset >= it->second.bytes.size())
        return 0;
    // With 10 bytes stored, offset 8 and size 4, n is 2; a further read at offset 10 returns 0,
    // the same value as a failure.
    const size_t n = std::min(size_t(size), it->second.bytes.size() - offset);
    memcpy(data, it->second.bytes.data() + offset, n);
    return int32_t(n);
}

SteamAPICall_t ScriptedRemoteStorage::SetItemAction(PublishedFileId_t id, EWorkshopFileAction action)
{
    LogCallf("remotestorage.SetItemAction(%" PRIu64 ",%d)", id, int(action));
    itemActions.emplace_back(id, int(action));
    // failDownload does not apply here, so an item action always gets a fresh call handle.
    m_LastCall = NewCall();
    return m_LastCall;
}

// ---- accessors --------------------------------------------------------------------

ScriptedUGC& ScriptedSteamUGC()
{
    // Gives the scripted object even while SetSteamUGC has the accessor answering with something
    // else.
    return g_UGC;
}

ScriptedFriends& ScriptedSteamFriends()
{
    return g_Friends;
}

ScriptedRemoteStorage& ScriptedSteamRemoteStorage()
{
    return g_RemoteStorage;
}

void SetSteamUGC(ISteamUGC* ugc)
{
    // Only the pointer is kept, so the object must outlive its use here. Reset on the scripted
    // object does not undo the change.
    g_pUGC = ugc;
}

void SetSteamFriends(ISteamFriends* friends)
{
    g_pFriends = friends;
}

void SetSteamRemoteStorage(ISteamRemoteStorage* storage)
{
    g_pRemoteStorage = storage;
}
} // namespace Steam
} // namespace StandIn

// Reads the pointer on every call, so a replacement takes effect from the next call; code that
// saved an earlier answer keeps using the old object.
ISteamUGC* SteamUGC()
{
    return StandIn::Steam::g_pUGC;
}

ISteamFriends* SteamFriends()
{
    return StandIn::Steam::g_pFriends;
}

ISteamRemoteStorage* SteamRemoteStorage()
{
    return StandIn::Steam::g_pRemoteStorage;
}
