// The menu state's callback object and script error reporting.
#pragma once

#include <cstdint>
#include <string>

#include "Color.h"
#include "lua/ILuaCallback.h"
#include "lua/ILuaRuntime.h"

// How the menu state calls back into the module: value handles, printing
// and errors raised inside the state. Errors raised inside the state go to the
// problem reporter and the console, never to the "OnLuaError" hook.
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

// Colour of menu error prints and of plain menu output.
extern Color g_MenuPrintColour;
extern Color g_MenuMsgColour;
// Set while the "OnLuaError" hook runs (from the lookup of hook.Run on); an
// error raised meanwhile only warns.
extern bool g_bInLuaErrorHook;

// The text of a script error report being made, for as long as it lives.
// A report that starts while one is being made or delivered calls back into
// no script: its arguments are taken as they are and "OnLuaError" only warns.
class LuaErrorReportScope
{
public:
    LuaErrorReportScope();
    ~LuaErrorReportScope();
    LuaErrorReportScope(const LuaErrorReportScope&) = delete;
    LuaErrorReportScope& operator=(const LuaErrorReportScope&) = delete;

    // Whether a report's text is being made.
    static bool AnyOpen();
};

// Pushes hook[member] when the global hook is a table and that member is a
// function, and answers true; pushes nothing otherwise.
bool PushHookFunction(ILuaRuntime* lua, const char* member);

// Runs the script hook "OnLuaError" for a report (title null and id 0 when no addon).
void ReportLuaErrorHook(const LuaErrorReport* report, const char* addonTitle, uint64_t addonId);
// Fills the report's stack from the runtime's call levels 1 to 16 (innermost first).
void CaptureLuaStack(LuaErrorReport* report, ILuaRuntime* runtime);
// The text LuaError prints for a report: the "[MENU ERROR]" block.
std::string FormatMenuError(const LuaErrorReport* report);
