// The menu-state globals of the root panels: the overlay panel and the frame
// time its paint measures.
#include "foyer/RootPanels.h"
#include "lua/LuaUser.h"
#include "vgui/PanelScript.h"

static int GlobalGetOverlayPanel(ILuaRuntime*)
{
    PushPanel(GetOverlayPopupPanel());
    return 1;
}
LUA_GLOBAL_FUNCTION(GetOverlayPanel, GlobalGetOverlayPanel);

static int GlobalFrameTime(ILuaRuntime* lua)
{
    lua->PushNumber(g_MenuFrameTime);
    return 1;
}
LUA_GLOBAL_FUNCTION(FrameTime, GlobalFrameTime);
