// The panel system's core, "VGUI_ivgui008": panel nodes, handles, messages,
// deferred deletion and the frame.
//
// One frame (RunFrame) always runs these steps in this order:
//   1. deliver the posted messages that are due, in the order they were posted;
//   2. delete the panels marked for deletion;
//   3. apply pending schemes, in tree order;
//   4. think over the whole tree of the embedded panel, parents before
//      children, hidden panels included;
//   5. paint the panels at the top of the tree through the surface, in
//      order, each from alpha 1 (the engine's paint of the frame);
//   6. reset the input edges ("pressed/released this frame").
// Every walk over panels takes a snapshot of handles and resolves each one
// again before use, so panels created, moved or removed by a step are safe.
#pragma once

#include "vgui/VGUI.h"

#define VGUI_IVGUI_INTERFACE_VERSION "VGUI_ivgui008"

namespace vgui
{
class IClientPanel;

class IVGui
{
public:
    // Runs panel deletions and delivers or drops messages that are still queued.
    virtual void FlushPending() = 0;
    virtual bool IsRunning() = 0;

    // A new node for a client panel of a module; 0 when the client is null.
    virtual VPANEL AllocPanel(IClientPanel* client, const char* moduleName) = 0;
    // Detaches the node from its parent and its children and frees it;
    // handles on it resolve to 0 from then on.
    virtual void FreePanel(VPANEL panel) = 0;
    virtual HPanel PanelToHandle(VPANEL panel) = 0;   // INVALID_PANEL for 0
    virtual VPANEL HandleToPanel(HPanel handle) = 0;  // 0 once freed

    // Queues a message (ownership passes to the panel system) for delivery at
    // a later frame: the next one, or the first one at least delaySeconds of
    // the system clock later. A message whose target is gone is dropped.
    virtual void PostMessage(VPANEL target, KeyValues* message, VPANEL from, float delaySeconds = 0.0f) = 0;
    // The panel is deleted at the next frame (through its client's DeletePanel).
    virtual void MarkPanelForDeletion(VPANEL panel) = 0;
    virtual void RunFrame() = 0;

protected:
    ~IVGui() = default;
};
} // namespace vgui

using VGUI_ivgui = vgui::IVGui;
