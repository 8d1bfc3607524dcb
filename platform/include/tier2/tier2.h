// tier2: the file system ("VFileSystem022") into g_pFullFileSystem, the
// material system ("VMaterialSystem080") into g_pMaterialSystem and its
// hardware configuration ("MaterialSystemHardwareConfig012") into
// g_pMaterialSystemHardwareConfig. A missing interface leaves its global null.
#pragma once

#include "tier1/tier1.h"

extern DLL_GLOBAL_EXPORT IFileSystem* g_pFullFileSystem;
extern IMaterialSystem* g_pMaterialSystem;
extern IMaterialSystemHardwareConfig* g_pMaterialSystemHardwareConfig;

void ConnectTier2Libraries(CreateInterfaceFn* factories, int factoryCount);
void DisconnectTier2Libraries();
