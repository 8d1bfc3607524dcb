// vgui::Menu, as far as a press anywhere on the screen needs it: the list of
// open menus, and hiding them.
#pragma once

#include <vector>

#include "vgui_controls/Panel.h"

namespace vgui
{
class Menu : public Panel
{
    DECLARE_PANEL_CLASS(Menu, Panel);

public:
    Menu(Panel* parent, const char* name);
    ~Menu() override;

    // Shows the menu and puts it on the open list.
    void Open();
    // Hides it (it stays on the list until the next press clears the list).
    void Hide();

    // The library's handler of a mouse press on any panel (other: the panel
    // pressed, may be null); closes the open menus unless other is one of
    // them or inside one.
    static void OnInternalMousePressed(Panel* other, int code);
    // Handles of the open menus, oldest first.
    static std::vector<HPanel>& OpenMenus();
};
} // namespace vgui
