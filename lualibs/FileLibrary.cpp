// The script library file: the engine file system behind the file path rule.
// Every path (and the Find pattern) is normalised first, and a path the rule
// refuses never reaches the file system.
#include <algorithm>
#include <string>
#include <vector>

#include "Vantor/String/String.h"
#include "foyer/Globals.h"
#include "lua/ILuaStateService.h"
#include "lua/LuaUser.h"
#include "lualibs/File.h"
#include "lualibs/FilePathRule.h"
#include "tier2/tier2.h"

// Gives scripts existence tests, listing, renaming, deletion, folder creation, times, sizes and
// opening of engine files. Each function copies its arguments into strings, brings the slashes to
// one form and asks IsFilePathAllowed before it touches the file system. A refusal reaches the
// script as false, 0 or no value at all, depending on the function. Exists, IsDir and Find turn to
// the Lua state service for script files, and "LUA" has become "lsv" by then. Find leaves its
// order in g_FileFindSortMode, which CompareFileFindEntries reads, so that must be set before
// sorting.
LUA_LIBRARY(file);

namespace
{
// A string argument with every byte the script gave (RAISES the argument error).
std::string StringArg(ILuaRuntime* lua, int position)
{
    // The length keeps embedded zero bytes in the string, so IsFilePathAllowed sees and refuses
    // them. Without it the text would end at the first zero and the rest would go unnoticed.
    size_t length = 0;
    const char* text = lua->CheckString(position, &length);
    return std::string(text, length);
}

// "a\b//c.txt" comes back as "a/b/c.txt".
std::string PathArg(ILuaRuntime* lua, int position)
{
    std::string path = StringArg(lua, position);
    NormaliseFilePath(path);
    return path;
}

// The comparison is exact, so pass the id through FixLuaPathId first; otherwise "LUA" would not
// match.
bool IsScriptCacheId(const std::string& pathId)
{
    return pathId == "lcl" || pathId == "lsv";
}

// These two orders need a time lookup per entry; the name orders do without it.
bool IsDateOrder(const std::string& mode)
{
    return mode == "datedesc" || mode == "dateasc";
}

// Pushes a new array table of the names, in order.
void PushNames(ILuaRuntime* lua, const std::vector<FileFindEntry>& entries)
{
    // The clamp keeps the cast to int from turning negative for a huge count.
    lua->CreateTable(int(std::min<size_t>(entries.size(), 0x7fffffff)), 0);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Script arrays start at 1, so entry 0 goes to key 1.
        lua->PushNumber(double(i + 1));
        lua->PushString(entries[i].name.c_str(), entries[i].name.size());
        lua->SetTable(-3);
    }
}
} // namespace

static int FileExists(ILuaRuntime* lua)
{
    std::string path = StringArg(lua, 1);
    std::string pathId = FixLuaPathId(StringArg(lua, 2));
    NormaliseFilePath(path);
    bool exists = false;
    if (IsFilePathAllowed(path, pathId, false, false))
    {
        // The else branch also asks IsDirectory, so a folder counts as existing.
        if (IsScriptCacheId(pathId))
            exists = GetLuaStateService()->ScriptFileExists(path.c_str(), pathId.c_str(), false);
        else
            exists = g_pFullFileSystem->FileExists(path.c_str(), pathId.c_str()) ||
                     g_pFullFileSystem->IsDirectory(path.c_str(), pathId.c_str());
    }
    lua->PushBoolean(exists);
    return 1;
}
LUA_FUNCTION(file, Exists, FileExists);

static int FileIsDir(ILuaRuntime* lua)
{
    std::string path = StringArg(lua, 1);
    std::string pathId = FixLuaPathId(StringArg(lua, 2));
    NormaliseFilePath(path);
    bool isDir = false;
    if (IsFilePathAllowed(path, pathId, false, true))
    {
        if (IsScriptCacheId(pathId))
        {
            // The slash is added only after the rule check, because an empty path becomes "/" here
            // and the rule refuses a leading slash.
            if (path.empty() || path.back() != '/')
                path += '/';
            isDir = GetLuaStateService()->ScriptFileExists(path.c_str(), pathId.c_str(), true);
        }
        else
        {
            isDir = g_pFullFileSystem->IsDirectory(path.c_str(), pathId.c_str());
        }
    }
    lua->PushBoolean(isDir);
    return 1;
}
LUA_FUNCTION(file, IsDir, FileIsDir);

static int FileRename(ILuaRuntime* lua)
{
    std::string from = PathArg(lua, 1);
    std::string to = PathArg(lua, 2);
    // FileOpen lowercases its DATA names too, so both functions mean the same file where case
    // matters.
    Vantor::String::ToLower(from);
    Vantor::String::ToLower(to);
    // Whether the source is a folder decides both checks; the folder test
    // itself only runs for a source that passes the looser folder check, so
    // a refused name never reaches the file system.
    bool allowed = IsFilePathAllowed(from, "DATA", true, true);
    bool isDir = allowed && g_pFullFileSystem->IsDirectory(from.c_str(), "DATA");
    // For a file both names need a writable extension: "a.txt" to "a.exe" is refused. For a folder
    // the extension is not checked, so "old" to "new" passes.
    allowed = allowed && IsFilePathAllowed(from, "DATA", true, isDir) && IsFilePathAllowed(to, "DATA", true, isDir);
    lua->PushBoolean(allowed && g_pFullFileSystem->RenameFile(from.c_str(), to.c_str(), "DATA"));
    return 1;
}
LUA_FUNCTION(file, Rename, FileRename);

static int FileFind(ILuaRuntime* lua)
{
    std::string pattern = StringArg(lua, 1);
    std::string pathId = FixLuaPathId(StringArg(lua, 2));
    // The comparator has no parameter for the order, so it travels through this global, which
    // every call sets again.
    g_FileFindSortMode = lua->OptString(3, "nameasc");
    NormaliseFilePath(pattern);
    // The search yields bare names, so the folder part of the pattern is kept to build the path
    // for each time lookup.
    std::string prefix = pattern;
    Vantor::String::PathFromFilename(prefix);
    // "*" is among the allowed bytes but "?" is not, so a pattern with "?" is refused. The script
    // then gets no values, not two empty tables.
    if (!IsFilePathAllowed(pattern, pathId, false, false))
        return 0;

    std::vector<FileFindEntry> files, folders;
    if (pathId == "lsv")
    {
        // Entries from the script cache carry no time and all get 0, which would leave a date
        // order with nothing but ties.
        if (IsDateOrder(g_FileFindSortMode))
            g_FileFindSortMode = "nameasc";
        std::vector<LuaScriptFileEntry> found;
        GetLuaStateService()->FindScriptFiles(pattern.c_str(), pathId.c_str(), found);
        for (const LuaScriptFileEntry& entry : found)
            (entry.isFolder ? folders : files).push_back(FileFindEntry{entry.name, 0});
    }
    else
    {
        const bool dated = IsDateOrder(g_FileFindSortMode);
        FileFindHandle_t handle = FILESYSTEM_INVALID_FIND_HANDLE;
        for (const char* name = g_pFullFileSystem->FindFirstEx(pattern.c_str(), pathId.c_str(), &handle); name;
             name = g_pFullFileSystem->FindNext(handle))
        {
            // Drops "." and ".." along with every other name that starts with a dot.
            if (name[0] == 0 || name[0] == '.')
                continue;
            FileFindEntry entry{name, 0};
            if (dated)
                entry.time = g_pFullFileSystem->GetFileTime((prefix + entry.name).c_str(), pathId.c_str());
            (g_pFullFileSystem->FindIsDirectory(handle) ? folders : files).push_back(std::move(entry));
        }
        g_pFullFileSystem->FindClose(handle);
    }
    // std::sort does not keep the order of equal entries, so files with the same time may come out
    // in any order.
    std::sort(files.begin(), files.end(), CompareFileFindEntries);
    std::sort(folders.begin(), folders.end(), CompareFileFindEntries);
    PushNames(lua, files);
    PushNames(lua, folders);
    return 2;
}
LUA_FUNCTION(file, Find, FileFind);

static int FileDelete(ILuaRuntime* lua)
{
    std::string path = PathArg(lua, 1);
    // For a write the rule accepts exactly "DATA", so any other id, even "data", ends in false.
    std::string pathId = lua->TypeAt(2) != LuaType_Nil ? StringArg(lua, 2) : std::string("DATA");
    bool removed = IsFilePathAllowed(path, pathId, true, false) &&
                   g_pFullFileSystem->RemoveFile(path.c_str(), pathId.c_str());
    lua->PushBoolean(removed);
    return 1;
}
LUA_FUNCTION(file, Delete, FileDelete);

static int FileCreateDir(ILuaRuntime* lua)
{
    std::string path = PathArg(lua, 1);
    // The folder flag lifts the extension check. Nothing is returned, so the script cannot tell a
    // refusal from success.
    if (IsFilePathAllowed(path, "DATA", true, true))
        g_pFullFileSystem->CreateDirHierarchy(path.c_str(), "DATA");
    return 0;
}
LUA_FUNCTION(file, CreateDir, FileCreateDir);

static int FileTime(ILuaRuntime* lua)
{
    std::string path = StringArg(lua, 1);
    std::string pathId = FixLuaPathId(StringArg(lua, 2));
    NormaliseFilePath(path);
    // A refused path gives the number 0 here, whereas FileSize returns no value.
    if (!IsFilePathAllowed(path, pathId, false, false))
    {
        lua->PushInteger(0);
        return 1;
    }
    lua->PushInteger(g_pFullFileSystem->GetFileTime(path.c_str(), pathId.c_str()));
    return 1;
}
LUA_FUNCTION(file, Time, FileTime);

static int FileSize(ILuaRuntime* lua)
{
    std::string path = StringArg(lua, 1);
    std::string pathId = FixLuaPathId(StringArg(lua, 2));
    NormaliseFilePath(path);
    if (!IsFilePathAllowed(path, pathId, false, false))
        return 0;
    lua->PushInteger(int64_t(g_pFullFileSystem->SizeByName(path.c_str(), pathId.c_str())));
    return 1;
}
LUA_FUNCTION(file, Size, FileSize);

static int FileOpen(ILuaRuntime* lua)
{
    std::string path = StringArg(lua, 1);
    std::string mode = StringArg(lua, 2);
    // A mode outside these four and "r" or "rb", such as "r+", is reported as an error before the
    // path is looked at.
    const bool writes = mode == "w" || mode == "wb" || mode == "a" || mode == "ab";
    if (!writes && mode != "r" && mode != "rb")
    {
        lua->ReportErrorFormatted("file.Open: Invalid read mode '%s'!", mode.c_str());
        return 0;
    }
    std::string pathId = FixLuaPathId(StringArg(lua, 3));
    NormaliseFilePath(path);
    // Reading "Save.TXT" under DATA therefore opens "save.txt", the name a write would have used.
    if (writes || Vantor::String::EqualsNoCase(pathId, "data"))
        Vantor::String::ToLower(path);
    if (!IsFilePathAllowed(path, pathId, writes, false))
        return 0;
    FileHandle_t handle = g_pFullFileSystem->Open(path.c_str(), mode.c_str(), pathId.c_str());
    if (!handle)
        return 0;
    // The handle belongs to the File value from here on, even if the push fails, so it must not be
    // closed here.
    PushFile(lua, handle);
    return 1;
}
LUA_FUNCTION(file, Open, FileOpen);
