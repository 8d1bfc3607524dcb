// The engine file system, "VFileSystem022", with the product's extensions
// (addon, gamemode and game-depot managers) that are reached through it.
//
// Paths are relative to the folders of a path id; the engine's path ids are
// "MOD" and "GAME" (the game folder), "DATA" (its data folder), "LUA", "lsv",
// "lcl" and "LuaMenu" (script folders). A null path id searches every folder.
// Paths that leave their folder ("..", or a link that points outside) are
// refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define FILESYSTEM_INTERFACE_VERSION "VFileSystem022"

class CUtlBuffer;

typedef void* FileHandle_t;
typedef int FileFindHandle_t;
constexpr FileFindHandle_t FILESYSTEM_INVALID_FIND_HANDLE = -1;
#define FILESYSTEM_INVALID_HANDLE (static_cast<FileHandle_t>(nullptr))

enum FileSystemSeek_t
{
    FILESYSTEM_SEEK_HEAD = 0,
    FILESYSTEM_SEEK_CURRENT = 1,
    FILESYSTEM_SEEK_TAIL = 2,
};

// Receiver of the addon manager's Workshop reports (one object, registered
// with IAddonManager::SetDownloadNotification). No base and no destructor slot.
class IAddonDownloadNotification
{
public:
    virtual void WorkshopStart() = 0;
    virtual void WorkshopDownloadFile(uint64_t id, uint64_t imageId, const char* title, uint64_t size) = 0;
    virtual void WorkshopDownloadedFile(uint64_t id) = 0;
    virtual void WorkshopEnd() = 0;
    virtual void WorkshopDownloadProgress(uint64_t id, uint64_t imageId, const char* title, uint64_t downloaded,
                                          uint64_t total) = 0;
    virtual void WorkshopExtractProgress(uint64_t id, uint64_t imageId, const char* title, int64_t value) = 0;
    virtual void WorkshopDownloadTotals(int32_t remaining, int32_t total) = 0;
    virtual void WorkshopSubscriptionsProgress(int32_t done, int32_t total) = 0;
    virtual void WorkshopSubscriptionsMessage(const char* message) = 0;
    virtual void WorkshopSubscriptionsChanged() = 0;
    virtual void OnNotifyAddonConflict(uint64_t firstId, uint64_t secondId, const char* file) = 0;
};

// An installed addon as the addon manager knows it.
struct AddonRecord
{
    std::string title;
    std::string file;
    uint64_t workshopId = 0;
    uint64_t authorId = 0;
    std::string tags;
    uint64_t size = 0;
    int64_t updated = 0;
    int64_t timeAdded = 0;
    int models = 0;
    bool downloaded = false;
    bool downloadFailed = false;
    std::string failure;
};

// One item of the user's own content.
struct UserContentRecord
{
    std::string title;
    std::string tags;
    uint64_t workshopId = 0;
    int64_t timeAdded = 0;
    int type = 0;  // 2 dupe, 3 save, 4 demo
};

// Installed Workshop addons and their archives.
class IAddonManager
{
public:
    virtual void SetDownloadNotification(IAddonDownloadNotification* receiver) = 0;
    virtual IAddonDownloadNotification* GetDownloadNotification() = 0;
    // Drops cached addon data after leaving a game.
    virtual void UncacheTest() = 0;
    // Removes unpacked archives that no addon uses.
    virtual void CleanupArchives() = 0;
    // The folder a non-legacy Workshop item is installed in; "" when unknown.
    virtual std::string GetItemPath(uint64_t id, int reserved) = 0;
    virtual bool IsSubscribed(uint64_t id) = 0;
    // Whether the addon is to be mounted, and the switch itself.
    virtual bool ShouldMount(uint64_t id) = 0;
    virtual void SetShouldMount(uint64_t id, bool mount) = 0;
    // Applying the mount switches: begin, mount or unmount, finish.
    virtual void BeginApply() = 0;
    virtual void ApplyMounts() = 0;
    virtual void FinishApply() = 0;

    // The installed addon whose archive holds a file.
    struct AddonRecord
    {
        std::string title;
        std::string file;
        uint64_t workshopId = 0;
        uint64_t authorId = 0;
    };
    // The addon that holds the file at that path, or null.
    virtual const AddonRecord* FindAddonForPath(const char* path) = 0;

    // Every installed or pending addon (::AddonRecord), in the manager's order.
    virtual std::vector<::AddonRecord> GetAddons() = 0;
    // The user's own content (dupes, saves, demos).
    virtual std::vector<UserContentRecord> GetUserContent() = 0;

protected:
    ~IAddonManager() = default;
};

// Installed gamemodes and the active one.
struct GamemodeRecord
{
    std::string title;
    std::string name;
    std::string maps;      // the map name patterns, as one text
    bool menu = false;     // shown in the menu
    uint64_t workshopId = 0;
};

class IGamemodeManager
{
public:
    virtual void SetActive(std::string name) = 0;
    // Finds the installed gamemodes again.
    virtual void Refresh() = 0;
    virtual std::vector<GamemodeRecord> GetList() = 0;
    // The active gamemode, or null when there is none; valid until the list changes.
    virtual const GamemodeRecord* GetActive() = 0;

protected:
    ~IGamemodeManager() = default;
};

// One mountable game.
struct GameDepotRecord
{
    uint32_t depot = 0;
    bool mount = false;      // the user's switch
    bool owned = false;
    bool installed = false;
    std::string folder;
    std::string title;
};

// Mountable games.
class IGameDepotManager
{
public:
    virtual std::vector<GameDepotRecord> GetList() = 0;
    virtual void SetMounted(uint32_t depot, bool mount) = 0;
    // Stores the switches, and mounts or unmounts the games they name.
    virtual void Save() = 0;
    virtual void Apply() = 0;

protected:
    ~IGameDepotManager() = default;
};

// The file system's phrase table (localised texts of mounted content).
class ILanguageLookup
{
public:
    // Copies the phrase of the token into out (at most outChars wide
    // characters, the terminator included); false when there is none.
    virtual bool Find(const char* token, wchar_t* out, int outChars) = 0;

protected:
    ~ILanguageLookup() = default;
};

// ---- asynchronous reads ------------------------------------------------------

// Results of an asynchronous read: 0 done, above 0 not finished (or dropped),
// below 0 failed.
enum FSAsyncStatus_t
{
    FSASYNC_ERR_NOMEMORY = -3,
    FSASYNC_ERR_READING = -2,
    FSASYNC_ERR_FILEOPEN = -1,
    FSASYNC_OK = 0,
    FSASYNC_STATUS_PENDING = 1,
    FSASYNC_STATUS_INPROGRESS = 2,
    FSASYNC_STATUS_ABORTED = 3,
};

// One running request; released with AsyncReleaseHandle.
typedef struct FSAsyncControlOpaque* FSAsyncControl_t;
// Names no already-open file: the request opens fileName itself.
constexpr uint32_t FS_INVALID_ASYNC_FILE = 0x0000ffff;

struct FileAsyncRequest_t;
// Runs once per request when it ends (status FSASYNC_OK with the bytes in
// request.data, or a negative status). request.data belongs to the file
// system when the request named none: copy what is needed before returning.
typedef void (*FSAsyncCallbackFunc_t)(const FileAsyncRequest_t& request, int bytesRead, FSAsyncStatus_t status);

// The record of one asynchronous read. A zero record with a file name reads
// the whole file into a block that the file system provides.
struct FileAsyncRequest_t
{
    const char* fileName = nullptr;
    void* data = nullptr;             // where to read to; null: the file system's block
    int64_t offset = 0;               // where to start in the file
    int64_t bytes = 0;                // how much to read; 0: to the end of the file
    FSAsyncCallbackFunc_t callback = nullptr;
    void* context = nullptr;          // the caller's, handed back in the callback
    int32_t priority = 0;
    uint32_t flags = 0;
    const char* pathId = nullptr;
    uint32_t specificFile = 0;        // FS_INVALID_ASYNC_FILE: no file opened beforehand
    void* reserved = nullptr;
};

class IFileSystem
{
public:
    // ---- whole files ----------------------------------------------------
    // Reads the whole file into contents (replacing it); maxBytes 0 reads all.
    virtual bool ReadFile(const char* fileName, const char* pathId, std::string& contents, size_t maxBytes = 0) = 0;
    // Creates or replaces the file (folders are created); false when the file
    // is read-only or cannot be written.
    virtual bool WriteFile(const char* fileName, const char* pathId, const void* data, size_t size) = 0;
    // The same with an engine byte buffer: reads append at its put position
    // (maxBytes bytes from startingByte; maxBytes 0 reads to the end), writes
    // take every byte put into it.
    virtual bool ReadFile(const char* fileName, const char* pathId, CUtlBuffer& buffer, int maxBytes = 0,
                          int startingByte = 0) = 0;
    virtual bool WriteFile(const char* fileName, const char* pathId, CUtlBuffer& buffer) = 0;
    virtual bool FileExists(const char* fileName, const char* pathId = nullptr) = 0;
    virtual bool IsDirectory(const char* fileName, const char* pathId = nullptr) = 0;
    // Whether an existing file may be written (false for a missing file).
    virtual bool IsFileWritable(const char* fileName, const char* pathId = nullptr) = 0;
    // Makes an existing file writable or read-only; true on success.
    virtual bool SetFileWritable(const char* fileName, bool writable, const char* pathId = nullptr) = 0;
    virtual bool RemoveFile(const char* fileName, const char* pathId = nullptr) = 0;
    virtual bool RenameFile(const char* oldName, const char* newName, const char* pathId = nullptr) = 0;
    virtual void CreateDirHierarchy(const char* path, const char* pathId = nullptr) = 0;
    // Size in bytes, 0 for a missing file.
    virtual unsigned int SizeByName(const char* fileName, const char* pathId = nullptr) = 0;
    // Modification time (seconds since the epoch), 0 for a missing file.
    virtual int64_t GetFileTime(const char* fileName, const char* pathId = nullptr) = 0;

    // ---- open files -----------------------------------------------------
    // Modes as fopen ("rb", "wb", "ab", ...); writing modes use the first
    // folder of the path id. Null when the file cannot be opened.
    virtual FileHandle_t Open(const char* fileName, const char* mode, const char* pathId = nullptr) = 0;
    virtual void Close(FileHandle_t file) = 0;
    virtual int Read(void* output, int size, FileHandle_t file) = 0;
    virtual int Write(const void* input, int size, FileHandle_t file) = 0;
    virtual void Seek(FileHandle_t file, int position, FileSystemSeek_t origin) = 0;
    virtual unsigned int Tell(FileHandle_t file) = 0;
    virtual unsigned int Size(FileHandle_t file) = 0;
    virtual void Flush(FileHandle_t file) = 0;
    virtual bool EndOfFile(FileHandle_t file) = 0;
    // Reads up to maxChars-1 characters through the next line break (kept).
    virtual char* ReadLine(char* output, int maxChars, FileHandle_t file) = 0;

    // ---- asynchronous reads ---------------------------------------------
    // Starts count reads; controls (when not null) takes one handle per
    // request. The callback may run before this returns (a synchronous file
    // system) or later, on a thread of the file system's.
    virtual FSAsyncStatus_t AsyncReadMultiple(const FileAsyncRequest_t* requests, int count,
                                              FSAsyncControl_t* controls = nullptr) = 0;
    // Ends a request: a finished one answers its status; an unfinished one
    // is dropped without its callback when abort is true (FSASYNC_STATUS_ABORTED),
    // else read now.
    virtual FSAsyncStatus_t AsyncEndRequest(FSAsyncControl_t control, bool abort) = 0;
    // Frees the handle (an unfinished request is dropped first).
    virtual void AsyncReleaseHandle(FSAsyncControl_t control) = 0;

    // ---- finding --------------------------------------------------------
    // Wildcard search ("folder/*.txt"); answers the first name (without
    // folder) or null.
    virtual const char* FindFirstEx(const char* wildcard, const char* pathId, FileFindHandle_t* handle) = 0;
    virtual const char* FindNext(FileFindHandle_t handle) = 0;
    virtual bool FindIsDirectory(FileFindHandle_t handle) = 0;
    virtual void FindClose(FileFindHandle_t handle) = 0;

    // ---- paths ----------------------------------------------------------
    // The absolute path of an existing file (for a missing one: under the
    // first folder of the path id); null when the path is refused.
    virtual const char* RelativePathToFullPath(const char* fileName, const char* pathId, char* dest, int maxLength) = 0;
    // The path relative to the folder of the path id that holds it; false
    // when the full path lies under none.
    virtual bool FullPathToRelativePath(const char* fullPath, const char* pathId, char* dest, int maxLength) = 0;

    // ---- content --------------------------------------------------------
    // Raised whenever mounted content changes.
    virtual unsigned int GetContentChangeCount() = 0;
    virtual void RefreshMounts() = 0;

    // ---- product extensions ---------------------------------------------
    virtual IAddonManager* GetAddonManager() = 0;
    virtual IGamemodeManager* GetGamemodeManager() = 0;
    virtual IGameDepotManager* GetGameDepotManager() = 0;
    virtual ILanguageLookup* GetLanguageLookup() = 0;

protected:
    ~IFileSystem() = default;
};

using VFileSystem = IFileSystem;
