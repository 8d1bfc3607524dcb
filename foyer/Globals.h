// Module-wide globals of the menu core, read by every subsystem.
#pragma once

#include <cstdint>

#include "lua/ILuaRuntime.h"

class ISharedServices;
class IMenuHost;
struct EngineGlobals;
class IInputInternal;
class IGameUIFuncs;
class IEngineVGui;
class IEngineClient;
class IGameUI;
class INetworkStringTableContainer;
class ILuaStateService;

extern ISharedServices* g_pSharedServices;
extern IMenuHost* g_pMenuHost;
extern EngineGlobals* g_pEngineGlobals;

extern IInputInternal* g_pInputInternal;
extern IGameUIFuncs* g_pGameUIFuncs;
extern IEngineVGui* g_pEngineVGui;
extern IEngineClient* g_pEngineClient;
extern IGameUI* g_pGameUI;
extern INetworkStringTableContainer* g_pNetworkStringTableContainer;

// The menu state's runtime: null until StartLua, null again after CloseMenuLua.
extern ILuaRuntime* g_pMenuLua;
// Raised once each time a menu state is closed; asynchronous jobs compare it.
extern uint32_t g_LuaGeneration;
extern uint32_t g_LastContentCounter;

// How native functions find the runtime of their calling state (from the
// host's Lua service; set before the first state is created).
extern LuaRuntimeLookupFn g_LuaRuntimeLookup;

ILuaStateService* GetLuaStateService();
IEngineVGui* GetEngineVGui();
