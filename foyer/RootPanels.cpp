#include "foyer/RootPanels.h"

#include "tier0/dbg.h"
#include "vgui/IPanel.h"
#include "vgui/IVGui.h"
#include "vgui_controls/Controls.h"
#include "vgui_controls/Panel.h"

namespace
{
vgui::HPanel g_hMenuBasePanel = vgui::INVALID_PANEL;
vgui::HPanel g_hOverlayPanel = vgui::INVALID_PANEL;

vgui::Panel* Resolve(vgui::HPanel handle)
{
    if (!vgui::ivgui() || !vgui::ipanel())
        return nullptr;
    vgui::VPANEL panel = vgui::ivgui()->HandleToPanel(handle);
    return panel ? vgui::ipanel()->GetPanel(panel, vgui::GetControlsModuleName()) : nullptr;
}
} // namespace

void CreateMenuPanels()
{
}

void DestroyMenuPanels()
{
}

void CreateLoadingPanel()
{
}

void DestroyLoadingPanel()
{
}

vgui::Panel* GetMenuBasePanel()
{
    vgui::Panel* panel = Resolve(g_hMenuBasePanel);
    if (!panel)
        Warning("Trying to create VGUI too early!\n");
    return panel;
}

vgui::Panel* GetOverlayPopupPanel()
{
    return Resolve(g_hOverlayPanel);
}
