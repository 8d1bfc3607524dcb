/*
 * Carries the menu state's printed text and script errors to the console, the problem reporter and
 * the scripts' own OnLuaError hook. CaptureLuaStack fills a report with stack frames; LuaError
 * passes a report to the reporter and prints it as formatted by FormatMenuError.
 * ReportLuaErrorHook, reached through CFoyer::ForwardLuaError, rebuilds the report as Lua values
 * for hook.Run. The hook flag and the count of open report scopes are shared state that stops an
 * error raised during reporting from starting script code again.
 */
#include "foyer/LuaMenuCallback.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>

#include "foyer/Globals.h"
#include "lua/LuaObject.h"
#include "services/IProblemReporter.h"
#include "services/ISharedServices.h"
#include "tier0/dbg.h"

CLuaMenuCallback g_LuaMenuCallback;

Color g_MenuPrintColour(120, 220, 100, 255);
Color g_MenuMsgColour(120, 220, 100, 255);
// A bool is enough because ReportLuaErrorHook returns on a set flag before it would make a second
// LuaErrorHookScope.
bool g_bInLuaErrorHook = false;
// A count rather than a flag, so that when scopes nest, the end of an inner one does not hide the
// outer one that is still open.
int g_nLuaErrorReportsOpen = 0;

namespace
{
IProblemReporter* ProblemReporter()
{
    return g_pSharedServices ? g_pSharedServices->GetProblemReporter() : nullptr;
}

// Clears the hook flag however the hook call ends.
struct LuaErrorHookScope
{
    LuaErrorHookScope() { g_bInLuaErrorHook = true; }
    ~LuaErrorHookScope() { g_bInLuaErrorHook = false; }
    LuaErrorHookScope(const LuaErrorHookScope&) = delete;
    LuaErrorHookScope& operator=(const LuaErrorHookScope&) = delete;
};
}

ILuaObject* CLuaMenuCallback::CreateLuaObject()
{
    // The caller owns the new handle and gives it back through DestroyLuaObject, which relies on
    // this exact type.
    return new CLuaObject();
}

void CLuaMenuCallback::DestroyLuaObject(ILuaObject* object)
{
    if (!object)
        return;
    // Every handle the runtime gives back here was made by CreateLuaObject,
    // so it is a plain CLuaObject and no derived destructor is skipped.
    CLuaObject* handle = static_cast<CLuaObject*>(object);
    handle->Release();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete handle;
#pragma GCC diagnostic pop
}

void CLuaMenuCallback::ErrorPrint(const char* text, bool)
{
    // Passed as an argument and not as the format, so a percent sign in script text prints as it
    // is.
    ConColorMsg(g_MenuPrintColour, "%s", text);
}

void CLuaMenuCallback::Msg(const char* text)
{
    ConColorMsg(g_MenuMsgColour, "%s", text);
}

void CLuaMenuCallback::MsgColour(const char* text, const Color& colour)
{
    ConColorMsg(colour, "%s", text);
}

std::string FormatMenuError(const LuaErrorReport* report)
{
    std::string text = "\n[MENU ERROR] " + report->message + "\n";
    int level = 0;
    for (const LuaStackEntry& entry : report->stack)
    {
        ++level;
        const char* function = entry.function.empty() ? "unknown" : entry.function.c_str();
        const char* source = entry.source.empty() ? "filename" : entry.source.c_str();
        // "<level spaces> <level>. <function> - <source>:<line>"
        text.append(static_cast<size_t>(level) + 1, ' ');
        text += std::to_string(level);
        text += ". ";
        text += function;
        text += " - ";
        text += source;
        text += ':';
        text += std::to_string(entry.line);
        text += '\n';
    }
    text += "\n";
    return text;
}

void CLuaMenuCallback::LuaError(const LuaErrorReport* report)
{
    if (!report)
        return;
    // The reporter gets the report before any text is built, so running out of memory while
    // formatting does not lose it there.
    if (IProblemReporter* reporter = ProblemReporter())
        reporter->ReportLuaError(report, 0);
    // Reporting an error never ends the process: without memory for the
    // block, a fixed line stands in for it.
    std::string text;
    try
    {
        text = FormatMenuError(report);
    }
    catch (const std::bad_alloc&)
    {
        ErrorPrint("\n[MENU ERROR] (not enough memory for the error's text)\n\n", true);
        return;
    }
    ErrorPrint(text.c_str(), true);
}

void CLuaMenuCallback::Notify(const char*)
{
}

// Pushes hook[member] and answers true, or leaves the stack as it found it and answers false. Each
// Remove(-2) drops the table just read, so there is never more than one value to pop on failure.
bool PushHookFunction(ILuaRuntime* lua, const char* member)
{
    ILuaObject* global = lua->GlobalTable();
    if (!global)
        return false;
    global->Push();
    lua->GetField(-1, "hook");
    lua->Remove(-2);
    if (lua->TypeAt(-1) != LuaType_Table)
    {
        lua->Pop();
        return false;
    }
    lua->GetField(-1, member);
    lua->Remove(-2);
    if (lua->TypeAt(-1) != LuaType_Function)
    {
        lua->Pop();
        return false;
    }
    return true;
}

void ReportLuaErrorHook(const LuaErrorReport* report, const char* addonTitle, uint64_t addonId)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!report || !lua || !lua->GlobalTable())
        return;
    if (g_bInLuaErrorHook)
    {
        Warning("Error during OnLuaError on %s!\n", report->realm.c_str());
        return;
    }
    if (LuaErrorReportScope::AnyOpen())
    {
        // Raised while another report's text was being made (a tostring of
        // Error's arguments): no script runs for it.
        Warning("Error while reporting an error on %s!\n", report->realm.c_str());
        return;
    }

    // From here on script code runs (the lookup of hook.Run may run
    // metamethods): an error it reports only warns.
    LuaErrorHookScope scope;
    // An early return here still clears the hook flag, through the scope's destructor.
    if (!PushHookFunction(lua, "Run"))
        return;

    lua->PushString("OnLuaError");
    lua->PushString(report->message.c_str(), report->message.size());
    lua->PushString(report->realm.c_str(), report->realm.size());
    lua->CreateTable(static_cast<int>(report->stack.size()), 0);
    int index = 0;
    for (const LuaStackEntry& entry : report->stack)
    {
        // Each pass pushes the index and a new entry table above the list. The inner SetTable
        // calls fill the entry, and the last one finds the list at -3 and stores the entry under
        // its index. Indices start at 1, as Lua lists do.
        lua->PushNumber(++index);
        lua->CreateTable(0, 3);
        lua->PushString("File");
        lua->PushString(entry.source.c_str(), entry.source.size());
        lua->SetTable(-3);
        lua->PushString("Line");
        lua->PushNumber(entry.line);
        lua->SetTable(-3);
        lua->PushString("Function");
        lua->PushString(entry.function.c_str(), entry.function.size());
        lua->SetTable(-3);
        lua->SetTable(-3);
    }

    if (addonTitle)
    {
        char id[32];
        std::snprintf(id, sizeof(id), "%" PRIu64, addonId);
        lua->PushString(addonTitle);
        lua->PushString(id);
        // Six arguments: the event name, message, realm, stack list, addon title and id. Without
        // an addon the last two are left out, hence four below.
        lua->Call(6, 0);
    }
    else
    {
        lua->Call(4, 0);
    }
}

void CaptureLuaStack(LuaErrorReport* report, ILuaRuntime* runtime)
{
    if (!report || !runtime)
        return;
    // Level 0 is the function running at the moment, so the capture starts at its caller. It takes
    // at most 16 frames and ends sooner when GetStack finds no more.
    for (int level = 1; level <= 16; ++level)
    {
        LuaDebugRecord record;
        if (!runtime->GetStack(level, &record))
            break;
        runtime->GetInfo("Slnu", &record);
        LuaStackEntry entry;
        // A std::string must not be built from a null pointer, so missing names are stored empty;
        // FormatMenuError later prints "filename" or "unknown" for them.
        entry.source = record.shortSource ? record.shortSource : "";
        entry.function = record.name ? record.name : "";
        entry.line = record.currentLine;
        report->stack.push_back(std::move(entry));
    }
}

LuaErrorReportScope::LuaErrorReportScope()
{
    // Balanced by the destructor, so the count is right on every way out of the enclosing block.
    ++g_nLuaErrorReportsOpen;
}

LuaErrorReportScope::~LuaErrorReportScope()
{
    --g_nLuaErrorReportsOpen;
}

bool LuaErrorReportScope::AnyOpen()
{
    return g_nLuaErrorReportsOpen > 0;
}
