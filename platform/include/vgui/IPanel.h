// Engine-side panel operations, "VGUI_Panel009": geometry, tree, flags and
// forwarding to the client panel of a node.
//
// Rules the panel classes rely on:
// - SetParent refuses the node itself and its descendants (no cycles); it
//   calls the new parent's client OnChildAdded before returning.
// - SetSize calls the node's client OnSizeChanged before returning, when the
//   size changed. A minimum size above 0 raises smaller sizes to it; without
//   one, sizes are stored as given (negative ones too: they clip to nothing).
// - Children are kept in z order (stable: a new child goes after its equals).
// - Clip rectangles are computed when asked: the node's screen rectangle cut
//   by its ancestors' clip rectangles (a popup by the screen only), unless an
//   override is set.
#pragma once

#include "vgui/VGUI.h"

#define VGUI_PANEL_INTERFACE_VERSION "VGUI_Panel009"

namespace vgui
{
class IClientPanel;

class IPanel
{
public:
    // ---- tree --------------------------------------------------------------
    virtual int GetChildCount(VPANEL panel) = 0;
    virtual VPANEL GetChild(VPANEL panel, int index) = 0;          // 0 out of range
    virtual VPANEL GetParent(VPANEL panel) = 0;
    // false when refused (a cycle); 0 detaches.
    virtual bool SetParent(VPANEL panel, VPANEL newParent) = 0;
    // Whether potentialParent is an ancestor of panel.
    virtual bool HasParent(VPANEL panel, VPANEL potentialParent) = 0;
    virtual void MoveToFront(VPANEL panel) = 0;
    virtual void MoveToBack(VPANEL panel) = 0;

    // ---- identity ------------------------------------------------------------
    virtual const char* GetName(VPANEL panel) = 0;                 // "" for none
    virtual const char* GetClassName(VPANEL panel) = 0;
    virtual const char* GetModuleName(VPANEL panel) = 0;
    virtual IClientPanel* Client(VPANEL panel) = 0;
    // The client's panel when the node belongs to that module, else null.
    virtual Panel* GetPanel(VPANEL panel, const char* moduleName) = 0;

    // ---- geometry ------------------------------------------------------------
    virtual void SetPos(VPANEL panel, int x, int y) = 0;
    virtual void GetPos(VPANEL panel, int& x, int& y) = 0;
    virtual void SetSize(VPANEL panel, int wide, int tall) = 0;
    virtual void GetSize(VPANEL panel, int& wide, int& tall) = 0;
    virtual void SetMinimumSize(VPANEL panel, int wide, int tall) = 0;
    virtual void GetMinimumSize(VPANEL panel, int& wide, int& tall) = 0;
    virtual void SetZPos(VPANEL panel, int z) = 0;
    virtual int GetZPos(VPANEL panel) = 0;
    // Position on the screen.
    virtual void GetAbsPos(VPANEL panel, int& x, int& y) = 0;
    virtual void GetClipRect(VPANEL panel, int& x0, int& y0, int& x1, int& y1) = 0;
    virtual void SetClipRectOverride(VPANEL panel, bool enabled, int x0, int y0, int x1, int y1) = 0;
    // Clip rectangles are computed on demand: nothing to solve.
    virtual void Solve(VPANEL panel) = 0;

    // ---- state -----------------------------------------------------------------
    virtual void SetVisible(VPANEL panel, bool state) = 0;
    virtual bool IsVisible(VPANEL panel) = 0;
    virtual void SetEnabled(VPANEL panel, bool state) = 0;
    virtual bool IsEnabled(VPANEL panel) = 0;
    virtual void SetPopup(VPANEL panel, bool state) = 0;
    virtual bool IsPopup(VPANEL panel) = 0;
    virtual void SetTopmostPopup(VPANEL panel, bool state) = 0;
    virtual bool IsTopmostPopup(VPANEL panel) = 0;
    virtual void SetKeyBoardInputEnabled(VPANEL panel, bool state) = 0;
    virtual bool IsKeyBoardInputEnabled(VPANEL panel) = 0;
    virtual void SetMouseInputEnabled(VPANEL panel, bool state) = 0;
    virtual bool IsMouseInputEnabled(VPANEL panel) = 0;
    virtual void SetProportional(VPANEL panel, bool state) = 0;
    virtual bool IsProportional(VPANEL panel) = 0;

    // ---- forwarding to the client -------------------------------------------------
    virtual void PaintTraverse(VPANEL panel, bool repaint, bool allowForce) = 0;
    virtual void Think(VPANEL panel) = 0;
    // Delivers at once (the caller keeps the message).
    virtual void SendMessage(VPANEL panel, const KeyValues* message, VPANEL from) = 0;

protected:
    ~IPanel() = default;
};
} // namespace vgui

using VGUI_Panel = vgui::IPanel;
