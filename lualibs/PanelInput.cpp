// Panel methods: input, focus, popups and modality.
#include "lua/LuaUser.h"
#include "lualibs/PanelClass.h"
#include "tier0/dbg.h"
#include "vgui/IInput.h"
#include "vgui_controls/Controls.h"

// Script functions that pass input, focus, popup and modal requests on to the panel LivePanelArg
// returns for the call. Modality depends on popup state: DoModal goes through only for a panel
// that is already a popup, so a script calls MakePopup first.
static int PanelSetMouseInputEnabled(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetMouseInputEnabled(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetMouseInputEnabled, PanelSetMouseInputEnabled);

static int PanelRequestFocus(ILuaRuntime* lua)
{
    LivePanelArg(lua)->RequestFocus();
    return 0;
}
LUA_METHOD(Panel, RequestFocus, PanelRequestFocus);

static int PanelSetWorldClicker(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetWorldClicker(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetWorldClicker, PanelSetWorldClicker);

static int PanelMakePopup(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    panel->MakePopup(true, false);
    // A popup made from script takes both mouse and keyboard input, whatever the panel had set
    // before.
    panel->SetMouseInputEnabled(true);
    panel->SetKeyBoardInputEnabled(true);
    return 0;
}
LUA_METHOD(Panel, MakePopup, PanelMakePopup);

static int PanelIsPopup(ILuaRuntime* lua)
{
    lua->PushBoolean(LivePanelArg(lua)->IsPopup());
    return 1;
}
LUA_METHOD(Panel, IsPopup, PanelIsPopup);

static int PanelDoModal(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    if (!panel->IsPopup())
    {
        DevMsg("Disallowing DoModal on panel %s/%s, its not a popup!\n", panel->GetClassName(), panel->GetName());
        return 0;
    }
    panel->DoModal();
    return 0;
}
LUA_METHOD(Panel, DoModal, PanelDoModal);

static int PanelIsModal(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    // With no input interface the modal surface counts as 0, and the test against 0 keeps "nothing
    // is modal" from matching a panel handle.
    vgui::VPANEL modal = vgui::input() ? vgui::input()->GetAppModalSurface() : 0;
    lua->PushBoolean(modal != 0 && modal == panel->GetVPanel());
    return 1;
}
LUA_METHOD(Panel, IsModal, PanelIsModal);
