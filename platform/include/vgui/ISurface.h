// The panel system's drawing surface, "VGUI_Surface030".
#pragma once

#include "Color.h"
#include "vgui/VGUI.h"

#define VGUI_SURFACE_INTERFACE_VERSION "VGUI_Surface030"
#define MAT_SYSTEM_SURFACE_INTERFACE_VERSION "MatSystemSurface008"

namespace vgui
{
class ISurface
{
public:
    // Drops caches that the surface rebuilds on demand (after leaving a game).
    virtual void ClearTemporaryCaches() = 0;
    virtual void GetScreenSize(int& wide, int& tall) = 0;
    // The panel that popups are parented to.
    virtual VPANEL GetEmbeddedPanel() = 0;
    virtual void MovePanelToTop(VPANEL panel) = 0;
    virtual void DrawSetColor(int r, int g, int b, int a) = 0;
    virtual void DrawSetColor(Color colour) = 0;
    virtual void DrawFilledRect(int x0, int y0, int x1, int y1) = 0;

protected:
    ~ISurface() = default;
};
} // namespace vgui

using VGUI_Surface = vgui::ISurface;

// The material-system side of the surface, "MatSystemSurface008".
class IMatSystemSurface
{
protected:
    ~IMatSystemSurface() = default;
};
