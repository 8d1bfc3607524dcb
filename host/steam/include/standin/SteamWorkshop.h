// Scripted Steam interfaces of libsteam_api.so for the Workshop, friends
// and remote storage (the utils are in standin/SteamUtils.h): every answer
// comes from a store that tests set, every call is written to the shared
// call log ("ugc.", "friends.", "remotestorage."). Module code never uses this.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "standin/SteamUtils.h"
#include "steam/steam_api.h"

namespace StandIn
{
namespace Steam
{
// One query made through CreateUserItemQuery, CreateAllItemsQuery or
// CreateDetailsQuery, with what was asked and what it answers.
struct UGCQuery
{
    UGCQueryHandle_t handle = 0;
    std::string kind;                       // "user", "all" or "details"
    std::vector<PublishedFileId_t> ids;     // details
    AccountID_t account = 0;                // user
    int listType = 0;                       // user
    int queryType = 0;                      // all
    int matchingType = 0;
    int sortOrder = 0;
    AppId_t creatorApp = 0;
    AppId_t consumerApp = 0;
    uint32_t page = 0;
    bool returnOnlyIds = false;
    bool returnChildren = false;
    uint32_t trendDays = 0;
    std::vector<std::string> requiredTags;
    std::vector<std::string> excludedTags;
    SteamAPICall_t call = k_uAPICallInvalid;  // of SendQuery
    int releases = 0;

    // Answers: the records by index (a details query starts with the
    // records of its ids that the store has), indexes whose read fails,
    // the preview URL (none: the read fails), children and descriptors.
    std::vector<SteamUGCDetails_t> results;
    std::set<uint32_t> failedReads;
    std::unique_ptr<std::string> previewUrl;
    std::vector<PublishedFileId_t> children;
    bool childrenFail = false;
    std::vector<EUGCContentDescriptorID> contentDescriptors;
};

// One item as Steam knows it.
struct UGCItem
{
    uint32_t state = 0;
    bool hasInstallInfo = false;            // GetItemInstallInfo succeeds
    uint64_t sizeOnDisk = 0;
    std::string folder;                     // absolute: the folder, or the legacy file
    uint32_t timeStamp = 0;
    bool hasDownloadInfo = false;
    uint64_t bytesDownloaded = 0;
    uint64_t bytesTotal = 0;
    bool downloadStarts = true;             // DownloadItem's answer
    bool hasDetails = false;                // details queries answer `details`
    SteamUGCDetails_t details{};

    int installInfoCalls = 0;
    int downloadCalls = 0;
};

// One update started with StartItemUpdate; texts are copies.
struct UGCUpdate
{
    UGCUpdateHandle_t handle = 0;
    AppId_t app = 0;
    PublishedFileId_t id = 0;
    std::string title, description, preview, content, changeNote;
    std::vector<std::string> tags;
    bool hasTags = false;
    bool submitted = false;
    SteamAPICall_t call = k_uAPICallInvalid;
};

class S_CLASS_API ScriptedUGC final : public ISteamUGC
{
public:
    // Forgets every query, item, update and setting.
    void Reset();

    // ---- scripting ------------------------------------------------------
    bool failCreateQuery = false;   // the create calls answer k_UGCQueryHandleInvalid
    bool failSendQuery = false;     // SendQuery answers 0
    bool failCalls = false;         // the other call-returning methods answer 0
    bool failStartUpdate = false;
    bool failSubmitUpdate = false;
    std::map<PublishedFileId_t, UGCItem> items;

    // A record with the id, title, update time and the rest zero.
    static SteamUGCDetails_t Details(PublishedFileId_t id, const char* title, uint32_t updated,
                                     uint32_t fileSize = 0, UGCHandle_t preview = 0);

    // ---- inspection -----------------------------------------------------
    const std::vector<std::unique_ptr<UGCQuery>>& Queries() const { return m_Queries; }
    UGCQuery* Query(UGCQueryHandle_t handle);
    // The latest query (null when none).
    UGCQuery* LastQuery();
    // Queries released not once: never, or more than once.
    int UnreleasedQueries() const;
    int OverReleasedQueries() const;
    const std::vector<std::unique_ptr<UGCUpdate>>& Updates() const { return m_Updates; }
    SteamAPICall_t LastCall() const { return m_LastCall; }

    // Queues SteamUGCQueryCompleted_t for the query's SendQuery call.
    void CompleteQuery(UGCQueryHandle_t handle, EResult code, uint32_t returned, uint32_t total,
                       bool ioFailure = false);

    // ---- ISteamUGC --------------------------------------------------------
    UGCQueryHandle_t CreateUserItemQuery(AccountID_t account, EUserUGCList listType, EUGCMatchingUGCType matchingType,
                                         EUserUGCListSortOrder sortOrder, AppId_t creatorApp, AppId_t consumerApp,
                                         uint32_t page) override;
    UGCQueryHandle_t CreateAllItemsQuery(EUGCQuery queryType, EUGCMatchingUGCType matchingType, AppId_t creatorApp,
                                         AppId_t consumerApp, uint32_t page) override;
    UGCQueryHandle_t CreateDetailsQuery(const PublishedFileId_t* ids, uint32_t count) override;
    SteamAPICall_t SendQuery(UGCQueryHandle_t handle) override;
    bool GetQueryResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details) override;
    bool GetQueryPreviewUrl(UGCQueryHandle_t handle, uint32_t index, char* url, uint32_t urlSize) override;
    bool GetQueryChildren(UGCQueryHandle_t handle, uint32_t index, PublishedFileId_t* ids,
                          uint32_t maxEntries) override;
    uint32_t GetQueryContentDescriptors(UGCQueryHandle_t handle, uint32_t index, EUGCContentDescriptorID* descriptors,
                                        uint32_t maxEntries) override;
    bool ReleaseQuery(UGCQueryHandle_t handle) override;
    bool AddRequiredTag(UGCQueryHandle_t handle, const char* tag) override;
    bool AddExcludedTag(UGCQueryHandle_t handle, const char* tag) override;
    bool SetReturnOnlyIds(UGCQueryHandle_t handle, bool onlyIds) override;
    bool SetReturnChildren(UGCQueryHandle_t handle, bool children) override;
    bool SetTrendDays(UGCQueryHandle_t handle, uint32_t days) override;
    SteamAPICall_t CreateItem(AppId_t consumerApp, EWorkshopFileType fileType) override;
    UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t id) override;
    bool SetItemTitle(UGCUpdateHandle_t handle, const char* title) override;
    bool SetItemDescription(UGCUpdateHandle_t handle, const char* description) override;
    bool SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) override;
    bool SetItemContent(UGCUpdateHandle_t handle, const char* contentFolder) override;
    bool SetItemPreview(UGCUpdateHandle_t handle, const char* previewFile) override;
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char* changeNote) override;
    SteamAPICall_t SetItemVote(PublishedFileId_t id, bool voteUp) override;
    SteamAPICall_t GetItemVote(PublishedFileId_t id) override;
    SteamAPICall_t AddFavorite(AppId_t app, PublishedFileId_t id) override;
    SteamAPICall_t RemoveFavorite(AppId_t app, PublishedFileId_t id) override;
    SteamAPICall_t Subscribe(PublishedFileId_t id) override;
    SteamAPICall_t Unsubscribe(PublishedFileId_t id) override;
    uint32_t GetItemState(PublishedFileId_t id) override;
    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                            uint32_t* timeStamp) override;
    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* bytesDownloaded, uint64_t* bytesTotal) override;
    bool DownloadItem(PublishedFileId_t id, bool highPriority) override;

private:
    UGCQuery* NewQuery(const char* kind);
    UGCQuery* Live(UGCQueryHandle_t handle);
    UGCUpdate* LiveUpdate(UGCUpdateHandle_t handle);
    SteamAPICall_t Call();

    std::vector<std::unique_ptr<UGCQuery>> m_Queries;
    std::vector<std::unique_ptr<UGCUpdate>> m_Updates;
    UGCQueryHandle_t m_NextHandle = 0x1000;
    SteamAPICall_t m_LastCall = k_uAPICallInvalid;
};

class S_CLASS_API ScriptedFriends final : public ISteamFriends
{
public:
    void Reset();

    std::map<uint64_t, std::string> names;
    // RequestUserInformation answers true (must fetch) for these ids.
    std::set<uint64_t> unknown;
    std::vector<std::pair<std::string, int>> overlayPages;

    const char* GetPersonaName(CSteamID id) override;
    bool RequestUserInformation(CSteamID id, bool requireNameOnly) override;
    void OpenOverlayWebPage(const char* url, int mode) override;
};

class S_CLASS_API ScriptedRemoteStorage final : public ISteamRemoteStorage
{
public:
    struct File
    {
        AppId_t app = 0;
        std::string name;
        std::string bytes;
        bool downloaded = true;  // GetDownloadedFileDetails succeeds
    };

    void Reset();

    bool failDownload = false;   // DownloadFile answers 0
    std::map<UGCHandle_t, File> files;
    std::vector<std::pair<PublishedFileId_t, int>> itemActions;
    SteamAPICall_t LastCall() const { return m_LastCall; }

    SteamAPICall_t DownloadFile(UGCHandle_t file, uint32_t priority) override;
    bool GetDownloadedFileDetails(UGCHandle_t file, AppId_t* app, char** name, int32_t* size,
                                  CSteamID* owner) override;
    int32_t ReadDownloadedFile(UGCHandle_t file, void* data, int32_t size, uint32_t offset,
                               EUGCReadAction action) override;
    SteamAPICall_t SetItemAction(PublishedFileId_t id, EWorkshopFileAction action) override;

private:
    SteamAPICall_t m_LastCall = k_uAPICallInvalid;
};

// The objects behind SteamUGC(), SteamFriends() and SteamRemoteStorage() by
// default.
S_CLASS_API ScriptedUGC& ScriptedSteamUGC();
S_CLASS_API ScriptedFriends& ScriptedSteamFriends();
S_CLASS_API ScriptedRemoteStorage& ScriptedSteamRemoteStorage();
// What the Steamworks accessors answer (null makes one missing).
S_CLASS_API void SetSteamUGC(ISteamUGC* ugc);
S_CLASS_API void SetSteamFriends(ISteamFriends* friends);
S_CLASS_API void SetSteamRemoteStorage(ISteamRemoteStorage* storage);
} // namespace Steam
} // namespace StandIn
