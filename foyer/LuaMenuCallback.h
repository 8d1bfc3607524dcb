// The menu state's callback object and script error reporting.
#pragma once

#include <cstdint>

#include "lua/ILuaCallback.h"
#include "lua/ILuaRuntime.h"

class CLuaMenuCallback : public ILuaCallback
{
public:
    ILuaObject* CreateLuaObject() override;
    void DestroyLuaObject(ILuaObject* object) override;
    void ErrorPrint(const char* text, bool isError) override;
    void Msg(const char* text) override;
    void MsgColour(const char* text, const Color& colour) override;
    void LuaError(const LuaErrorReport* report) override;
    void Notify(const char* text) override;
};

extern CLuaMenuCallback g_LuaMenuCallback;

// Runs the script hook "OnLuaError" for a report (title null and id 0 when no addon).
void ReportLuaErrorHook(const LuaErrorReport* report, const char* addonTitle, uint64_t addonId);
// Fills the report's stack from the runtime's call levels 1 to 16.
void CaptureLuaStack(LuaErrorReport* report, ILuaRuntime* runtime);
