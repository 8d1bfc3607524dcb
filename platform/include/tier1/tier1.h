// Connection of a library to the engine: the tier libraries fill their
// globals from one interface factory; disconnecting clears them.
#pragma once

#include "tier1/interface.h"

class ICvar;
class IFileSystem;
class IMaterialSystem;
class IMaterialSystemHardwareConfig;
class IInputSystem;

// tier1: the console registry ("VEngineCvar007") into cvar and g_pCVar.
void ConnectTier1Libraries(CreateInterfaceFn* factories, int factoryCount);
void DisconnectTier1Libraries();
