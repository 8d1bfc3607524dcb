// The host's Lua service: creates, finds and closes Lua states, and answers
// file queries on the script cache.
#pragma once

#include <string>
#include <vector>

#include "lua/ILuaRuntime.h"

struct LuaScriptFileEntry
{
    std::string name;
    bool isFolder = false;
};

class ILuaStateService
{
public:
    // A new runtime of that realm; it has no Lua state until InitState.
    virtual ILuaRuntime* CreateLuaState(int realm, bool unused) = 0;
    // Closes the state (finalisers run) and forgets it. The runtime object
    // itself stays allocated, so no later runtime ever has its address.
    virtual void CloseLuaState(ILuaRuntime* runtime) = 0;
    // The open state of a realm (0 client, 2 menu), or null.
    virtual ILuaRuntime* GetLuaState(int realm) = 0;
    virtual void OpenScriptPath(const char* pathId) = 0;
    virtual void CloseScriptPath(const char* pathId) = 0;
    // Script-cache queries for the path ids "lcl" and "lsv".
    virtual void FindScriptFiles(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out) = 0;
    virtual bool ScriptFileExists(const char* path, const char* pathId, bool isFolder) = 0;
    // The function every native function uses to find its runtime.
    virtual LuaRuntimeLookupFn GetRuntimeLookup() = 0;

protected:
    ~ILuaStateService() = default;
};
