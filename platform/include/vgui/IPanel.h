// Engine-side panel operations, "VGUI_Panel009".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_PANEL_INTERFACE_VERSION "VGUI_Panel009"

namespace vgui
{
class IPanel
{
public:
    virtual int GetChildCount(VPANEL panel) = 0;
    virtual VPANEL GetChild(VPANEL panel, int index) = 0;
    virtual const char* GetName(VPANEL panel) = 0;

protected:
    ~IPanel() = default;
};
} // namespace vgui

using VGUI_Panel = vgui::IPanel;
