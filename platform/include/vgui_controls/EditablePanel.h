// vgui::EditablePanel: a panel that owns a build group and groups its
// children for focus navigation.
#pragma once

#include "vgui_controls/BuildGroup.h"
#include "vgui_controls/Panel.h"

namespace vgui
{
class EditablePanel : public Panel
{
    DECLARE_PANEL_CLASS(EditablePanel, Panel);

public:
    EditablePanel(Panel* parent, const char* name);
    ~EditablePanel() override;

    void OnChildAdded(VPANEL child) override;

    // Focus navigation group.
    void SetDefaultFocusPanel(Panel* panel);
    Panel* GetDefaultFocusPanel();
    void SetTopLevelFocus(bool state) { m_bTopLevelFocus = state; }
    bool IsTopLevelFocus() const { return m_bTopLevelFocus; }

private:
    BuildGroup m_BuildGroup;
    HPanel m_hDefaultFocus = INVALID_PANEL;
    bool m_bTopLevelFocus = false;
};
} // namespace vgui
