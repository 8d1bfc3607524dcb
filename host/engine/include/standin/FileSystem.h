// The stand-in engine file system ("VFileSystem022") over real folders under
// a game folder, with recorders of the addon and gamemode managers.
//
// Default path ids (each a list of folders searched in order; writes go to
// the first): "MOD" and "GAME" -> <game>, "DATA" -> <game>/data, "LUA",
// "lsv", "lcl" and "LuaMenu" -> <game>/lua. A null path id searches every
// folder of every path id. Path ids ignore letter case; file names do not.
// Nothing resolves outside the folder of its path id: ".." that leaves it,
// and links that point out of it, are refused. The empty path id "" reads an
// absolute path wherever it is (the engine's own reads of Steam's files).
//
// Every call is written to the call log as "filesystem.<Method>(<args>)";
// open files appear as h<n>, asynchronous requests as a<n>.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filesystem.h"

namespace StandIn
{
class AddonManager final : public IAddonManager
{
public:
    void SetDownloadNotification(IAddonDownloadNotification* receiver) override;
    IAddonDownloadNotification* GetDownloadNotification() override { return m_pNotification; }
    void UncacheTest() override;
    void CleanupArchives() override;
    // The first addon added whose path prefix the path starts with.
    const AddonRecord* FindAddonForPath(const char* path) override;

    // Files under pathPrefix belong to that addon.
    void AddAddon(const std::string& pathPrefix, const AddonRecord& record) { m_Addons.emplace_back(pathPrefix, record); }
    std::string GetItemPath(uint64_t id, int reserved) override;
    bool IsSubscribed(uint64_t id) override;
    bool ShouldMount(uint64_t id) override;
    void SetShouldMount(uint64_t id, bool mount) override;
    void BeginApply() override;
    void ApplyMounts() override;
    void FinishApply() override;

    int uncacheTests = 0;
    int cleanups = 0;
    // Installed folders of items, subscribed items, and the mount switches
    // (an item without one mounts).
    std::map<uint64_t, std::string> itemPaths;
    std::set<uint64_t> subscribed;
    std::map<uint64_t, bool> mount;
    // What GetAddons and GetUserContent list.
    std::vector<::AddonRecord> addons;
    std::vector<UserContentRecord> userContent;
    std::vector<::AddonRecord> GetAddons() override;
    std::vector<UserContentRecord> GetUserContent() override;

private:
    IAddonDownloadNotification* m_pNotification = nullptr;
    std::vector<std::pair<std::string, AddonRecord>> m_Addons;
};

class GamemodeManager final : public IGamemodeManager
{
public:
    void SetActive(std::string name) override;
    void Refresh() override;
    const std::string& Active() const { return m_Active; }
    int refreshes = 0;
    // What GetList lists; GetActive answers the record whose name is the
    // active one (null when none is).
    std::vector<GamemodeRecord> gamemodes;
    std::vector<GamemodeRecord> GetList() override;
    const GamemodeRecord* GetActive() override;

private:
    std::string m_Active;
};

class GameDepotManager final : public IGameDepotManager
{
public:
    std::vector<GameDepotRecord> depots;
    std::vector<GameDepotRecord> GetList() override;
    void SetMounted(uint32_t depot, bool mount) override;
    void Save() override;
    void Apply() override;
};

// The phrase table: tokens with their wide texts, set by tests.
class PhraseTable final : public ILanguageLookup
{
public:
    bool Find(const char* token, wchar_t* out, int outChars) override;
    void Add(const std::string& token, const std::wstring& text) { m_Phrases[token] = text; }
    void Clear() { m_Phrases.clear(); }

private:
    std::map<std::string, std::wstring> m_Phrases;
};

// When asynchronous reads complete: inside AsyncReadMultiple, or when the
// host calls CompleteAsyncReads (on its own thread, in request order).
enum class AsyncMode
{
    Synchronous,
    Deferred,
};

class FileSystem final : public IFileSystem
{
public:
    explicit FileSystem(const std::string& gameDir);
    ~FileSystem();

    // ---- settings -------------------------------------------------------
    const std::string& GameDir() const { return m_GameDir; }
    // Replaces (or adds) the folders of a path id.
    void SetSearchPath(const std::string& pathId, const std::vector<std::string>& folders);
    void AddSearchPath(const std::string& folder, const std::string& pathId);
    std::vector<std::string> SearchPath(const std::string& pathId) const;
    // Marks a file (relative to a path id) read-only or writable without
    // asking; the file need not exist yet.
    void SetReadOnly(const char* fileName, const char* pathId, bool readOnly);
    // The answer of SetFileWritable (true by default); false leaves the file as it is.
    void SetFileWritableResult(bool succeeds) { m_bSetWritableSucceeds = succeeds; }
    void SetContentChangeCount(unsigned int count) { m_nContentChangeCount = count; }
    void BumpContentChangeCount() { ++m_nContentChangeCount; }
    // The managers answered by GetAddonManager etc.; null makes one missing.
    void SetAddonManager(IAddonManager* manager) { m_pAddons = manager; }
    void SetGamemodeManager(IGamemodeManager* manager) { m_pGamemodes = manager; }
    void SetGameDepotManager(IGameDepotManager* manager) { m_pDepots = manager; }
    void SetLanguageLookup(ILanguageLookup* lookup) { m_pLanguage = lookup; }
    AddonManager& Addons() { return m_Addons; }
    GamemodeManager& Gamemodes() { return m_Gamemodes; }
    GameDepotManager& Depots() { return m_Depots; }
    PhraseTable& Phrases() { return m_Phrases; }

    // Files opened with Open and not yet closed.
    int OpenHandleCount() const { return int(m_Open.size()); }
    // Close calls on a handle that was not open (a second close, a stray pointer).
    int StrayCloses() const { return m_nStrayCloses; }
    // Find handles not yet closed.
    int OpenFindCount() const { return int(m_Finds.size()); }

    // Asynchronous reads (deferred by default).
    void SetAsyncMode(AsyncMode mode) { m_AsyncMode = mode; }
    AsyncMode GetAsyncMode() const { return m_AsyncMode; }
    // Runs every queued read, in order (also those queued by a callback);
    // returns how many ran.
    int CompleteAsyncReads();
    int PendingAsyncReads() const { return int(m_AsyncQueue.size()); }
    // Request handles handed out and not yet released.
    int AsyncHandleCount() const;
    // The absolute path a relative name resolves to for reading (existing
    // file first) or writing (first folder); "" when refused.
    std::string ResolveForRead(const char* fileName, const char* pathId) const;
    std::string ResolveForWrite(const char* fileName, const char* pathId) const;

    // ---- IFileSystem ----------------------------------------------------
    bool ReadFile(const char* fileName, const char* pathId, std::string& contents, size_t maxBytes = 0) override;
    bool WriteFile(const char* fileName, const char* pathId, const void* data, size_t size) override;
    bool ReadFile(const char* fileName, const char* pathId, CUtlBuffer& buffer, int maxBytes = 0,
                  int startingByte = 0) override;
    bool WriteFile(const char* fileName, const char* pathId, CUtlBuffer& buffer) override;
    bool FileExists(const char* fileName, const char* pathId = nullptr) override;
    bool IsDirectory(const char* fileName, const char* pathId = nullptr) override;
    bool IsFileWritable(const char* fileName, const char* pathId = nullptr) override;
    bool SetFileWritable(const char* fileName, bool writable, const char* pathId = nullptr) override;
    bool RemoveFile(const char* fileName, const char* pathId = nullptr) override;
    bool RenameFile(const char* oldName, const char* newName, const char* pathId = nullptr) override;
    void CreateDirHierarchy(const char* path, const char* pathId = nullptr) override;
    unsigned int SizeByName(const char* fileName, const char* pathId = nullptr) override;
    int64_t GetFileTime(const char* fileName, const char* pathId = nullptr) override;
    FileHandle_t Open(const char* fileName, const char* mode, const char* pathId = nullptr) override;
    void Close(FileHandle_t file) override;
    int Read(void* output, int size, FileHandle_t file) override;
    int Write(const void* input, int size, FileHandle_t file) override;
    void Seek(FileHandle_t file, int position, FileSystemSeek_t origin) override;
    unsigned int Tell(FileHandle_t file) override;
    unsigned int Size(FileHandle_t file) override;
    void Flush(FileHandle_t file) override;
    bool EndOfFile(FileHandle_t file) override;
    char* ReadLine(char* output, int maxChars, FileHandle_t file) override;
    FSAsyncStatus_t AsyncReadMultiple(const FileAsyncRequest_t* requests, int count, FSAsyncControl_t* controls) override;
    FSAsyncStatus_t AsyncEndRequest(FSAsyncControl_t control, bool abort) override;
    void AsyncReleaseHandle(FSAsyncControl_t control) override;
    const char* FindFirstEx(const char* wildcard, const char* pathId, FileFindHandle_t* handle) override;
    const char* FindNext(FileFindHandle_t handle) override;
    bool FindIsDirectory(FileFindHandle_t handle) override;
    void FindClose(FileFindHandle_t handle) override;
    const char* RelativePathToFullPath(const char* fileName, const char* pathId, char* dest, int maxLength) override;
    bool FullPathToRelativePath(const char* fullPath, const char* pathId, char* dest, int maxLength) override;
    unsigned int GetContentChangeCount() override;
    void RefreshMounts() override;
    IAddonManager* GetAddonManager() override { return m_pAddons; }
    IGamemodeManager* GetGamemodeManager() override { return m_pGamemodes; }
    IGameDepotManager* GetGameDepotManager() override { return m_pDepots; }
    ILanguageLookup* GetLanguageLookup() override { return m_pLanguage; }

private:
    struct Find
    {
        std::vector<std::pair<std::string, bool>> entries;  // name, is folder
        size_t next = 0;
        bool lastIsFolder = false;
    };
    struct OpenFile
    {
        FILE* file;
        std::string path;
        int id;
        bool unflushed = false;  // written since the last flush
    };
    struct AsyncRead
    {
        FileAsyncRequest_t request;  // fileName and pathId point at the copies below
        std::string fileName;
        std::string pathId;
        int id = 0;
        bool hasHandle = false;  // handed out; freed by AsyncReleaseHandle
        bool finished = false;
        bool running = false;    // its callback is running
        bool released = false;   // released while its callback ran
        FSAsyncStatus_t status = FSASYNC_STATUS_PENDING;
    };

    // Folders a path id stands for (all for null); unknown ids have none.
    std::vector<std::string> Folders(const char* pathId) const;
    // Normalised relative name, or "" when it leaves its folder.
    static std::string Clean(const char* fileName);
    bool IsReadOnly(const std::string& fullPath) const;
    OpenFile* Live(FileHandle_t file) const;
    AsyncRead* LiveAsync(FSAsyncControl_t control) const;
    // Reads the request and runs its callback.
    void RunAsyncRead(AsyncRead* read);
    void DropQueued(AsyncRead* read);

    std::string m_GameDir;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_Paths;  // in order of definition
    std::set<std::string> m_ReadOnly;                                       // full paths
    bool m_bSetWritableSucceeds = true;
    unsigned int m_nContentChangeCount = 0;
    AddonManager m_Addons;
    GamemodeManager m_Gamemodes;
    GameDepotManager m_Depots;
    IAddonManager* m_pAddons = &m_Addons;
    IGamemodeManager* m_pGamemodes = &m_Gamemodes;
    IGameDepotManager* m_pDepots = &m_Depots;
    PhraseTable m_Phrases;
    ILanguageLookup* m_pLanguage = &m_Phrases;
    std::set<OpenFile*> m_Open;
    int m_nNextOpen = 1;
    int m_nStrayCloses = 0;
    std::map<int, Find> m_Finds;
    int m_nNextFind = 1;
    AsyncMode m_AsyncMode = AsyncMode::Deferred;
    std::set<AsyncRead*> m_Async;        // every request not yet freed
    std::vector<AsyncRead*> m_AsyncQueue; // waiting, in request order
    int m_nNextAsync = 1;
};
} // namespace StandIn
