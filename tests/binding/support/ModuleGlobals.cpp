// The module-wide globals that the binding framework reads, for test
// binaries that link the framework without the module object.
#include "foyer/Globals.h"

ISharedServices* g_pSharedServices = nullptr;
IMenuHost* g_pMenuHost = nullptr;
ILuaRuntime* g_pMenuLua = nullptr;
uint32_t g_LuaGeneration = 0;
LuaRuntimeLookupFn g_LuaRuntimeLookup = nullptr;
