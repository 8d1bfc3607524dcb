// The Lua service as the module sees it: every request is written to the
// stand-ins' call log ("luaservice.<Method>(<arguments>)") and passed on.
#pragma once

#include "lua/ILuaStateService.h"

namespace Harness
{
class LoggedLuaStateService final : public ILuaStateService
{
public:
    explicit LoggedLuaStateService(ILuaStateService* service) : m_pService(service) {}

    ILuaRuntime* CreateLuaState(int realm, bool unused) override;
    void CloseLuaState(ILuaRuntime* runtime) override;
    ILuaRuntime* GetLuaState(int realm) override;
    void OpenScriptPath(const char* pathId) override;
    void CloseScriptPath(const char* pathId) override;
    void FindScriptFiles(const char* pattern, const char* pathId, std::vector<LuaScriptFileEntry>& out) override;
    bool ScriptFileExists(const char* path, const char* pathId, bool isFolder) override;
    LuaRuntimeLookupFn GetRuntimeLookup() override;

private:
    ILuaStateService* m_pService;
};
} // namespace Harness
