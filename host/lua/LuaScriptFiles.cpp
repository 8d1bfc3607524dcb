/*
 * Gives the Lua service its script files from two sources. FolderScriptFiles turns a path id and a
 * relative path into a real path through Resolve and uses POSIX calls on it, so MapPathId has to
 * run first for each id. EngineScriptFiles passes the same requests to the engine's IFileSystem.
 * Reads and existence checks in both go through IsSafeScriptPath, and a refused path looks to the
 * caller like a missing file.
 */
#include "luahost/LuaScriptFiles.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "filesystem.h"

// Accepts a relative path with no ".." piece, split at either kind of slash. "a/../b" is refused
// at its second piece, while "a/..b" passes because a piece must be exactly two dots.
bool IsSafeScriptPath(const std::string& path)
{
    // A zero byte would end the path early once it is passed on as a C string, so the text checked
    // and the text opened would differ.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    if (path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes path.size(): for "a/" the last piece starts at 2, is empty, and moves
    // start to 3, which ends the loop.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// Mapping an id a second time replaces its folder.
void FolderScriptFiles::MapPathId(const std::string& pathId, const std::string& folder)
{
    m_folders[pathId] = folder;
}

// Returns the real path, or an empty string for an unknown id, a null path or a refused one. With
// "LUA" mapped to "/game/lua", "menu\a.lua" becomes "/game/lua/menu/a.lua".
std::string FolderScriptFiles::Resolve(const char* path, const char* pathId) const
{
    auto found = m_folders.find(pathId ? pathId : "");
    if (found == m_folders.end() || !path)
        return std::string();
    std::string relative = path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    // Has to come before the path check, which refuses empty text. Find depends on it for a
    // pattern without a folder part.
    if (relative.empty())
        return found->second;
    if (!IsSafeScriptPath(relative))
        return std::string();
    return found->second + "/" + relative;
}

bool FolderScriptFiles::ReadFile(const char* path, const char* pathId, std::string& contents)
{
    std::string real = Resolve(path, pathId);
    struct stat info;
    // Folders and devices are turned away here; contents is left untouched on this and the next
    // failure.
    if (real.empty() || stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream in(real, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return true;
}

bool FolderScriptFiles::Exists(const char* path, const char* pathId, bool isFolder)
{
    std::string real = Resolve(path, pathId);
    struct stat info;
    if (real.empty() || stat(real.c_str(), &info) != 0)
        return false;
    return isFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

void FolderScriptFiles::Find(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out)
{
    std::string wanted = pattern ? pattern : "";
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    size_t slash = wanted.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : wanted.substr(0, slash);
    std::string namePattern = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
    std::string real = Resolve(folder.c_str(), pathId);
    if (real.empty())
        return;
    DIR* dir = opendir(real.c_str());
    if (!dir)
        return;
    std::vector<LuaScriptFileEntry> found;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        // With flags 0, "*" also matches names that begin with a dot, so the two directory links
        // are skipped by name.
        if (name == "." || name == ".." || fnmatch(namePattern.c_str(), name.c_str(), 0) != 0)
            continue;
        struct stat info;
        // An entry that was removed since readdir, or a link to nothing, is left out.
        if (stat((real + "/" + name).c_str(), &info) != 0)
            continue;
        found.push_back({name, S_ISDIR(info.st_mode)});
    }
    closedir(dir);
    // readdir gives no fixed order; sorting by name makes the result repeatable.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    out.insert(out.end(), found.begin(), found.end());
}

bool EngineScriptFiles::ReadFile(const char* path, const char* pathId, std::string& contents)
{
    if (!m_fileSystem || !path || !IsSafeScriptPath(path))
        return false;
    if (!m_fileSystem->FileExists(path, pathId) || m_fileSystem->IsDirectory(path, pathId))
        return false;
    return m_fileSystem->ReadFile(path, pathId, contents);
}

bool EngineScriptFiles::Exists(const char* path, const char* pathId, bool isFolder)
{
    if (!m_fileSystem || !path)
        return false;
    std::string relative = path;
    // Trailing slashes go first; if nothing remains, the question is about the root of the path id
    // and the check below is skipped.
    while (!relative.empty() && (relative.back() == '/' || relative.back() == '\\'))
        relative.pop_back();
    if (!relative.empty() && !IsSafeScriptPath(relative))
        return false;
    if (isFolder)
        return m_fileSystem->IsDirectory(relative.c_str(), pathId);
    return m_fileSystem->FileExists(relative.c_str(), pathId) && !m_fileSystem->IsDirectory(relative.c_str(), pathId);
}

// Entries keep the order in which the file system gives them, unlike the sorted folder version.
void EngineScriptFiles::Find(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out)
{
    if (!m_fileSystem || !pattern)
        return;
    // Starts as invalid so that the handle is closed below exactly when FindFirstEx has set one,
    // even if it returned no name.
    FileFindHandle_t handle = FILESYSTEM_INVALID_FIND_HANDLE;
    for (const char* name = m_fileSystem->FindFirstEx(pattern, pathId, &handle); name;
         name = m_fileSystem->FindNext(handle))
    {
        if (*name == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        out.push_back({name, m_fileSystem->FindIsDirectory(handle)});
    }
    if (handle != FILESYSTEM_INVALID_FIND_HANDLE)
        m_fileSystem->FindClose(handle);
}
