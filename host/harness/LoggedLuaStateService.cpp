/*
 * Wraps another Lua state service: calls that create or close a state, open or close a script
 * path, or look up script files are written to the shared call log, then passed on with the same
 * arguments. The entry is made before the forward, so anything logged while the inner service
 * works comes after it. GetLuaState and GetRuntimeLookup are forwarded without an entry.
 */
#include "harness/LoggedLuaStateService.h"

#include "standin/Tier0Control.h"

namespace Harness
{
namespace
{
// Passing a null pointer to %s is undefined behaviour, so a null argument is logged as the word
// null.
const char* Show(const char* text)
{
    return text ? text : "null";
}
} // namespace

ILuaRuntime* LoggedLuaStateService::CreateLuaState(int realm, bool unused)
{
    StandIn::LogCallf("luaservice.CreateLuaState(%d,%d)", realm, unused ? 1 : 0);
    return m_pService->CreateLuaState(realm, unused);
}

void LoggedLuaStateService::CloseLuaState(ILuaRuntime* runtime)
{
    // The entry tells only a state from null; a pointer value could differ from run to run.
    StandIn::LogCallf("luaservice.CloseLuaState(%s)", runtime ? "state" : "null");
    m_pService->CloseLuaState(runtime);
}

ILuaRuntime* LoggedLuaStateService::GetLuaState(int realm)
{
    return m_pService->GetLuaState(realm);
}

void LoggedLuaStateService::OpenScriptPath(const char* pathId)
{
    StandIn::LogCallf("luaservice.OpenScriptPath(%s)", Show(pathId));
    m_pService->OpenScriptPath(pathId);
}

void LoggedLuaStateService::CloseScriptPath(const char* pathId)
{
    StandIn::LogCallf("luaservice.CloseScriptPath(%s)", Show(pathId));
    m_pService->CloseScriptPath(pathId);
}

void LoggedLuaStateService::FindScriptFiles(const char* pattern, const char* pathId,
                                            std::vector<LuaScriptFileEntry>& out)
{
    StandIn::LogCallf("luaservice.FindScriptFiles(%s,%s)", Show(pattern), Show(pathId));
    m_pService->FindScriptFiles(pattern, pathId, out);
}

bool LoggedLuaStateService::ScriptFileExists(const char* path, const char* pathId, bool isFolder)
{
    StandIn::LogCallf("luaservice.ScriptFileExists(%s,%s,%d)", Show(path), Show(pathId), isFolder ? 1 : 0);
    return m_pService->ScriptFileExists(path, pathId, isFolder);
}

LuaRuntimeLookupFn LoggedLuaStateService::GetRuntimeLookup()
{
    return m_pService->GetRuntimeLookup();
}
} // namespace Harness
