// The editable panel that scripts make ("EditablePanel"): it can make itself
// the application-modal panel and hands the modal state back to the panel
// that held it before when it goes away.
#pragma once

#include "vgui_controls/EditablePanel.h"

namespace vgui
{
class LuaEditablePanel : public EditablePanel
{
    DECLARE_PANEL_CLASS(LuaEditablePanel, EditablePanel);

public:
    LuaEditablePanel(Panel* parent, const char* name);
    ~LuaEditablePanel() override;

    // With the cursor shown: remembers the current modal panel and becomes
    // modal. Without it: nothing.
    void DoModal() override;
    void MarkForDeletion() override;
    void OnChildAdded(VPANEL child) override;

private:
    // When this panel is modal: releases the modal state and gives it back
    // to the saved panel if that still exists.
    void ReleaseModal();

    HPanel m_hPreviousModal = INVALID_PANEL;
};
} // namespace vgui
