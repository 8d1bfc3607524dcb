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
    // The root of the panel tree; popups are parented to it.
    virtual VPANEL GetEmbeddedPanel() = 0;
    virtual void MovePanelToTop(VPANEL panel) = 0;
    virtual void DrawSetColor(int r, int g, int b, int a) = 0;
    virtual void DrawSetColor(Color colour) = 0;
    virtual void DrawFilledRect(int x0, int y0, int x1, int y1) = 0;

    // ---- panel painting -------------------------------------------------------
    // Makes the panel the drawing target (coordinates become panel-local);
    // PopMakeCurrent restores the one before.
    virtual void PushMakeCurrent(VPANEL panel, bool useInsets) = 0;
    virtual void PopMakeCurrent(VPANEL panel) = 0;
    virtual float DrawGetAlphaMultiplier() = 0;
    virtual void DrawSetAlphaMultiplier(float alpha) = 0;
    // Whether the traversal may paint the child now.
    virtual bool ShouldPaintChildPanel(VPANEL child) = 0;
    virtual void Invalidate(VPANEL panel) = 0;
    virtual void FinishPanelPaint(VPANEL panel) = 0;
    // Alpha multiplier 1, then the panel's traversal with repaint and no forcing.
    virtual void PaintPanelTree(VPANEL panel, bool unused) = 0;
    // Applies pending schemes in the subtree (all of them when forced).
    virtual void SolveTraverse(VPANEL panel, bool forceApplySchemeSettings) = 0;
    virtual bool IsCursorVisible() = 0;
    virtual void PlaySound(const char* fileName) = 0;

protected:
    ~ISurface() = default;
};
} // namespace vgui

using VGUI_Surface = vgui::ISurface;

// The material-system side of the surface, "MatSystemSurface008".
class IMatSystemSurface
{
public:
    // Switches 2D clipping off (true) or on again (false).
    virtual void DisableClipping(bool disable) = 0;

protected:
    ~IMatSystemSurface() = default;
};
