// The engine file system, "VFileSystem022", with the product's extensions
// (addon, gamemode and game-depot managers) that are reached through it.
//
// Paths are relative to the folders of a path id; the engine's path ids are
// "MOD" and "GAME" (the game folder), "DATA" (its data folder), "LUA", "lsv",
// "lcl" and "LuaMenu" (script folders). A null path id searches every folder.
// Paths that leave their folder ("..") are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define FILESYSTEM_INTERFACE_VERSION "VFileSystem022"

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

protected:
    ~IAddonManager() = default;
};

// Installed gamemodes and the active one.
class IGamemodeManager
{
public:
    virtual void SetActive(std::string name) = 0;

protected:
    ~IGamemodeManager() = default;
};

// Mountable games.
class IGameDepotManager
{
protected:
    ~IGameDepotManager() = default;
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
    virtual unsigned int Size(const char* fileName, const char* pathId = nullptr) = 0;
    // Modification time (seconds since the epoch), 0 for a missing file.
    virtual long GetFileTime(const char* fileName, const char* pathId = nullptr) = 0;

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

protected:
    ~IFileSystem() = default;
};

using VFileSystem = IFileSystem;
