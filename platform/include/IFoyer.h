// The main-menu module's interface, "Foyer002", as the engine calls it.
#pragma once

#include "lua/LuaTypes.h"
#include "tier1/interface.h"

#define FOYER_INTERFACE_VERSION "Foyer002"

class ISharedServices;
class IMenuHost;
struct EngineGlobals;
class INetworkStringTableContainer;
struct AddonRecord;

class IFoyer : public IBaseInterface
{
public:
    ~IFoyer() override = default;

    // Connects the module to the engine; false when the panel library cannot
    // be set up. A missing engine interface ends the process.
    virtual bool Init(CreateInterfaceFn engineFactory, ISharedServices* services, IMenuHost* menuHost,
                      EngineGlobals* globals) = 0;
    virtual void Shutdown() = 0;
    // Only kept; read by the menu's downloads list.
    virtual void SetNetworkStringTableContainer(INetworkStringTableContainer* container) = 0;
    // Once per frame.
    virtual void Think() = 0;
    // Builds a fresh menu script state (closing any previous one).
    virtual void StartLua() = 0;
    virtual void GameDetails(const char* a1, const char* a2, const char* a3, int a4, const char* gamemode) = 0;
    // A script error of another state; addon is the addon that raised it, or null.
    virtual void ForwardLuaError(const LuaErrorReport* report, const AddonRecord* addon) = 0;
    virtual void FireProblemFromEngine(const char* id, int severity, const char* text) = 0;
    virtual bool IsServerBlacklisted(const char* a1, const char* a2, const char* a3, const char* a4,
                                     const char* a5) = 0;
    virtual void OnPauseMenuBlockedTooManyTimes() = 0;
};
