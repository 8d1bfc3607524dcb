// Steam's Workshop (user generated content) interface: item queries, item
// state and downloads, subscriptions, votes, favourites and publishing.
#pragma once

#include <cstdint>

#include "steam/steamtypes.h"

// Declares the interface through which Workshop items are queried, downloaded, voted on and
// published, with the records its answers arrive in. A query handle is created, narrowed with tags
// and options, sent, read by index once SteamUGCQueryCompleted_t has arrived, and then released.
// Publishing runs in a similar order: CreateItem yields an item id, StartItemUpdate turns the id
// into an update handle, the setters fill that handle and SubmitItemUpdate sends it. Methods
// returning SteamAPICall_t only start work, so their outcome comes later as a call result, while
// the end of a download is broadcast instead.
typedef uint64_t UGCQueryHandle_t;
typedef uint64_t UGCUpdateHandle_t;
// The invalid marker has all 64 bits set and is not zero, so a handle must be compared with this
// constant; a plain truth test would accept a failed query.
constexpr UGCQueryHandle_t k_UGCQueryHandleInvalid = 0xffffffffffffffffull;
constexpr UGCUpdateHandle_t k_UGCUpdateHandleInvalid = 0xffffffffffffffffull;
constexpr UGCHandle_t k_UGCHandleInvalid = 0xffffffffffffffffull;

// Kinds of a user's item list.
enum EUserUGCList : int
{
    k_EUserUGCList_Published = 0,
    k_EUserUGCList_VotedOn = 1,
    k_EUserUGCList_VotedUp = 2,
    k_EUserUGCList_VotedDown = 3,
    k_EUserUGCList_WillVoteLater = 4,
    k_EUserUGCList_Favorited = 5,
    k_EUserUGCList_Subscribed = 6,
    k_EUserUGCList_UsedOrPlayed = 7,
    k_EUserUGCList_Followed = 8,
};

// Which items a query matches (2: items ready to use).
enum EUGCMatchingUGCType : int
{
    k_EUGCMatchingUGCType_Items = 0,
    k_EUGCMatchingUGCType_Items_Mtx = 1,
    k_EUGCMatchingUGCType_Items_ReadyToUse = 2,
};

enum EUserUGCListSortOrder : int
{
    // Descending creation order puts the newest items on the first page.
    k_EUserUGCListSortOrder_CreationOrderDesc = 0,
};

// Orders of a query over all items.
enum EUGCQuery : int
{
    k_EUGCQuery_RankedByVote = 0,
    k_EUGCQuery_RankedByPublicationDate = 1,
    k_EUGCQuery_AcceptedForGameRankedByAcceptanceDate = 2,
    k_EUGCQuery_RankedByTrend = 3,
    k_EUGCQuery_FavoritedByFriendsRankedByPublicationDate = 4,
    k_EUGCQuery_CreatedByFriendsRankedByPublicationDate = 5,
    k_EUGCQuery_RankedByNumTimesReported = 6,
    k_EUGCQuery_CreatedByFollowedUsersRankedByPublicationDate = 7,
    k_EUGCQuery_NotYetRated = 8,
    k_EUGCQuery_RankedByTotalVotesAsc = 9,
    k_EUGCQuery_RankedByVotesUp = 10,
};

enum EWorkshopFileType : int
{
    k_EWorkshopFileTypeCommunity = 0,
};

enum EUGCContentDescriptorID : int
{
    // The values start at 1, so a zeroed array entry matches no descriptor.
    k_EUGCContentDescriptor_NudityOrSexualContent = 1,
    k_EUGCContentDescriptor_FrequentViolenceOrGore = 2,
    k_EUGCContentDescriptor_AdultOnlySexualContent = 3,
    k_EUGCContentDescriptor_GratuitousSexualContent = 4,
    k_EUGCContentDescriptor_AnyMatureContent = 5,
};

// Bits of GetItemState.
enum EItemState : uint32_t
{
    // The states combine and must be tested with a bitwise and. For example 13 is 1 + 4 + 8:
    // subscribed, installed and in need of an update, so comparing the whole value with
    // k_EItemStateInstalled would fail.
    k_EItemStateNone = 0,
    k_EItemStateSubscribed = 1,
    k_EItemStateLegacyItem = 2,
    k_EItemStateInstalled = 4,
    k_EItemStateNeedsUpdate = 8,
    k_EItemStateDownloading = 16,
    k_EItemStateDownloadPending = 32,
};

// A list of texts (item tags).
struct SteamParamStringArray_t
{
    // A plain pointer to m_nNumStrings text pointers. The struct has no destructor and frees
    // nothing, so whoever fills it keeps the array and its texts alive during SetItemTags.
    const char** m_ppStrings;
    int32_t m_nNumStrings;
};

// The details of one item as a query returns them.
struct SteamUGCDetails_t
{
    PublishedFileId_t m_nPublishedFileId;
    // The result for this one item, separate from the m_eResult of the whole query: a query can
    // succeed and still return an item whose details could not be had.
    EResult m_eResult;
    EWorkshopFileType m_eFileType;
    AppId_t m_nCreatorAppID;
    AppId_t m_nConsumerAppID;
    // Holds 128 bytes of text and the terminating zero; in UTF-8 that can be fewer than 128
    // characters.
    char m_rgchTitle[129];
    char m_rgchDescription[8000];
    uint64_t m_ulSteamIDOwner;
    uint32_t m_rtimeCreated;
    uint32_t m_rtimeUpdated;
    uint32_t m_rtimeAddedToUserList;
    int m_eVisibility;
    bool m_bBanned;
    bool m_bAcceptedForUse;
    bool m_bTagsTruncated;
    // All tags in one comma-separated text; m_bTagsTruncated tells that the list was cut to fit.
    char m_rgchTags[1025];
    // This handle and m_hPreviewFile are of the type ISteamRemoteStorage::DownloadFile takes,
    // unlike m_nPublishedFileId, which names the item itself.
    UGCHandle_t m_hFile;
    UGCHandle_t m_hPreviewFile;
    char m_pchFileName[260];
    uint32_t m_nFileSize;
    uint32_t m_nPreviewFileSize;
    char m_rgchURL[256];
    uint32_t m_unVotesUp;
    uint32_t m_unVotesDown;
    float m_flScore;
    // The number of entries to make room for before calling GetQueryChildren.
    uint32_t m_unNumChildren;
};

// Call result of SendQuery.
struct SteamUGCQueryCompleted_t
{
    enum { k_iCallback = 3401 };

    UGCQueryHandle_t m_handle;
    EResult m_eResult;
    // Counts the results of this page only and bounds the index of the GetQuery methods, 0 to
    // count - 1. With 50 results to a page and 120 matches, page 3 has 20 here while
    // m_unTotalMatchingResults stays 120.
    uint32_t m_unNumResultsReturned;
    uint32_t m_unTotalMatchingResults;
    bool m_bCachedData;
};

// Call result of CreateItem.
struct CreateItemResult_t
{
    enum { k_iCallback = 3403 };

    EResult m_eResult;
    // Meaningful only when m_eResult reports success; it is the id StartItemUpdate needs.
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

// Call result of SubmitItemUpdate.
struct SubmitItemUpdateResult_t
{
    enum { k_iCallback = 3404 };

    EResult m_eResult;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
    PublishedFileId_t m_nPublishedFileId;
};

// Broadcast whenever an item download ends, whoever started it.
struct DownloadItemResult_t
{
    enum { k_iCallback = 3406 };

    // As the broadcast reaches every listener, a receiver compares the app and the item id with
    // its own before acting.
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
    EResult m_eResult;
};

// Call result of GetItemVote.
struct GetUserItemVoteResult_t
{
    enum { k_iCallback = 3409 };

    PublishedFileId_t m_nPublishedFileId;
    EResult m_eResult;
    bool m_bVotedUp;
    bool m_bVotedDown;
    bool m_bVoteSkipped;
};

class ISteamUGC
{
public:
    // ---- queries --------------------------------------------------------
    // k_UGCQueryHandleInvalid when the query cannot be made.
    virtual UGCQueryHandle_t CreateUserItemQuery(AccountID_t account, EUserUGCList listType,
                                                 EUGCMatchingUGCType matchingType, EUserUGCListSortOrder sortOrder,
                                                 AppId_t creatorApp, AppId_t consumerApp, uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateAllItemsQuery(EUGCQuery queryType, EUGCMatchingUGCType matchingType,
                                                 AppId_t creatorApp, AppId_t consumerApp, uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateDetailsQuery(const PublishedFileId_t* ids, uint32_t count) = 0;
    // The call whose result is SteamUGCQueryCompleted_t; k_uAPICallInvalid on failure.
    virtual SteamAPICall_t SendQuery(UGCQueryHandle_t handle) = 0;
    // Works between the query's completion and ReleaseQuery; details is the caller's own record,
    // nearly 10 KB in size.
    virtual bool GetQueryResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual bool GetQueryPreviewUrl(UGCQueryHandle_t handle, uint32_t index, char* url, uint32_t urlSize) = 0;
    virtual bool GetQueryChildren(UGCQueryHandle_t handle, uint32_t index, PublishedFileId_t* ids,
                                  uint32_t maxEntries) = 0;
    // The number of descriptors written.
    virtual uint32_t GetQueryContentDescriptors(UGCQueryHandle_t handle, uint32_t index,
                                                EUGCContentDescriptorID* descriptors, uint32_t maxEntries) = 0;
    // Ends the handle, so anything still needed from the results is copied out first. Queries that
    // failed or were never sent need releasing too.
    virtual bool ReleaseQuery(UGCQueryHandle_t handle) = 0;
    // Tags and the options below shape the request, so they are set before SendQuery.
    virtual bool AddRequiredTag(UGCQueryHandle_t handle, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t handle, const char* tag) = 0;
    virtual bool SetReturnOnlyIds(UGCQueryHandle_t handle, bool onlyIds) = 0;
    virtual bool SetReturnChildren(UGCQueryHandle_t handle, bool children) = 0;
    // Matters only for k_EUGCQuery_RankedByTrend.
    virtual bool SetTrendDays(UGCQueryHandle_t handle, uint32_t days) = 0;

    // ---- publishing -----------------------------------------------------
    // Call result CreateItemResult_t.
    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, EWorkshopFileType fileType) = 0;
    // The setters below only collect changes in this handle; nothing is published until
    // SubmitItemUpdate.
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t id) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t handle, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t handle, const char* description) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t handle, const char* contentFolder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t handle, const char* previewFile) = 0;
    // Call result SubmitItemUpdateResult_t.
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char* changeNote) = 0;

    // ---- the user and items ---------------------------------------------
    virtual SteamAPICall_t SetItemVote(PublishedFileId_t id, bool voteUp) = 0;
    // Call result GetUserItemVoteResult_t.
    virtual SteamAPICall_t GetItemVote(PublishedFileId_t id) = 0;
    virtual SteamAPICall_t AddFavorite(AppId_t app, PublishedFileId_t id) = 0;
    virtual SteamAPICall_t RemoveFavorite(AppId_t app, PublishedFileId_t id) = 0;
    virtual SteamAPICall_t Subscribe(PublishedFileId_t id) = 0;
    virtual SteamAPICall_t Unsubscribe(PublishedFileId_t id) = 0;
    // EItemState bits.
    virtual uint32_t GetItemState(PublishedFileId_t id) = 0;
    // For a legacy item the folder names the item's single file.
    virtual bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    // The total can be 0 before the download has started, so check it before dividing to get a
    // progress fraction.
    virtual bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* bytesDownloaded, uint64_t* bytesTotal) = 0;
    // The end is broadcast as DownloadItemResult_t.
    virtual bool DownloadItem(PublishedFileId_t id, bool highPriority) = 0;

protected:
    // Protected and not virtual, so code holding an ISteamUGC pointer cannot delete the object.
    ~ISteamUGC() = default;
};

// The Steamworks context accessor (the same object as the host services' one).
S_API ISteamUGC* SteamUGC();
