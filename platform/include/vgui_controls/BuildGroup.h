// A panel's build group: the editing mode of a dialog's layout. Only its
// switch and its parent are carried; an enabled group takes the cursor.
#pragma once

#include "vgui/VGUI.h"

namespace vgui
{
class Panel;

class BuildGroup
{
public:
    BuildGroup(Panel* parent, Panel* contextPanel);

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool state) { m_bEnabled = state; }
    // The panel whose children the group builds (null once it is gone).
    Panel* GetParentPanel();

private:
    HPanel m_hParent;
    bool m_bEnabled = false;
};
} // namespace vgui
