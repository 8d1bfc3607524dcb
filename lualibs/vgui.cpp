// The vgui library: making panels from scripts.
#include <strings.h>

#include "foyer/Globals.h"
#include "foyer/RootPanels.h"
#include "lua/LuaUser.h"
#include "vgui/PanelScript.h"
#include "vgui_controls/EditablePanel.h"
#include "vgui_controls/Panel.h"

LUA_LIBRARY(vgui);

bool IsValidLuaParent(vgui::Panel* panel);

// A new panel of a script class name (compared ignoring case), or null.
vgui::Panel* CreateLuaPanelByClassName(const char* className)
{
    if (!className)
        return nullptr;
    if (strcasecmp(className, "EditablePanel") == 0)
        return new vgui::EditablePanel(nullptr, "EditablePanel");
    if (strcasecmp(className, "Panel") == 0 || strcasecmp(className, "Divider") == 0)
        return new vgui::Panel(nullptr, "Panel");
    return nullptr;
}

static int VguiCreate(ILuaRuntime* lua)
{
    const char* className = lua->CheckString(1);
    vgui::Panel* panel = CreateLuaPanelByClassName(className);
    if (!panel)
    {
        lua->ReportErrorFormatted("vgui.Create failed to create the VGUI component (%s)", className);
        return 0;
    }
    panel->CreatedByLua = true;
    panel->SetAutoDelete(true);
    if (lua->TypeAt(2) == LuaType_Panel)
    {
        vgui::Panel* parent = PanelArg(lua, 2);
        if (IsValidLuaParent(parent))
            panel->SetParent(parent);
    }
    else
    {
        if (lua->TypeAt(2) != LuaType_Nil)
            lua->ReportErrorFormatted("bad argument #2 to 'Create' (Panel expected, got %s)", lua->TypeNameAt(2));
        panel->SetParent(GetMenuBasePanel());
    }
    if (lua->TypeAt(3) == LuaType_String)
        panel->SetName(lua->ToString(3));
    else if (lua->TypeAt(3) != LuaType_Nil)
        lua->ReportErrorFormatted("bad argument #3 to 'Create' (string expected, got %s)", lua->TypeNameAt(3));
    PushPanel(panel);
    panel->InvalidateLayout(false, false);
    return 1;
}
LUA_FUNCTION(vgui, Create, VguiCreate);
