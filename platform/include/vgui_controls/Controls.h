// Set-up of the engine's panel library inside one module: fetches the
// panel-system interfaces from the engine factory and keeps them for the
// panel classes.
#pragma once

#include "tier1/interface.h"

namespace vgui
{
class IVGui;
class IPanel;
class ISurface;
class IInput;
class ISchemeManager;
class ISystem;
class ILocalize;

// Fetches "VGUI_ivgui008", "VGUI_Panel009", "VGUI_Surface030",
// "VGUI_Scheme010", "VGUI_System010", "VGUI_Input005" and "VguiLocalize004"
// from the first factory that has each; false when any is missing (nothing
// is kept then). moduleName names the module in the panel system.
bool InitPanelLibrary(const char* moduleName, CreateInterfaceFn* factories, int factoryCount);
void ShutdownPanelLibrary();
// The name given to InitPanelLibrary ("" before).
const char* GetControlsModuleName();

IVGui* ivgui();
IPanel* ipanel();
ISurface* surface();
IInput* input();
ISchemeManager* scheme();
ISystem* system();
ILocalize* localize();
} // namespace vgui
