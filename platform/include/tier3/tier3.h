// tier3: the input system ("InputSystemVersion001") and the panel-system
// interfaces into their globals. A missing interface leaves its global null.
#pragma once

#include "tier2/tier2.h"

namespace vgui
{
class IVGui;
class IPanel;
class ISurface;
class IInput;
class ISchemeManager;
class ISystem;
class ILocalize;
} // namespace vgui
class IMatSystemSurface;

extern IInputSystem* g_pInputSystem;
extern vgui::IVGui* g_pVGui;                     // "VGUI_ivgui008"
extern vgui::IPanel* g_pVGuiPanel;               // "VGUI_Panel009"
extern vgui::ISurface* g_pVGuiSurface;           // "VGUI_Surface030"
extern IMatSystemSurface* g_pMatSystemSurface;   // "MatSystemSurface008"
extern vgui::IInput* g_pVGuiInput;               // "VGUI_Input005"
extern vgui::ISchemeManager* g_pVGuiSchemeManager; // "VGUI_Scheme010"
extern vgui::ISystem* g_pVGuiSystem;             // "VGUI_System010"
extern vgui::ILocalize* g_pVGuiLocalize;         // "VguiLocalize004"

void ConnectTier3Libraries(CreateInterfaceFn* factories, int factoryCount);
void DisconnectTier3Libraries();
