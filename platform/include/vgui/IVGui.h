// The panel system's core, "VGUI_ivgui008".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_IVGUI_INTERFACE_VERSION "VGUI_ivgui008"

namespace vgui
{
class IVGui
{
public:
    // Runs panel deletions and messages that are still queued.
    virtual void FlushPending() = 0;
    virtual bool IsRunning() = 0;

protected:
    ~IVGui() = default;
};
} // namespace vgui

using VGUI_ivgui = vgui::IVGui;
