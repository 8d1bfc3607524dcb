/*
 * Creates Lua runtimes on request, keeps them in one list and finds them again by realm. Closing a
 * runtime leaves it in that list, so lookup has to skip closed entries. Script paths are tracked
 * separately as counts of opens, and file queries go to the supplied ILuaScriptFiles, finding
 * nothing without one.
 */
#include "luahost/StandInLuaStateService.h"

#include <cstdlib>
#include <cstring>

#include "luahost/LuaScriptFiles.h"
#include "luahost/StandInLuaRuntime.h"

namespace
{
bool GcStressFromEnvironment()
{
    const char* value = getenv("FOYER_LUA_GC_STRESS");
    // Unset, empty and exactly "0" mean off; any other text, even "false", turns it on.
    return value && *value && strcmp(value, "0") != 0;
}
} // namespace

StandInLuaStateService::StandInLuaStateService(ILuaScriptFiles* files, ICvar* cvar)
    : m_files(files), m_cvar(cvar), m_gcStress(GcStressFromEnvironment())
{
}

StandInLuaStateService::~StandInLuaStateService()
{
    CloseAll();
}

ILuaRuntime* StandInLuaStateService::CreateLuaState(int realm, bool)
{
    auto* runtime = new StandInLuaRuntime(this, realm, m_files, m_cvar);
    runtime->SetGcStress(m_gcStress);
    m_runtimes.push_back(runtime);
    return runtime;
}

void StandInLuaStateService::CloseLuaState(ILuaRuntime* runtime)
{
    // A pointer not in the list, null included, matches nothing and is ignored.
    for (StandInLuaRuntime* own : m_runtimes)
        if (own == runtime)
            own->Close();
}

ILuaRuntime* StandInLuaStateService::GetLuaState(int realm)
{
    // Newest first: if two open runtimes share a realm, the later one wins.
    for (auto it = m_runtimes.rbegin(); it != m_runtimes.rend(); ++it)
        if (!(*it)->IsClosed() && (*it)->Realm() == realm)
            return *it;
    return nullptr;
}

void StandInLuaStateService::OpenScriptPath(const char* pathId)
{
    ++m_openPaths[pathId ? pathId : ""];
}

void StandInLuaStateService::CloseScriptPath(const char* pathId)
{
    auto found = m_openPaths.find(pathId ? pathId : "");
    // Two opens need two closes: 2 drops to 1 and stays, then 1 drops to 0 and the entry goes. A
    // close without an open changes nothing.
    if (found != m_openPaths.end() && --found->second <= 0)
        m_openPaths.erase(found);
}

int StandInLuaStateService::ScriptPathOpenCount(const std::string& pathId) const
{
    auto found = m_openPaths.find(pathId);
    return found == m_openPaths.end() ? 0 : found->second;
}

void StandInLuaStateService::FindScriptFiles(const char* pattern, const char* pathId,
                                             std::vector<LuaScriptFileEntry>& out)
{
    // Without a file source or pattern, out is left as it was.
    if (m_files && pattern)
        m_files->Find(pattern, pathId ? pathId : "", out);
}

bool StandInLuaStateService::ScriptFileExists(const char* path, const char* pathId, bool isFolder)
{
    return m_files && path && m_files->Exists(path, pathId ? pathId : "", isFolder);
}

LuaRuntimeLookupFn StandInLuaStateService::GetRuntimeLookup()
{
    return &StandInLuaRuntime::OfState;
}

void StandInLuaStateService::CloseAll()
{
    for (StandInLuaRuntime* runtime : m_runtimes)
        runtime->Close();
}
