/*
 * Answers script reads, existence checks and searches from the engine's file system, turning down
 * null or unsafe paths before a read or check reaches it.
 */
#include "harness/ScriptFiles.h"

#include "filesystem.h"
#include "luahost/LuaScriptFiles.h"

namespace Harness
{
bool EngineScriptFiles::ReadFile(const char* path, const char* pathId, std::string& contents)
{
    // The hook runs ahead of the path check, so it must cope with null and refused paths; Host
    // uses it to install calllog before the file is read.
    if (beforeRead)
        beforeRead(path, pathId);
    if (!path || !IsSafeScriptPath(path))
        return false;
    return m_pFileSystem->ReadFile(path, pathId, contents);
}

bool EngineScriptFiles::Exists(const char* path, const char* pathId, bool isFolder)
{
    if (!path || !IsSafeScriptPath(path))
        return false;
    return isFolder ? m_pFileSystem->IsDirectory(path, pathId) : m_pFileSystem->FileExists(path, pathId);
}

void EngineScriptFiles::Find(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out)
{
    if (!pattern)
        return;
    FileFindHandle_t handle = FILESYSTEM_INVALID_FIND_HANDLE;
    for (const char* name = m_pFileSystem->FindFirstEx(pattern, pathId, &handle); name;
         name = m_pFileSystem->FindNext(handle))
    {
        LuaScriptFileEntry entry;
        entry.name = name;
        entry.isFolder = m_pFileSystem->FindIsDirectory(handle);
        // Matches are appended; entries already in out stay.
        out.push_back(std::move(entry));
    }
    if (handle != FILESYSTEM_INVALID_FIND_HANDLE)
        m_pFileSystem->FindClose(handle);
}
} // namespace Harness
