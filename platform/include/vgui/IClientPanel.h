// How the panel system calls the panel object that owns a node. The panel
// library's vgui::Panel implements it; the panel system never sees the
// panel's own class.
#pragma once

#include "vgui/VGUI.h"

namespace vgui
{
class IClientPanel
{
public:
    // ---- identity ---------------------------------------------------------
    virtual VPANEL GetVPanel() = 0;
    // The panel object, meaningful only to code of the same module.
    virtual Panel* GetPanel() = 0;
    virtual const char* GetModuleName() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetClassName() = 0;

    // ---- per frame ---------------------------------------------------------
    virtual void Think() = 0;
    virtual void PerformApplySchemeSettings() = 0;
    virtual void PaintTraverse(bool repaint, bool allowForce) = 0;

    // ---- notices ------------------------------------------------------------
    virtual void OnChildAdded(VPANEL child) = 0;
    virtual void OnSizeChanged(int wide, int tall) = 0;
    // A message delivered to the panel (the panel system keeps ownership).
    virtual void OnMessage(const KeyValues* params, VPANEL from) = 0;

    // ---- queries ------------------------------------------------------------
    // Screen coordinates.
    virtual bool IsWithin(int x, int y) = 0;
    virtual bool RequestFocusPrev(VPANEL panel) = 0;
    virtual bool RequestFocusNext(VPANEL panel) = 0;

    virtual void InternalFocusChanged(bool lost) = 0;
    // Destroys the panel object (the panel system's deferred deletion).
    virtual void DeletePanel() = 0;
    virtual bool IsAutoDeleteSet() = 0;

protected:
    ~IClientPanel() = default;
};
} // namespace vgui
