/*
 * Answers the paint and input questions with constants, and hands a mouse press to the menu
 * state's scripts, looking hook.Call up afresh each time and dropping the press when that lookup
 * fails.
 */
#include "foyer/PanelGates.h"

#include "foyer/Globals.h"
#include "lua/LuaObject.h"
#include "vgui/PanelScript.h"

bool IsPanelPaintBlocked()
{
    return false;
}

bool IsMouseCodeAllowed(int)
{
    return true;
}

bool IsKeyCodeAllowed(int)
{
    return true;
}

void CallVGUIMousePressedHook(vgui::Panel* panel, int code)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !lua->GlobalTable())
        return;
    CLuaObject hook;
    hook.SetFromGlobal("hook");
    if (!hook.IsTable())
        return;
    CLuaObject call;
    hook.GetMember("Call", &call);
    if (!call.IsFunction())
        return;
    call.Push();
    lua->PushString("VGUIMousePressed");
    lua->PushNil();
    PushPanel(panel);
    lua->PushNumber(code);
    // The four arguments pushed after the function; no results are kept.
    lua->Call(4, 0);
}
