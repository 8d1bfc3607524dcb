// Steam's remote storage: downloads of Steam files by handle, and the
// played/completed markers of Workshop items.
#pragma once

#include <cstdint>

#include "steam/steamtypes.h"

enum EWorkshopFileAction : int
{
    k_EWorkshopFileActionPlayed = 0,
    k_EWorkshopFileActionCompleted = 1,
};

enum EUGCReadAction : int
{
    k_EUGCRead_ContinueReadingUntilFinished = 0,
    k_EUGCRead_ContinueReading = 1,
    k_EUGCRead_Close = 2,
};

// Call result of DownloadFile.
struct RemoteStorageDownloadUGCResult_t
{
    enum { k_iCallback = 1317 };

    EResult m_eResult;
    UGCHandle_t m_hFile;
    AppId_t m_nAppID;
    int32_t m_nSizeInBytes;
    char m_pchFileName[260];
    uint64_t m_ulSteamIDOwner;
};

class ISteamRemoteStorage
{
public:
    // Call result RemoteStorageDownloadUGCResult_t; k_uAPICallInvalid on failure.
    virtual SteamAPICall_t DownloadFile(UGCHandle_t file, uint32_t priority) = 0;
    // Null out-pointers are not written. False when the file is not downloaded.
    virtual bool GetDownloadedFileDetails(UGCHandle_t file, AppId_t* app, char** name, int32_t* size,
                                          CSteamID* owner) = 0;
    // Copies at most size bytes from offset; the count copied.
    virtual int32_t ReadDownloadedFile(UGCHandle_t file, void* data, int32_t size, uint32_t offset,
                                       EUGCReadAction action) = 0;
    virtual SteamAPICall_t SetItemAction(PublishedFileId_t id, EWorkshopFileAction action) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

// The Steamworks context accessor (the same object as the host services' one).
S_API ISteamRemoteStorage* SteamRemoteStorage();
