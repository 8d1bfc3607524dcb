// The module's change to the menu's handler of a press anywhere: it ends
// with the script hook of the press.
#include "foyer/PanelGates.h"
#include "vgui/IPanel.h"
#include "vgui/IVGui.h"
#include "vgui_controls/Controls.h"
#include "vgui_controls/Menu.h"

namespace vgui
{
void Menu::OnInternalMousePressed(Panel* other, int code)
{
    std::vector<HPanel>& open = OpenMenus();
    bool insideMenu = false;
    VPANEL pressed = other ? other->GetVPanel() : 0;
    for (size_t i = open.size(); i-- > 0;)
    {
        VPANEL menu = ivgui() ? ivgui()->HandleToPanel(open[i]) : 0;
        if (!menu)
        {
            open.erase(open.begin() + long(i));
            continue;
        }
        if (pressed && (pressed == menu || ipanel()->HasParent(pressed, menu)))
            insideMenu = true;
    }
    if (!insideMenu)
    {
        std::vector<HPanel> closing;
        closing.swap(open);
        for (HPanel handle : closing)
        {
            VPANEL menu = ivgui()->HandleToPanel(handle);
            if (Panel* panel = menu ? ipanel()->GetPanel(menu, GetControlsModuleName()) : nullptr)
                static_cast<Menu*>(panel)->Hide();
        }
    }
    CallVGUIMousePressedHook(other, code);
}
} // namespace vgui
