// Where the Lua service reads script files and answers script-cache queries.
// The host passes the engine file system (through an adapter) or, in tests,
// a set of folders.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lua/ILuaStateService.h"

class ILuaScriptFiles
{
public:
    virtual ~ILuaScriptFiles() = default;
    // Reads the whole file (path relative to the folders of pathId).
    virtual bool ReadFile(const char* path, const char* pathId, std::string& contents) = 0;
    // Whether a file (or, with isFolder, a folder) exists under pathId.
    virtual bool Exists(const char* path, const char* pathId, bool isFolder) = 0;
    // Names matching a wildcard pattern ("folder/*.lua") under pathId.
    virtual void Find(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out) = 0;
};

// Script files over real folders: each path id maps to one folder. Paths that
// are absolute or leave their folder ("..") are refused.
class FolderScriptFiles : public ILuaScriptFiles
{
public:
    void MapPathId(const std::string& pathId, const std::string& folder);

    bool ReadFile(const char* path, const char* pathId, std::string& contents) override;
    bool Exists(const char* path, const char* pathId, bool isFolder) override;
    void Find(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out) override;

private:
    // The real path of a path-id relative path, or "" when refused.
    std::string Resolve(const char* path, const char* pathId) const;

    std::map<std::string, std::string> m_folders;
};

class IFileSystem;

// Script files through the engine file system, under the path ids it knows.
class EngineScriptFiles : public ILuaScriptFiles
{
public:
    explicit EngineScriptFiles(IFileSystem* fileSystem) : m_fileSystem(fileSystem) {}

    bool ReadFile(const char* path, const char* pathId, std::string& contents) override;
    bool Exists(const char* path, const char* pathId, bool isFolder) override;
    void Find(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out) override;

private:
    IFileSystem* m_fileSystem;
};

// Whether a script path stays inside its folder: not absolute, no ".." part,
// no drive letter and no NUL.
bool IsSafeScriptPath(const std::string& path);
