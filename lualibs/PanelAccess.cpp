// Reading and pushing Panel values, and the class's collection hook.
#include "foyer/Globals.h"
#include "lua/LuaClass.h"
#include "lua/LuaUser.h"
#include "vgui/PanelScript.h"

vgui::Panel* PanelArg(ILuaRuntime* lua, int position)
{
    if (!lua)
        return nullptr;
    auto* cell = static_cast<vgui::PanelHandle*>(LuaPanelClass().Get(lua, position));
    return cell ? cell->panel : nullptr;
}

vgui::Panel* PanelArg(int position)
{
    return PanelArg(g_pMenuLua, position);
}

void PushPanel(vgui::Panel* panel)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
        return;
    if (!panel)
    {
        lua->PushNil();
        return;
    }
    panel->PushLuaObject(&LuaPanelClass());
}

// The userdata goes: its cell is freed; a live panel forgets the cell and
// makes a new userdata at its next push.
static int PanelGc(ILuaRuntime* lua)
{
    auto* cell = static_cast<vgui::PanelHandle*>(LuaPanelClass().Get(lua, 1));
    if (!cell)
        return 0;
    if (cell->panel && cell->panel->HandleCell == cell)
        cell->panel->HandleCell = nullptr;
    cell->panel = nullptr;
    delete cell;
    lua->SetTypedUserdataPointer(1, nullptr);
    return 0;
}
LUA_METHOD(Panel, __gc, PanelGc);
