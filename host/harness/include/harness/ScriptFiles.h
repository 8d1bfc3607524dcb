// The Lua service's view of script files, read through the engine file
// system (the path ids "LuaMenu", "LUA", "lsv", "lcl" are the engine's).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "luahost/LuaScriptFiles.h"

class IFileSystem;

namespace Harness
{
class EngineScriptFiles final : public ILuaScriptFiles
{
public:
    explicit EngineScriptFiles(IFileSystem* fileSystem) : m_pFileSystem(fileSystem) {}

    bool ReadFile(const char* path, const char* pathId, std::string& contents) override;
    bool Exists(const char* path, const char* pathId, bool isFolder) override;
    void Find(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out) override;

    // Called before every script read (with the path and path id).
    std::function<void(const char* path, const char* pathId)> beforeRead;

private:
    IFileSystem* m_pFileSystem;
};
} // namespace Harness
