// Interfaces by version string: every library answers a factory function
// over a list of registered interfaces, and loads other libraries on demand.
#pragma once

#include "tier0/platform.h"

// Return codes of a factory.
enum
{
    IFACE_OK = 0,
    IFACE_FAILED = 1,
};

// Answers the object registered under a version string, or null. When
// returnCode is given it is set to IFACE_OK or IFACE_FAILED.
typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);
typedef void* (*InstantiateInterfaceFn)();

// The base of every interface handed out by a factory.
class IBaseInterface
{
public:
    virtual ~IBaseInterface() = default;
};

// One entry of a library's interface list. Static instances link themselves
// in at load time.
class InterfaceReg
{
public:
    InterfaceReg(InstantiateInterfaceFn create, const char* name);

    InstantiateInterfaceFn m_CreateFn;
    const char* m_pName;
    InterfaceReg* m_pNext;

    // Head of this library's list (newest entry first).
    static DLL_GLOBAL_EXPORT InterfaceReg* s_pInterfaceRegs;
};

// Case-insensitive lookup in this library's interface list.
DLL_EXPORT void* CreateInterface(const char* name, int* returnCode);

// Looks up the list without exporting anything (for the library itself).
void* CreateInterfaceInternal(const char* name, int* returnCode);

#define INTERFACE_CAT2(a, b) a##b
#define INTERFACE_CAT(a, b) INTERFACE_CAT2(a, b)

// Registers a creator function under a version string.
#define EXPOSE_INTERFACE_FN(createFn, versionName) \
    static InterfaceReg INTERFACE_CAT(s_InterfaceReg_, __LINE__)(createFn, versionName)

// Registers the address of one global object, seen as interfaceName, under a
// version string: EXPOSE_INTERFACE_OBJECT(IFoyer, "Foyer002", g_Foyer);
#define EXPOSE_INTERFACE_OBJECT(interfaceName, versionName, object) \
    static void* INTERFACE_CAT(CreateInterfaceObject_, __LINE__)() { return static_cast<interfaceName*>(&(object)); } \
    static InterfaceReg INTERFACE_CAT(s_InterfaceReg_, __LINE__)(INTERFACE_CAT(CreateInterfaceObject_, __LINE__), versionName)

// Loads another library of the product ("<name>.so", looked for beside the
// library that uses the loader, or in $FOYER_MODULE_DIR when that is set) on
// first use, once, and answers its exported CreateInterface (null when the
// library or its factory cannot be found).
class CModuleDemandLoader
{
public:
    explicit CModuleDemandLoader(const char* moduleName);
    ~CModuleDemandLoader();
    CModuleDemandLoader(const CModuleDemandLoader&) = delete;
    CModuleDemandLoader& operator=(const CModuleDemandLoader&) = delete;

    CreateInterfaceFn GetFactory();
    void Unload();

private:
    const char* m_pModuleName;
    void* m_hModule = nullptr;
    bool m_bTried = false;
};

// The factory of a library loaded by path or by name (with or without ".so");
// null when it cannot be loaded. The handle is kept open.
CreateInterfaceFn LoadModuleFactory(const char* modulePath);
