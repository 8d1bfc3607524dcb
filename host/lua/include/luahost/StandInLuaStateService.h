// The host's Lua service: creates, finds and closes the Lua states of the
// client and menu realms and answers the script-cache queries.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lua/ILuaStateService.h"

class ICvar;
class ILuaScriptFiles;
class StandInLuaRuntime;

class StandInLuaStateService final : public ILuaStateService
{
public:
    // files: where scripts are read (must outlive the service). cvar: the
    // engine's console registry for the console objects scripts create (may
    // be null: then scripts cannot create any).
    StandInLuaStateService(ILuaScriptFiles* files, ICvar* cvar);
    ~StandInLuaStateService();

    ILuaRuntime* CreateLuaState(int realm, bool unused) override;
    void CloseLuaState(ILuaRuntime* runtime) override;
    ILuaRuntime* GetLuaState(int realm) override;
    void OpenScriptPath(const char* pathId) override;
    void CloseScriptPath(const char* pathId) override;
    void FindScriptFiles(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out) override;
    bool ScriptFileExists(const char* path, const char* pathId, bool isFolder) override;
    LuaRuntimeLookupFn GetRuntimeLookup() override;

    // ---- host side ------------------------------------------------------
    // New states run a full collection after every push and call. Also
    // switched on by the environment variable FOYER_LUA_GC_STRESS=1.
    void SetGcStress(bool on) { m_gcStress = on; }
    // How many times a script path id is open (OpenScriptPath minus CloseScriptPath).
    int ScriptPathOpenCount(const std::string& pathId) const;
    // Every runtime this service made, open or closed, in creation order.
    const std::vector<StandInLuaRuntime*>& Runtimes() const { return m_runtimes; }
    // Closes every state still open.
    void CloseAll();

private:
    ILuaScriptFiles* m_files;
    ICvar* m_cvar;
    bool m_gcStress = false;
    std::vector<StandInLuaRuntime*> m_runtimes;  // closed ones are kept allocated
    std::map<std::string, int> m_openPaths;
};
