// The library's halves of the build group, the editable panel, the frame and
// the menu.
#include <algorithm>

#include "vgui/IPanel.h"
#include "vgui/IVGui.h"
#include "vgui_controls/BuildGroup.h"
#include "vgui_controls/Controls.h"
#include "vgui_controls/EditablePanel.h"
#include "vgui_controls/Frame.h"
#include "vgui_controls/Menu.h"

namespace vgui
{
// Implements small parts of several panel classes that refer to other panels by handle instead of
// by pointer. A handle is made from a panel's VPANEL through ivgui() and turned back into a Panel
// on demand, so callers must expect null when it no longer resolves. EditablePanel owns a
// BuildGroup and publishes its address through m_pBuildGroup, Frame builds on EditablePanel, and
// Menu records opened menus in one shared list. Most of these paths check for a missing ivgui() or
// ipanel() and then do without.
BuildGroup::BuildGroup(Panel* parent, Panel*)
    : m_hParent(parent && ivgui() ? ivgui()->PanelToHandle(parent->GetVPanel()) : INVALID_PANEL)
{
}

Panel* BuildGroup::GetParentPanel()
{
    if (!ivgui() || !ipanel())
        return nullptr;
    VPANEL panel = ivgui()->HandleToPanel(m_hParent);
    return panel ? ipanel()->GetPanel(panel, GetControlsModuleName()) : nullptr;
}

EditablePanel::EditablePanel(Panel* parent, const char* name) : Panel(parent, name), m_BuildGroup(this, this)
{
    m_pBuildGroup = &m_BuildGroup;
}

EditablePanel::~EditablePanel()
{
    // The group dies with this object; the base destructor must not see it.
    m_pBuildGroup = nullptr;
}

void EditablePanel::OnChildAdded(VPANEL child)
{
    Panel::OnChildAdded(child);
}

// Passing null clears the default focus.
void EditablePanel::SetDefaultFocusPanel(Panel* panel)
{
    m_hDefaultFocus = panel && ivgui() ? ivgui()->PanelToHandle(panel->GetVPanel()) : INVALID_PANEL;
}

Panel* EditablePanel::GetDefaultFocusPanel()
{
    if (!ivgui() || !ipanel())
        return nullptr;
    VPANEL panel = ivgui()->HandleToPanel(m_hDefaultFocus);
    return panel ? ipanel()->GetPanel(panel, GetControlsModuleName()) : nullptr;
}

Frame::Frame(Panel* parent, const char* name, bool showTaskbarIcon, bool popup)
    : EditablePanel(parent, name), m_bShowTaskbarIcon(showTaskbarIcon)
{
    if (popup)
        MakePopup(showTaskbarIcon, false);
}

Frame::~Frame() = default;

Menu::Menu(Panel* parent, const char* name) : Panel(parent, name)
{
    // A menu starts hidden and appears only through Open or an explicit SetVisible.
    SetVisible(false);
}

Menu::~Menu()
{
    if (!ivgui())
        return;
    // The handle must be taken here, while the Panel base is still alive to supply its VPANEL.
    // Removing it keeps the shared list free of destroyed menus.
    HPanel self = ivgui()->PanelToHandle(GetVPanel());
    auto& open = OpenMenus();
    open.erase(std::remove(open.begin(), open.end(), self), open.end());
}

void Menu::Open()
{
    SetVisible(true);
    MoveToFront();
    if (!ivgui())
        return;
    HPanel self = ivgui()->PanelToHandle(GetVPanel());
    auto& open = OpenMenus();
    // Hide leaves the entry in the list, so opening the menu again must not add a second one.
    if (std::find(open.begin(), open.end(), self) == open.end())
        open.push_back(self);
}

void Menu::Hide()
{
    SetVisible(false);
}

std::vector<HPanel>& Menu::OpenMenus()
{
    // Created on first use and shared by every Menu; the reference lets Open and the destructor
    // edit it in place.
    static std::vector<HPanel> s_Open;
    return s_Open;
}
} // namespace vgui
