// The stand-in engine file system over real folders.
#include "standin/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin/Tier0Control.h"
#include "tier1/utlbuffer.h"

namespace StandIn
{
namespace
{
// Printing a null pointer through %s, or building a std::string from one, is undefined, so names
// go through here before they reach the log.
const char* Show(const char* text)
{
    return text ? text : "null";
}

// Fails on an empty path, so the "" that the resolve functions return for "not found" can be
// passed straight in. st is filled only when this returns true, and it describes the target of a
// link, not the link.
bool StatPath(const std::string& path, struct stat& st)
{
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Creates each leading part of the path in turn, parents first. "/a/b" is cut at its slashes into
// "", "/a" and "/a/b"; the empty part before the leading slash is skipped. An empty folder counts
// as done.
bool MakeDirs(const std::string& folder)
{
    if (folder.empty())
        return true;
    std::string partial;
    size_t pos = 0;
    while (pos <= folder.size())
    {
        size_t slash = folder.find('/', pos);
        if (slash == std::string::npos)
            slash = folder.size();
        partial = folder.substr(0, slash);
        if (!partial.empty())
        {
            struct stat st;
            // EEXIST is accepted because another process can create the folder between the stat
            // and the mkdir.
            if (stat(partial.c_str(), &st) != 0 && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        pos = slash + 1;
    }
    return true;
}

// Gives "" both for a name without a slash and for an entry directly under "/"; MakeDirs takes
// that as nothing to create.
std::string Parent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The path with every link on it resolved, for a path whose last parts may not
// exist yet; "" when something on it exists but cannot be resolved (a
// dangling link, a loop, no permission).
std::string RealPath(const std::string& path)
{
    // The part that exists is looked for from the right: head loses its last part on each round
    // and tail collects what was cut. With only "/g/data" on disk, "/g/data/new/a.txt" ends with
    // head "/g/data" and tail "/new/a.txt".
    std::string head = path, tail;
    while (!head.empty())
    {
        char resolved[PATH_MAX];
        // tail already starts with a slash, so when head resolves to "/" tail is returned alone;
        // joining the two would give "//x".
        if (realpath(head.c_str(), resolved))
            return std::string(resolved) == "/" && !tail.empty() ? tail : std::string(resolved) + tail;
        struct stat st;
        // errno has to be tested before lstat can overwrite it. When realpath says "no such file"
        // but lstat finds an entry, head is a dangling link, and writing through it would create
        // its target somewhere else.
        if (errno != ENOENT || lstat(head.c_str(), &st) == 0)
            return std::string();
        size_t slash = head.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        tail = head.substr(slash) + tail;
        // An absolute path ends at "/", which resolves, so the loop finishes. A relative path runs
        // out of slashes and gives "" above.
        head = slash == 0 ? std::string("/") : head.substr(0, slash);
    }
    return std::string();
}

// Whether full, links resolved, is the folder or lies inside it.
bool Inside(const std::string& folder, const std::string& full)
{
    // Both sides are resolved, so a folder that is itself reached through a link still matches,
    // while a link inside it that leads elsewhere does not.
    std::string root = RealPath(folder), real = RealPath(full);
    if (root.empty() || real.empty())
        return false;
    if (real == root)
        return true;
    // The general test below looks for a slash just after the root's text, which for "/" would be
    // the second character of the path.
    if (root == "/")
        return real[0] == '/';
    // The slash after the prefix matters: without it "/g/lua2/x" would count as lying inside
    // "/g/lua".
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

// Folder of a game dir given relative or absolute, without a trailing slash.
std::string Absolute(const std::string& dir)
{
    // Works on the text only: "." and ".." parts and links stay as given. An empty dir becomes the
    // current folder, and a lone "/" keeps its slash.
    std::string out = dir;
    if (out.empty() || out[0] != '/')
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
            out = std::string(cwd) + "/" + out;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}
} // namespace

// ---- managers ---------------------------------------------------------------

void AddonManager::SetDownloadNotification(IAddonDownloadNotification* receiver)
{
    m_pNotification = receiver;
    LogCall(receiver ? "addons.SetDownloadNotification(receiver)" : "addons.SetDownloadNotification(null)");
}

void AddonManager::UncacheTest()
{
    ++uncacheTests;
    LogCall("addons.UncacheTest()");
}

void AddonManager::CleanupArchives()
{
    ++cleanups;
    LogCall("addons.CleanupArchives()");
}

// Compares plain characters, case included, and the first matching prefix in the order of m_Addons
// wins, even if a longer one follows. The result points into m_Addons, so it lasts only as long as
// that entry does.
const IAddonManager::AddonRecord* AddonManager::FindAddonForPath(const char* path)
{
    LogCall("addons.FindAddonForPath(" + std::string(path ? path : "null") + ")");
    if (!path)
        return nullptr;
    for (const auto& [prefix, record] : m_Addons)
    {
        if (std::strncmp(path, prefix.c_str(), prefix.size()) == 0)
            return &record;
    }
    return nullptr;
}

// An unknown id gives an empty string. The reserved value is logged and otherwise ignored.
std::string AddonManager::GetItemPath(uint64_t id, int reserved)
{
    LogCallf("addons.GetItemPath(%llu,%d)", (unsigned long long)id, reserved);
    auto it = itemPaths.find(id);
    return it == itemPaths.end() ? std::string() : it->second;
}

bool AddonManager::IsSubscribed(uint64_t id)
{
    LogCallf("addons.IsSubscribed(%llu)", (unsigned long long)id);
    return subscribed.count(id) != 0;
}

// An id without a stored choice counts as mounted; only an explicit SetShouldMount(id, false)
// turns it off.
bool AddonManager::ShouldMount(uint64_t id)
{
    LogCallf("addons.ShouldMount(%llu)", (unsigned long long)id);
    auto it = mount.find(id);
    return it == mount.end() || it->second;
}

void AddonManager::SetShouldMount(uint64_t id, bool value)
{
    LogCallf("addons.SetShouldMount(%llu,%d)", (unsigned long long)id, value ? 1 : 0);
    mount[id] = value;
}

// The three apply steps change no state here. Each leaves a log line, from which the order of the
// calls can be read.
void AddonManager::BeginApply()
{
    LogCall("addons.BeginApply()");
}

void AddonManager::ApplyMounts()
{
    LogCall("addons.ApplyMounts()");
}

void AddonManager::FinishApply()
{
    LogCall("addons.FinishApply()");
}

void GamemodeManager::Refresh()
{
    ++refreshes;
    LogCall("gamemodes.Refresh()");
}

// Hands out a copy, so the caller can keep or change it without touching the manager's own list.
std::vector<GamemodeRecord> GamemodeManager::GetList()
{
    LogCall("gamemodes.GetList()");
    return gamemodes;
}

// Looks the active name up on each call, so it follows changes to the list. Null means that no
// name is set or that no record carries it. The pointer goes into gamemodes itself and does not
// survive a change that moves the records.
const GamemodeRecord* GamemodeManager::GetActive()
{
    LogCall("gamemodes.GetActive()");
    for (const GamemodeRecord& record : gamemodes)
        if (!m_Active.empty() && record.name == m_Active)
            return &record;
    return nullptr;
}

std::vector<::AddonRecord> AddonManager::GetAddons()
{
    LogCall("addons.GetAddons()");
    return addons;
}

std::vector<UserContentRecord> AddonManager::GetUserContent()
{
    LogCall("addons.GetUserContent()");
    return userContent;
}

std::vector<GameDepotRecord> GameDepotManager::GetList()
{
    LogCall("depots.GetList()");
    return depots;
}

// Changes the list at once, without waiting for Save or Apply, which only log. An unknown depot is
// logged but alters nothing.
void GameDepotManager::SetMounted(uint32_t depot, bool mount)
{
    LogCall("depots.SetMounted(" + std::to_string(depot) + "," + (mount ? "1" : "0") + ")");
    for (GameDepotRecord& record : depots)
        if (record.depot == depot)
            record.mount = mount;
}

void GameDepotManager::Save()
{
    LogCall("depots.Save()");
}

void GameDepotManager::Apply()
{
    LogCall("depots.Apply()");
}

// The name is not checked against the list; with an unknown one GetActive returns null until such
// a record is added.
void GamemodeManager::SetActive(std::string name)
{
    m_Active = name;
    LogCall("gamemodes.SetActive(" + name + ")");
}

// ---- file system ------------------------------------------------------------

FileSystem::FileSystem(const std::string& gameDir) : m_GameDir(Absolute(gameDir))
{
    // The order of these entries is the search order when a null path id asks for all of them.
    // Several ids share one folder, which Folders then lists once.
    m_Paths = {
        {"MOD", {m_GameDir}},
        {"GAME", {m_GameDir}},
        {"DATA", {m_GameDir + "/data"}},
        {"LUA", {m_GameDir + "/lua"}},
        {"lsv", {m_GameDir + "/lua"}},
        {"lcl", {m_GameDir + "/lua"}},
        {"LuaMenu", {m_GameDir + "/lua"}},
    };
}

// Closes the files that callers left open. Reads still waiting in the queue are deleted without
// running, so their callbacks are not called.
FileSystem::~FileSystem()
{
    for (OpenFile* f : m_Open)
    {
        fclose(f->file);
        delete f;
    }
    for (AsyncRead* read : m_Async)
        delete read;
}

// On failure out is left untouched. A phrase that is too long is cut to fit and still counts as
// found: with outChars 4, a phrase of five characters yields three and the terminator.
bool PhraseTable::Find(const char* token, wchar_t* out, int outChars)
{
    LogCallf("phrases.Find(%s,%d)", Show(token), outChars);
    auto it = token ? m_Phrases.find(token) : m_Phrases.end();
    if (it == m_Phrases.end() || !out || outChars <= 0)
        return false;
    size_t n = std::min(it->second.size(), size_t(outChars - 1));
    wmemcpy(out, it->second.data(), n);
    out[n] = 0;
    return true;
}

// Replaces the whole folder list of an id, compared without case. A known id keeps its place among
// the others, and with it its rank in a search over all ids; a new one goes last.
void FileSystem::SetSearchPath(const std::string& pathId, const std::vector<std::string>& folders)
{
    std::vector<std::string> cleaned;
    for (const std::string& f : folders)
        cleaned.push_back(Absolute(f));
    for (auto& entry : m_Paths)
    {
        if (strcasecmp(entry.first.c_str(), pathId.c_str()) == 0)
        {
            entry.second = cleaned;
            return;
        }
    }
    m_Paths.emplace_back(pathId, cleaned);
}

// A folder added to an existing id is searched after those already there. Writes go to the first
// folder, so adding one leaves the write target alone unless the id had none.
void FileSystem::AddSearchPath(const std::string& folder, const std::string& pathId)
{
    for (auto& entry : m_Paths)
    {
        if (strcasecmp(entry.first.c_str(), pathId.c_str()) == 0)
        {
            entry.second.push_back(Absolute(folder));
            return;
        }
    }
    m_Paths.push_back({pathId, {Absolute(folder)}});
}

std::vector<std::string> FileSystem::SearchPath(const std::string& pathId) const
{
    return Folders(pathId.c_str());
}

// The one source of search order for reading, writing and finding. A null id takes in the folders
// of every id, and an unknown id gives an empty list. Duplicates are dropped by their text, the
// earliest keeping its place.
std::vector<std::string> FileSystem::Folders(const char* pathId) const
{
    std::vector<std::string> out;
    for (const auto& entry : m_Paths)
    {
        if (pathId && strcasecmp(entry.first.c_str(), pathId) != 0)
            continue;
        for (const std::string& folder : entry.second)
            if (std::find(out.begin(), out.end(), folder) == out.end())
                out.push_back(folder);
    }
    return out;
}

// Turns a relative name into plain parts joined by "/". Two results are special: "" means refused
// and "." means the search folder itself. For example "a\b/../c.txt" becomes "a/c.txt", "a/.."
// becomes "." and "../x" becomes "".
std::string FileSystem::Clean(const char* fileName)
{
    if (!fileName || !*fileName)
        return std::string();
    std::string name = fileName;
    // Has to come before the test for a leading slash, so that a leading backslash is refused as
    // well.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name[0] == '/')
        return std::string();  // absolute paths are handled by the caller
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= name.size())
    {
        size_t slash = name.find('/', pos);
        if (slash == std::string::npos)
            slash = name.size();
        std::string part = name.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            // With no part left to take back, this ".." would climb out of the search folder.
            if (parts.empty())
                return std::string();
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& part : parts)
    {
        if (!out.empty())
            out += '/';
        out += part;
    }
    return out.empty() ? std::string(".") : out;
}

std::string FileSystem::ResolveForRead(const char* fileName, const char* pathId) const
{
    // An absolute path with an empty, but not null, path id is taken as it stands: it only has to
    // exist, and no search folder is consulted.
    if (fileName && fileName[0] == '/' && pathId && !*pathId)
    {
        struct stat st;
        return StatPath(fileName, st) ? std::string(fileName) : std::string();
    }
    if (fileName && fileName[0] == '/')
    {
        // A full path is accepted when it lies inside one of the folders.
        char rel[4096];
        // The cast is needed because the interface method is not const; it changes no member. Its
        // result is relative, so the call below goes through the folder search and does not come
        // back here.
        if (!const_cast<FileSystem*>(this)->FullPathToRelativePath(fileName, pathId, rel, sizeof(rel)))
            return std::string();
        return ResolveForRead(rel, pathId);
    }
    std::string rel = Clean(fileName);
    if (rel.empty())
        return std::string();
    // The first folder that has the name wins. Folders on disk count as hits too, so callers that
    // need a regular file check for that themselves.
    for (const std::string& folder : Folders(pathId))
    {
        std::string full = rel == "." ? folder : folder + "/" + rel;
        struct stat st;
        // A hit that leads out of its search folder through a link is passed over, and the search
        // goes on with the next folder.
        if (StatPath(full, st) && Inside(folder, full))
            return full;
    }
    return std::string();
}

// Picks a place in the first folder of the id, whether or not the file exists there or in a later
// folder. It creates nothing, so callers make the parent folders. A name that comes down to the
// search folder itself is refused.
std::string FileSystem::ResolveForWrite(const char* fileName, const char* pathId) const
{
    if (fileName && fileName[0] == '/')
    {
        char rel[4096];
        if (!const_cast<FileSystem*>(this)->FullPathToRelativePath(fileName, pathId, rel, sizeof(rel)))
            return std::string();
        return ResolveForWrite(rel, pathId);
    }
    std::string rel = Clean(fileName);
    std::vector<std::string> folders = Folders(pathId);
    if (rel.empty() || rel == "." || folders.empty())
        return std::string();
    std::string full = folders.front() + "/" + rel;
    // The file and its folders may not exist yet; RealPath copes by resolving the part that does
    // and adding the rest as text.
    return Inside(folders.front(), full) ? full : std::string();
}

// Two things make a file read-only: a mark in m_ReadOnly, or a missing owner write bit on disk. A
// file that does not exist and has no mark is not read-only, which lets new files be created.
bool FileSystem::IsReadOnly(const std::string& fullPath) const
{
    if (m_ReadOnly.count(fullPath))
        return true;
    struct stat st;
    return StatPath(fullPath, st) && !(st.st_mode & S_IWUSR);
}

// Only the mark in m_ReadOnly changes, not the mode on disk, so clearing it does not help a file
// whose write bit is off.
void FileSystem::SetReadOnly(const char* fileName, const char* pathId, bool readOnly)
{
    std::string full = ResolveForRead(fileName, pathId);
    // Falling back to the write location lets a file be marked before it exists. The key is the
    // same string that WriteFile and Open will look up later.
    if (full.empty())
        full = ResolveForWrite(fileName, pathId);
    if (full.empty())
        return;
    if (readOnly)
        m_ReadOnly.insert(full);
    else
        m_ReadOnly.erase(full);
}

// A maxBytes of 0 means no limit; a longer file is cut at the limit and still succeeds. When the
// file cannot be found or opened, contents keeps its old text.
bool FileSystem::ReadFile(const char* fileName, const char* pathId, std::string& contents, size_t maxBytes)
{
    LogCallf("filesystem.ReadFile(%s,%s)", Show(fileName), Show(pathId));
    std::string full = ResolveForRead(fileName, pathId);
    struct stat st;
    if (!StatPath(full, st) || !S_ISREG(st.st_mode))
        return false;
    FILE* f = fopen(full.c_str(), "rb");
    if (!f)
        return false;
    contents.clear();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
    {
        // With maxBytes 70000 and a file of 100000 bytes, the first round takes 65536 and the
        // second only the 4464 that are left.
        if (maxBytes && contents.size() + n > maxBytes)
        {
            contents.append(buffer, maxBytes - contents.size());
            break;
        }
        contents.append(buffer, n);
    }
    // The error flag has to be read before fclose, which ends the life of the stream.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Replaces the whole file in the first folder of the path id.
bool FileSystem::WriteFile(const char* fileName, const char* pathId, const void* data, size_t size)
{
    LogCallf("filesystem.WriteFile(%s,%s,%zu)", Show(fileName), Show(pathId), size);
    std::string full = ResolveForWrite(fileName, pathId);
    // The read-only test comes before MakeDirs, so a refused write leaves no new folders behind.
    if (full.empty() || IsReadOnly(full) || !MakeDirs(Parent(full)))
        return false;
    FILE* f = fopen(full.c_str(), "wb");
    if (!f)
        return false;
    // Size 0 skips fwrite, so data may then be null and the result is an empty file.
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    // fclose stands first in the condition so that it runs even after a failed write. Its result
    // counts because buffered bytes may reach the disk only here.
    ok = fclose(f) == 0 && ok;
    return ok;
}

// Appends part of a file at the buffer's put position. A maxBytes of 0 means the rest of the file;
// negative numbers are refused.
bool FileSystem::ReadFile(const char* fileName, const char* pathId, CUtlBuffer& buffer, int maxBytes, int startingByte)
{
    LogCallf("filesystem.ReadFile(%s,%s,buffer,%d,%d)", Show(fileName), Show(pathId), maxBytes, startingByte);
    std::string full = ResolveForRead(fileName, pathId);
    struct stat st;
    if (!StatPath(full, st) || !S_ISREG(st.st_mode) || startingByte < 0 || maxBytes < 0)
        return false;
    const int64_t size = int64_t(st.st_size);
    // A start past the end is pulled back to the end, which gives a successful read of nothing.
    // For a file of 100 bytes, start 80 with maxBytes 50 reads 20.
    const int64_t start = std::min<int64_t>(startingByte, size);
    int64_t want = size - start;
    if (maxBytes > 0)
        want = std::min<int64_t>(want, maxBytes);
    // The buffer counts its position in int, so the bytes already put and the new ones together
    // must fit in one.
    if (want > INT_MAX - int64_t(buffer.TellPut()) || buffer.IsReadOnly())
        return false;
    FILE* f = fopen(full.c_str(), "rb");
    if (!f)
        return false;
    // The bytes are gathered here first, so a failed or short read leaves the caller's buffer as
    // it was.
    std::vector<char> bytes(static_cast<size_t>(want));
    bool ok = fseeko(f, off_t(start), SEEK_SET) == 0 && fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    fclose(f);
    if (ok && !bytes.empty())
        buffer.Put(bytes.data(), int(bytes.size()));
    return ok;
}

// Writes from the buffer's base up to its highest put position, however much of it has already
// been read out. The log line comes from the overload it calls.
bool FileSystem::WriteFile(const char* fileName, const char* pathId, CUtlBuffer& buffer)
{
    return WriteFile(fileName, pathId, buffer.Base(), size_t(buffer.TellMaxPut()));
}

// True for folders as well as files.
bool FileSystem::FileExists(const char* fileName, const char* pathId)
{
    LogCallf("filesystem.FileExists(%s,%s)", Show(fileName), Show(pathId));
    return !ResolveForRead(fileName, pathId).empty();
}

bool FileSystem::IsDirectory(const char* fileName, const char* pathId)
{
    LogCallf("filesystem.IsDirectory(%s,%s)", Show(fileName), Show(pathId));
    struct stat st;
    return StatPath(ResolveForRead(fileName, pathId), st) && S_ISDIR(st.st_mode);
}

// A missing file is reported as not writable, even where WriteFile would be able to create it.
bool FileSystem::IsFileWritable(const char* fileName, const char* pathId)
{
    LogCallf("filesystem.IsFileWritable(%s,%s)", Show(fileName), Show(pathId));
    std::string full = ResolveForRead(fileName, pathId);
    return !full.empty() && !IsReadOnly(full);
}

// The two directions differ. Making a file writable clears the mark and also adds the owner write
// bit on disk; making it read-only only sets the mark. With m_bSetWritableSucceeds off the call
// fails and changes nothing.
bool FileSystem::SetFileWritable(const char* fileName, bool writable, const char* pathId)
{
    LogCallf("filesystem.SetFileWritable(%s,%d,%s)", Show(fileName), writable ? 1 : 0, Show(pathId));
    std::string full = ResolveForRead(fileName, pathId);
    if (full.empty() || !m_bSetWritableSucceeds)
        return false;
    struct stat st;
    if (writable)
    {
        m_ReadOnly.erase(full);
        if (StatPath(full, st) && !(st.st_mode & S_IWUSR))
            chmod(full.c_str(), st.st_mode | S_IWUSR);
    }
    else
    {
        m_ReadOnly.insert(full);
    }
    return true;
}

// Deletes the first match in search order, so a file of the same name in a later folder becomes
// visible afterwards.
bool FileSystem::RemoveFile(const char* fileName, const char* pathId)
{
    LogCallf("filesystem.RemoveFile(%s,%s)", Show(fileName), Show(pathId));
    std::string full = ResolveForRead(fileName, pathId);
    if (full.empty() || IsReadOnly(full))
        return false;
    return unlink(full.c_str()) == 0;
}

// The old file may be found in any folder of the path id, but the new name is placed in the first,
// so a rename can also move the file between folders.
bool FileSystem::RenameFile(const char* oldName, const char* newName, const char* pathId)
{
    LogCallf("filesystem.RenameFile(%s,%s,%s)", Show(oldName), Show(newName), Show(pathId));
    std::string from = ResolveForRead(oldName, pathId);
    std::string to = ResolveForWrite(newName, pathId);
    if (from.empty() || to.empty() || IsReadOnly(from) || !MakeDirs(Parent(to)))
        return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

// Creates the last part of the path too, unlike the writing methods, which make only the parent.
// Nothing reports a failure to the caller.
void FileSystem::CreateDirHierarchy(const char* path, const char* pathId)
{
    LogCallf("filesystem.CreateDirHierarchy(%s,%s)", Show(path), Show(pathId));
    std::string full = ResolveForWrite(path, pathId);
    if (!full.empty())
        MakeDirs(full);
}

// 0 stands for a missing file, a folder and an empty file alike; FileExists or IsDirectory can
// tell them apart.
unsigned int FileSystem::SizeByName(const char* fileName, const char* pathId)
{
    LogCallf("filesystem.SizeByName(%s,%s)", Show(fileName), Show(pathId));
    struct stat st;
    if (!StatPath(ResolveForRead(fileName, pathId), st) || !S_ISREG(st.st_mode))
        return 0;
    return unsigned(st.st_size);
}

// The time of the last change in seconds, for folders too, or 0 when nothing is found.
int64_t FileSystem::GetFileTime(const char* fileName, const char* pathId)
{
    LogCallf("filesystem.GetFileTime(%s,%s)", Show(fileName), Show(pathId));
    struct stat st;
    if (!StatPath(ResolveForRead(fileName, pathId), st))
        return 0;
    return int64_t(st.st_mtime);
}

// Returns a handle that stays valid until Close or the end of the file system. Any "w", "a" or "+"
// in the mode counts as writing and brings the read-only check and the creation of parent folders.
FileHandle_t FileSystem::Open(const char* fileName, const char* mode, const char* pathId)
{
    LogCallf("filesystem.Open(%s,%s,%s)", Show(fileName), Show(mode), Show(pathId));
    if (!mode || !*mode)
        return FILESYSTEM_INVALID_HANDLE;
    bool writing = strpbrk(mode, "wa+") != nullptr;
    std::string full;
    if (writing)
    {
        // Appending or updating an existing file keeps it where it is.
        full = mode[0] == 'w' ? ResolveForWrite(fileName, pathId) : ResolveForRead(fileName, pathId);
        // Reached with an empty path when the file to append to or update was not found; it is
        // then placed in the first folder, where "a" creates it.
        if (full.empty())
            full = ResolveForWrite(fileName, pathId);
        if (full.empty() || IsReadOnly(full) || !MakeDirs(Parent(full)))
            return FILESYSTEM_INVALID_HANDLE;
    }
    else
    {
        // Opening a folder for reading can succeed on Linux, so anything but a regular file is
        // turned away before fopen.
        full = ResolveForRead(fileName, pathId);
        struct stat st;
        if (!StatPath(full, st) || !S_ISREG(st.st_mode))
            return FILESYSTEM_INVALID_HANDLE;
    }
    std::string fopenMode = mode;
    if (fopenMode.find('b') == std::string::npos)
        fopenMode += 'b';
    FILE* f = fopen(full.c_str(), fopenMode.c_str());
    if (!f)
        return FILESYSTEM_INVALID_HANDLE;
    // The running number names the handle in the log, so the lines do not depend on memory
    // addresses.
    OpenFile* handle = new OpenFile{f, full, m_nNextOpen++};
    m_Open.insert(handle);
    LogCallf("filesystem.Opened(h%d)", handle->id);
    return handle;
}

// Looks the pointer up in the set of open files before anything reads through it, so a null or
// closed handle gives null and its memory is not touched.
FileSystem::OpenFile* FileSystem::Live(FileHandle_t file) const
{
    OpenFile* f = static_cast<OpenFile*>(file);
    return m_Open.count(f) ? f : nullptr;
}

void FileSystem::Close(FileHandle_t file)
{
    OpenFile* f = Live(file);
    if (!f)
    {
        // A close of something that is not open is counted and logged, but has no other effect.
        ++m_nStrayCloses;
        LogCall("filesystem.Close(stray)");
        return;
    }
    // The id is logged while the object still exists; the entry leaves m_Open before the object is
    // deleted.
    LogCallf("filesystem.Close(h%d)", f->id);
    m_Open.erase(f);
    fclose(f->file);
    delete f;
}

// Returns the bytes actually read, which may be fewer than asked near the end. A dead handle, a
// null output or a size that is not positive gives 0, and the call is still logged, a dead handle
// as h0.
int FileSystem::Read(void* output, int size, FileHandle_t file)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.Read(h%d,%d)", f ? f->id : 0, size);
    if (!f || !output || size <= 0)
        return 0;
    return int(fread(output, 1, size_t(size), f->file));
}

int FileSystem::Write(const void* input, int size, FileHandle_t file)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.Write(h%d,%d)", f ? f->id : 0, size);
    if (!f || !input || size <= 0)
        return 0;
    // Tells Size that the stream may hold bytes which the file on disk does not have yet.
    f->unflushed = true;
    return int(fwrite(input, 1, size_t(size), f->file));
}

void FileSystem::Seek(FileHandle_t file, int position, FileSystemSeek_t origin)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.Seek(h%d,%d,%d)", f ? f->id : 0, position, int(origin));
    if (!f)
        return;
    // An origin that is neither head nor current counts from the end.
    int whence = origin == FILESYSTEM_SEEK_HEAD ? SEEK_SET : origin == FILESYSTEM_SEEK_CURRENT ? SEEK_CUR : SEEK_END;
    fseeko(f->file, off_t(position), whence);
}

// Bytes written but not yet flushed are part of the position, since ftello takes the stream's
// buffer into account. A failure gives 0, the same as the start of the file.
unsigned int FileSystem::Tell(FileHandle_t file)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.Tell(h%d)", f ? f->id : 0);
    if (!f)
        return 0;
    off_t pos = ftello(f->file);
    return pos < 0 ? 0 : unsigned(pos);
}

unsigned int FileSystem::Size(FileHandle_t file)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.Size(h%d)", f ? f->id : 0);
    if (!f)
        return 0;
    // Buffered writes count; a stream that only reads keeps its buffer.
    if (f->unflushed)
    {
        // fstat sees only what has reached the file, so without this flush the size would leave
        // out recent writes.
        fflush(f->file);
        f->unflushed = false;
    }
    struct stat st;
    if (fstat(fileno(f->file), &st) != 0)
        return 0;
    return unsigned(st.st_size);
}

void FileSystem::Flush(FileHandle_t file)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.Flush(h%d)", f ? f->id : 0);
    if (!f)
        return;
    fflush(f->file);
    f->unflushed = false;
}

// Looks one character ahead, because feof turns true only after a read has already run into the
// end. A dead handle reports the end, so a loop that reads until the end stops.
bool FileSystem::EndOfFile(FileHandle_t file)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.EndOfFile(h%d)", f ? f->id : 0);
    if (!f)
        return true;
    int c = fgetc(f->file);
    if (c == EOF)
        return true;
    // Puts the character back, so the next read starts where it would have without this check.
    ungetc(c, f->file);
    return false;
}

// Keeps the newline and leaves room for the terminator. With maxChars 4, "hello\n" comes out as
// "hel" and then "lo\n". Null means the end of the file, an error or bad arguments.
char* FileSystem::ReadLine(char* output, int maxChars, FileHandle_t file)
{
    OpenFile* f = Live(file);
    LogCallf("filesystem.ReadLine(h%d,%d)", f ? f->id : 0, maxChars);
    if (!f || !output || maxChars <= 0)
        return nullptr;
    return fgets(output, maxChars, f->file);
}

// ---- asynchronous reads -------------------------------------------------------

FileSystem::AsyncRead* FileSystem::LiveAsync(FSAsyncControl_t control) const
{
    // The control is the address of the read itself, and it is checked against m_Async before
    // anything reads through it.
    AsyncRead* read = reinterpret_cast<AsyncRead*>(control);
    return m_Async.count(read) ? read : nullptr;
}

// Counts the handles that callers still have to release, including those whose read has finished
// or was aborted.
int FileSystem::AsyncHandleCount() const
{
    int count = 0;
    for (AsyncRead* read : m_Async)
        count += read->hasHandle && !read->released ? 1 : 0;
    return count;
}

// Queues the whole batch first and only then, in synchronous mode, runs it. So all of controls is
// filled in before the first callback. The result says only that the batch was accepted; each read
// reports its own outcome.
FSAsyncStatus_t FileSystem::AsyncReadMultiple(const FileAsyncRequest_t* requests, int count, FSAsyncControl_t* controls)
{
    if (!requests || count <= 0)
        return FSASYNC_ERR_FILEOPEN;
    std::vector<AsyncRead*> made;
    for (int i = 0; i < count; ++i)
    {
        auto* read = new AsyncRead;
        read->request = requests[i];
        // The names are copied because the read may run long after the caller's strings are gone.
        read->fileName = Show(requests[i].fileName);
        read->pathId = Show(requests[i].pathId);
        read->request.fileName = read->fileName.c_str();
        // A null path id has to stay null, since that asks for a search through all ids; the text
        // "null" is only for the log.
        read->request.pathId = requests[i].pathId ? read->pathId.c_str() : nullptr;
        read->id = m_nNextAsync++;
        // Without a controls array nobody can release the read, so RunAsyncRead deletes it when it
        // is done.
        read->hasHandle = controls != nullptr;
        LogCallf("filesystem.AsyncReadMultiple(%s,%s,a%d)", read->fileName.c_str(), read->pathId.c_str(), read->id);
        m_Async.insert(read);
        m_AsyncQueue.push_back(read);
        if (controls)
            controls[i] = reinterpret_cast<FSAsyncControl_t>(read);
        made.push_back(read);
    }
    if (m_AsyncMode == AsyncMode::Synchronous)
    {
        // Reads that a callback has deleted may still be in this list. The search compares
        // addresses only and does not look inside them.
        for (AsyncRead* read : made)
        {
            // A callback may have ended a later request already.
            if (std::find(m_AsyncQueue.begin(), m_AsyncQueue.end(), read) == m_AsyncQueue.end())
                continue;
            // Taken off the queue before it runs, so that a callback which completes the queue
            // cannot start the same read again.
            DropQueued(read);
            RunAsyncRead(read);
        }
    }
    return FSASYNC_OK;
}

void FileSystem::DropQueued(AsyncRead* read)
{
    m_AsyncQueue.erase(std::remove(m_AsyncQueue.begin(), m_AsyncQueue.end(), read), m_AsyncQueue.end());
}

// Takes the front entry anew on each round, because a callback may add or drop requests. Those it
// adds run in this same call and are counted.
int FileSystem::CompleteAsyncReads()
{
    int ran = 0;
    while (!m_AsyncQueue.empty())
    {
        AsyncRead* read = m_AsyncQueue.front();
        m_AsyncQueue.erase(m_AsyncQueue.begin());
        RunAsyncRead(read);
        ++ran;
    }
    return ran;
}

// Expects a read that is already off the queue. It opens the file, reads the wanted range, reports
// through the callback and then frees what nobody holds any more. Failures are reported in the
// same way, with a status and zero bytes.
void FileSystem::RunAsyncRead(AsyncRead* read)
{
    // Works on a copy, so the callback can be given the address of the data while the stored
    // request stays as it was made.
    FileAsyncRequest_t request = read->request;
    FSAsyncStatus_t status = FSASYNC_OK;
    int64_t got = 0;
    void* ownBlock = nullptr;

    std::string full = ResolveForRead(request.fileName, request.pathId);
    struct stat st;
    FILE* f = nullptr;
    if (!StatPath(full, st) || !S_ISREG(st.st_mode) || !(f = fopen(full.c_str(), "rb")))
        status = FSASYNC_ERR_FILEOPEN;
    else
    {
        int64_t size = int64_t(st.st_size);
        int64_t offset = std::max<int64_t>(request.offset, 0);
        // No byte count means the rest of the file. For a file of 100 bytes and offset 30, both
        // bytes 0 and bytes 80 give 70; offset 120 gives -20, which is raised to 0.
        int64_t want = request.bytes > 0 ? request.bytes : size - offset;
        want = std::max<int64_t>(0, std::min(want, size - offset));
        // A caller's buffer without a byte count is refused, since nothing says how much it can
        // hold.
        if (want > INT_MAX || (request.data && request.bytes <= 0))
            status = FSASYNC_ERR_READING;
        else
        {
            void* target = request.data;
            // At least one byte is asked for, because malloc(0) may return null and an empty read
            // would then look like a lack of memory.
            if (!target)
                target = ownBlock = malloc(size_t(want > 0 ? want : 1));
            if (!target)
                status = FSASYNC_ERR_NOMEMORY;
            else if (fseeko(f, off_t(offset), SEEK_SET) != 0)
                status = FSASYNC_ERR_READING;
            else
            {
                got = int64_t(fread(target, 1, size_t(want), f));
                if (got != want)
                    status = FSASYNC_ERR_READING;
                request.data = target;
            }
        }
        fclose(f);
    }
    if (status != FSASYNC_OK)
        got = 0;
    // Set before the callback, so that AsyncEndRequest called from inside it returns this status
    // and does not start the read again.
    read->finished = true;
    read->status = status;
    LogCallf("filesystem.AsyncCallback(a%d,%d,%d)", read->id, int(got), int(status));
    if (request.callback)
    {
        // While this is set, AsyncReleaseHandle only marks the read, because the code below still
        // uses it.
        read->running = true;
        request.callback(request, int(got), status);
        read->running = false;
    }
    // A block allocated here lasts only until the callback returns; a callback that wants the
    // bytes later has to copy them.
    free(ownBlock);
    // A request without a handle, or one released from its own callback, ends here.
    if (!read->hasHandle || read->released)
    {
        m_Async.erase(read);
        delete read;
    }
}

// Ends a waiting read ahead of its turn. With abort the file is not opened and no callback runs;
// otherwise the read is done now. For a read that has already finished, the stored status is
// returned. Ending does not give up the handle; that takes AsyncReleaseHandle.
FSAsyncStatus_t FileSystem::AsyncEndRequest(FSAsyncControl_t control, bool abort)
{
    AsyncRead* read = LiveAsync(control);
    LogCallf("filesystem.AsyncEndRequest(a%d,%d)", read ? read->id : 0, abort ? 1 : 0);
    if (!read || read->released)
        return FSASYNC_ERR_FILEOPEN;
    if (!read->finished)
    {
        DropQueued(read);
        if (abort)
        {
            read->finished = true;
            read->status = FSASYNC_STATUS_ABORTED;
        }
        else
        {
            RunAsyncRead(read);
        }
    }
    return read->status;
}

// Releasing a read that is still queued cancels it without a callback. A handle that is unknown or
// already released is only logged.
void FileSystem::AsyncReleaseHandle(FSAsyncControl_t control)
{
    AsyncRead* read = LiveAsync(control);
    LogCallf("filesystem.AsyncReleaseHandle(a%d)", read ? read->id : 0);
    if (!read || read->released)
        return;
    if (read->running)
    {
        read->released = true;  // freed when its callback returns
        return;
    }
    DropQueued(read);
    m_Async.erase(read);
    delete read;
}

// ---- finding ------------------------------------------------------------------

const char* FileSystem::FindFirstEx(const char* wildcard, const char* pathId, FileFindHandle_t* handle)
{
    // The whole listing is gathered here and FindNext only steps through it, so files added or
    // removed later do not change a search under way.
    LogCallf("filesystem.FindFirstEx(%s,%s)", Show(wildcard), Show(pathId));
    if (handle)
        *handle = FILESYSTEM_INVALID_FIND_HANDLE;
    if (!wildcard || !handle)
        return nullptr;
    std::string pattern = wildcard;
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    // The text after the last slash is the mask and the rest is the folder: "maps\*.bsp" gives
    // "maps" and "*.bsp". Wildcards therefore work only in the last part.
    std::string folder, mask = pattern;
    size_t slash = pattern.rfind('/');
    if (slash != std::string::npos)
    {
        folder = pattern.substr(0, slash);
        mask = pattern.substr(slash + 1);
    }
    // A pattern without a folder searches the roots themselves. One that climbs out of them is
    // refused by Clean and finds nothing.
    std::string relFolder = folder.empty() ? std::string(".") : Clean(folder.c_str());
    if (relFolder.empty())
        return nullptr;
    Find find;
    std::set<std::string> seen;
    for (const std::string& root : Folders(pathId))
    {
        std::string dirPath = relFolder == "." ? root : root + "/" + relFolder;
        if (!Inside(root, dirPath))
            continue;
        DIR* dir = opendir(dirPath.c_str());
        if (!dir)
            continue;
        std::vector<std::pair<std::string, bool>> here;
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // With no flags set, "*" also matches names that begin with a dot, and case counts.
            if (fnmatch(mask.c_str(), name.c_str(), 0) != 0)
                continue;
            // A name found in an earlier folder hides the same name in later ones, as it does when
            // reading.
            if (!seen.insert(name).second)
                continue;
            struct stat st;
            bool isFolder = StatPath(dirPath + "/" + name, st) && S_ISDIR(st.st_mode);
            here.emplace_back(name, isFolder);
        }
        closedir(dir);
        // readdir gives no fixed order, so names are sorted within each folder. The folders
        // themselves stay in search order, so the joined list is not sorted as a whole.
        std::sort(here.begin(), here.end());
        find.entries.insert(find.entries.end(), here.begin(), here.end());
    }
    // When nothing matches, no handle is made and there is nothing to close.
    if (find.entries.empty())
        return nullptr;
    int id = m_nNextFind++;
    *handle = id;
    // The search has to be stored before FindNext runs, since that looks it up by id. The first
    // entry is returned, and logged, by that call.
    m_Finds[id] = std::move(find);
    return FindNext(id);
}

// The name points into the stored search and lasts until FindClose. Null means the end of the list
// or an unknown handle.
const char* FileSystem::FindNext(FileFindHandle_t handle)
{
    LogCallf("filesystem.FindNext(%d)", handle);
    auto it = m_Finds.find(handle);
    if (it == m_Finds.end() || it->second.next >= it->second.entries.size())
        return nullptr;
    Find& find = it->second;
    const auto& entry = find.entries[find.next++];
    find.lastIsFolder = entry.second;
    return entry.first.c_str();
}

// Describes the name that was returned last, not the one that comes next. It keeps that answer
// after FindNext has reached the end.
bool FileSystem::FindIsDirectory(FileFindHandle_t handle)
{
    LogCallf("filesystem.FindIsDirectory(%d)", handle);
    auto it = m_Finds.find(handle);
    return it != m_Finds.end() && it->second.lastIsFolder;
}

void FileSystem::FindClose(FileFindHandle_t handle)
{
    LogCallf("filesystem.FindClose(%d)", handle);
    m_Finds.erase(handle);
}

// Gives the existing file if there is one, otherwise the place where it would be written. On
// failure dest is left as an empty string.
const char* FileSystem::RelativePathToFullPath(const char* fileName, const char* pathId, char* dest, int maxLength)
{
    LogCallf("filesystem.RelativePathToFullPath(%s,%s)", Show(fileName), Show(pathId));
    if (!dest || maxLength <= 0)
        return nullptr;
    dest[0] = 0;
    std::string full = ResolveForRead(fileName, pathId);
    if (full.empty())
        full = ResolveForWrite(fileName, pathId);
    // A path that does not fit is refused, not cut. One of 10 characters needs a maxLength of 11,
    // for the terminator.
    if (full.empty() || full.size() >= size_t(maxLength))
        return nullptr;
    memcpy(dest, full.c_str(), full.size() + 1);
    return dest;
}

// Compares text only: case counts, links are not resolved and nothing has to exist. It writes no
// log line, so the resolve functions can use it without adding entries of their own.
bool FileSystem::FullPathToRelativePath(const char* fullPath, const char* pathId, char* dest, int maxLength)
{
    if (!dest || maxLength <= 0)
        return false;
    dest[0] = 0;
    if (!fullPath || fullPath[0] != '/')
        return false;
    std::string full = fullPath;
    std::replace(full.begin(), full.end(), '\\', '/');
    for (const std::string& folder : Folders(pathId))
    {
        // At least one character must follow the slash, so the search folder itself has no
        // relative path. For the folder "/g/lua", "/g/lua/a/../b.lua" gives "b.lua".
        if (full.size() > folder.size() + 1 && full.compare(0, folder.size(), folder) == 0 && full[folder.size()] == '/')
        {
            std::string rel = Clean(full.c_str() + folder.size() + 1);
            // The first folder that matches settles the answer: if the rest climbs out of it or
            // does not fit, later folders are not tried.
            if (rel.empty() || rel.size() >= size_t(maxLength))
                return false;
            memcpy(dest, rel.c_str(), rel.size() + 1);
            return true;
        }
    }
    return false;
}

unsigned int FileSystem::GetContentChangeCount()
{
    LogCall("filesystem.GetContentChangeCount()");
    return m_nContentChangeCount;
}

void FileSystem::RefreshMounts()
{
    LogCall("filesystem.RefreshMounts()");
}
} // namespace StandIn
