/*
 * Builds a menu Lua state before each test and takes it apart afterwards, with helpers to run code
 * in it and read the console. SetUp puts the error hook, the reporter and the global service
 * pointer in place first, so they are ready while the state starts. Code enters through Exec or
 * Eval, and console text comes back from the StandIn recording. CloseMenuState uses the service,
 * so TearDown closes the state before it resets the service.
 */
#include "BareMenuState.h"

#include "foyer/Globals.h"
#include "foyer/LuaMenuCallback.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"

void RecordingProblemReporter::ReportLuaError(const LuaErrorReport* report, int)
{
    luaErrors.push_back(*report);
}

void RecordingProblemReporter::ReportProblem(const char* id, int severity, const char* text)
{
    problems.push_back(std::string(id) + "|" + std::to_string(severity) + "|" + text);
}

namespace
{
void ThrowFatal(const char* text)
{
    throw FatalError{text};
}
}

void BareMenuState::SetUp()
{
    StandIn::SetConsoleEcho(false);
    StandIn::SetConsoleRecording(true);
    StandIn::ClearConsole();
    StandIn::SetErrorHook(&ThrowFatal);
    services.reporter = &reporter;
    g_pSharedServices = &services;
    service = std::make_unique<StandInLuaStateService>(&files, nullptr);
    g_LuaRuntimeLookup = service->GetRuntimeLookup();
    StartMenuState();
    // Drops whatever starting the state printed, so a test sees just its own output.
    StandIn::ClearConsole();
}

void BareMenuState::TearDown()
{
    CloseMenuState();
    service.reset();
    g_pSharedServices = nullptr;
    StandIn::SetErrorHook(nullptr);
}

void BareMenuState::StartMenuState()
{
    CloseMenuState();
    lua = static_cast<StandInLuaRuntime*>(service->CreateLuaState(LuaRealm_Menu, false));
    g_pMenuLua = lua;
    lua->InitState(&g_LuaMenuCallback, false);
    lua->SetRealm(LuaRealm_Menu);
    PushLuaUsers(lua);
    InitLuaClasses(lua);
}

void BareMenuState::CloseMenuState()
{
    if (!g_pMenuLua)
        return;
    // Changes before the close, so the old generation is already out of date while the state shuts
    // down.
    ++g_LuaGeneration;
    service->CloseLuaState(g_pMenuLua);
    g_pMenuLua = nullptr;
    lua = nullptr;
}

bool BareMenuState::Exec(const std::string& code)
{
    return lua->RunCode("test", "", code.c_str(), true, true, true, true);
}

std::string BareMenuState::Eval(const std::string& code)
{
    int top = lua->GetTop();
    if (!lua->RunCode("test", "", code.c_str(), true, true, true, false))
        return "<error>";
    std::string result = "<nothing>";
    if (lua->GetTop() > top)
    {
        lua->PushSpecial(0);
        lua->GetField(-1, "tostring");
        lua->Remove(-2);
        // The first result sits at top + 1: with top 2 and two results, index 3 is copied as the
        // argument for tostring. Further results are ignored and popped below.
        lua->PushValue(top + 1);
        const char* text = lua->CallForString(1);
        result = text ? text : "<no text>";
    }
    lua->Pop(lua->GetTop() - top);
    return result;
}

void BareMenuState::SetGlobalFromTop(const char* name)
{
    lua->SetTableMember(lua->GlobalTable(), name);
}

std::vector<StandIn::SpewLine> BareMenuState::ConsoleOf(StandIn::SpewKind kind) const
{
    std::vector<StandIn::SpewLine> lines;
    for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
        if (line.kind == kind)
            lines.push_back(line);
    return lines;
}

std::string BareMenuState::Console(StandIn::SpewKind kind) const
{
    std::string text;
    for (const StandIn::SpewLine& line : ConsoleOf(kind))
        text += line.text;
    return text;
}
