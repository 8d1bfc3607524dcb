// The engine's console registry, "VEngineCvar007".
#pragma once

#include "tier1/convar.h"

#define CVAR_INTERFACE_VERSION "VEngineCvar007"

class ICvar
{
public:
    // Adds an object; ignored when it is already registered or when another
    // object of that name (compared without regard to case) exists.
    virtual void RegisterConCommand(ConCommandBase* object) = 0;
    // Removes an object; ignored when it is not registered here.
    virtual void UnregisterConCommand(ConCommandBase* object) = 0;

    // Lookups by name, without regard to case. None of them prints anything;
    // a missing object is null.
    virtual ConCommandBase* FindCommandBase(const char* name) = 0;
    virtual ConVar* FindVar(const char* name) = 0;
    virtual ConCommand* FindCommand(const char* name) = 0;
    // The registered objects, in registration order: index 0 .. count-1.
    virtual int GetCommandBaseCount() = 0;
    virtual ConCommandBase* GetCommandBase(int index) = 0;

    // Change callbacks that run for every variable after its own.
    virtual void InstallGlobalChangeCallback(FnChangeCallback_t callback) = 0;
    virtual void RemoveGlobalChangeCallback(FnChangeCallback_t callback) = 0;
    virtual void CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue) = 0;

protected:
    ~ICvar() = default;
};

using VEngineCvar = ICvar;

// Filled by ConnectTier1Libraries (both names point at the same registry).
extern DLL_GLOBAL_EXPORT ICvar* cvar;
extern ICvar* g_pCVar;
