// vgui::Frame, as far as the module makes one: an editable panel that opens
// as a popup window, with or without a taskbar entry.
#pragma once

#include "vgui_controls/EditablePanel.h"

namespace vgui
{
class Frame : public EditablePanel
{
    DECLARE_PANEL_CLASS(Frame, EditablePanel);

public:
    // popup: the frame becomes a popup of the surface at once.
    Frame(Panel* parent, const char* name, bool showTaskbarIcon = true, bool popup = true);
    ~Frame() override;

    bool ShowsTaskbarIcon() const { return m_bShowTaskbarIcon; }

private:
    bool m_bShowTaskbarIcon;
};
} // namespace vgui
