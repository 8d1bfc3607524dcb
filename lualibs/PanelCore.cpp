// Panel methods: lifetime, hierarchy, geometry, names, the script table and
// the metamethods.
#include <cstdio>
#include <cstring>

#include "foyer/Globals.h"
#include "foyer/RootPanels.h"
#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "vgui/IPanel.h"
#include "vgui/PanelScript.h"
#include "vgui_controls/Controls.h"

namespace
{
// The live panel of argument 1, or RAISES "Tried to use a NULL Panel!".
vgui::Panel* LivePanel(ILuaRuntime* lua, int position = 1)
{
    vgui::Panel* panel = PanelArg(lua, position);
    if (!panel)
        LuaPanelClass().RaiseNull(lua);
    return panel;
}

int Coord(ILuaRuntime* lua, int position)
{
    return LuaNumberToCoord(lua->ToNumber(position));
}
} // namespace

bool IsValidLuaParent(vgui::Panel* panel)
{
    if (!panel || panel == GetOverlayPopupPanel())
        return true;
    // The menu base panel is asked for without its early warning.
    vgui::Panel* base = nullptr;
    if (vgui::ivgui())
    {
        // GetMenuBasePanel warns when it is missing; only compare when a
        // candidate is not script-made.
        if (!panel->CreatedByLua)
            base = GetMenuBasePanel();
    }
    if (panel == base)
        return true;
    return panel->CreatedByLua && !panel->IsMarkedForDeletion();
}

// ---- metamethods ----------------------------------------------------------------

static int PanelToString(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    if (!panel)
    {
        lua->PushString("Panel [NULL]");
        return 1;
    }
    char buffer[512];
    int x, y, wide, tall;
    panel->GetBounds(x, y, wide, tall);
    snprintf(buffer, sizeof(buffer), "Panel: [name:%s][class:%s][%i,%i,%i,%i]", panel->GetName(),
             panel->GetClassName(), x, y, wide, tall);
    lua->PushString(buffer);
    return 1;
}
LUA_METHOD(Panel, __tostring, PanelToString);

static int PanelIndex(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    if (panel)
    {
        // GetLuaTable may leave a value above the arguments: positions are absolute.
        int top = lua->GetTop();
        if (CLuaObject* table = panel->GetLuaTable())
        {
            if (table->PushMemberByStackKey(2))
            {
                if (lua->TypeAt(-1) != LuaType_Nil)
                    return 1;
                lua->Pop(1);
            }
        }
        lua->Pop(lua->GetTop() - top);
    }
    if (lua->LookupInMetatable(1, 2))
        return 1;
    if (!panel)
        return 0;
    size_t length = 0;
    const char* key = lua->CheckString(2, &length);
    if (length == 1 && (key[0] == 'x' || key[0] == 'X' || key[0] == 'y' || key[0] == 'Y'))
    {
        int x, y;
        panel->GetPos(x, y);
        lua->PushNumber((key[0] == 'x' || key[0] == 'X') ? x : y);
        return 1;
    }
    return 0;
}
LUA_METHOD(Panel, __index, PanelIndex);

static int PanelNewIndex(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanel(lua);
    if (lua->TypeAt(2) == LuaType_String)
    {
        size_t length = 0;
        const char* key = lua->ToString(2, &length);
        if (length == 1 && (key[0] == 'x' || key[0] == 'X' || key[0] == 'y' || key[0] == 'Y'))
        {
            int x, y;
            panel->GetPos(x, y);
            int value = Coord(lua, 3);
            if (key[0] == 'x' || key[0] == 'X')
                panel->SetPos(value, y);
            else
                panel->SetPos(x, value);
            return 0;
        }
    }
    int valueType = lua->TypeAt(3);
    int top = lua->GetTop();
    CLuaObject* table = panel->GetLuaTable();
    if (table)
        table->SetMemberFromStack(2, 3);
    lua->Pop(lua->GetTop() - top);
    if (valueType == LuaType_Function || valueType == LuaType_Nil)
        panel->RefreshLuaFunctionCache();
    return 0;
}
LUA_METHOD(Panel, __newindex, PanelNewIndex);

static int PanelEq(ILuaRuntime* lua)
{
    lua->PushBoolean(PanelArg(lua, 1) == PanelArg(lua, 2));
    return 1;
}
LUA_METHOD(Panel, __eq, PanelEq);

// ---- lifetime ----------------------------------------------------------------------

static int PanelRemove(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    if (!panel || !panel->CreatedByLua)
        return 0;
    panel->MarkForDeletion();
    if (vgui::Panel* parent = panel->GetParent())
        parent->InvalidateLayout(false, false);
    return 0;
}
LUA_METHOD(Panel, Remove, PanelRemove);

static int PanelIsValid(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    lua->PushBoolean(panel && (!panel->IsMarkedForDeletion() || panel->BeingRemoved));
    return 1;
}
LUA_METHOD(Panel, IsValid, PanelIsValid);
LUA_METHOD_ALIAS(Panel, Valid, IsValid);

static int PanelIsMarkedForDeletion(ILuaRuntime* lua)
{
    lua->PushBoolean(LivePanel(lua)->IsMarkedForDeletion());
    return 1;
}
LUA_METHOD(Panel, IsMarkedForDeletion, PanelIsMarkedForDeletion);

static int PanelGetTable(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    if (!panel)
        return 0;
    CLuaObject* table = panel->GetLuaTable();
    if (!table)
        return 0;
    table->Push();
    return 1;
}
LUA_METHOD(Panel, GetTable, PanelGetTable);

static int PanelPrepare(ILuaRuntime* lua)
{
    LivePanel(lua)->RefreshLuaFunctionCache();
    return 0;
}
LUA_METHOD(Panel, Prepare, PanelPrepare);

// ---- hierarchy -------------------------------------------------------------------------

static int PanelSetParent(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanel(lua);
    if (!panel->CreatedByLua || panel->IsMarkedForDeletion())
        return 0;
    vgui::Panel* parent = lua->TypeAt(2) == LuaType_Panel ? PanelArg(lua, 2) : GetMenuBasePanel();
    if (!IsValidLuaParent(parent))
        return 0;
    panel->SetParent(parent);
    return 0;
}
LUA_METHOD(Panel, SetParent, PanelSetParent);

static int PanelGetParent(ILuaRuntime* lua)
{
    vgui::Panel* parent = LivePanel(lua)->GetParent();
    if (!parent)
        return 0;
    PushPanel(parent);
    return 1;
}
LUA_METHOD(Panel, GetParent, PanelGetParent);

static int PanelGetChildren(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanel(lua);
    int count = panel->GetChildCount();
    lua->CreateTable(count, 0);
    int table = lua->GetTop();
    int next = 1;
    for (int i = 0; i < count; ++i)
    {
        vgui::Panel* child = panel->GetChild(i);
        if (!child || !child->CreatedByLua)
            continue;
        lua->PushNumber(next++);
        PushPanel(child);
        lua->SetTable(table);
    }
    return 1;
}
LUA_METHOD(Panel, GetChildren, PanelGetChildren);

static int PanelChildCount(ILuaRuntime* lua)
{
    lua->PushNumber(LivePanel(lua)->GetChildCount());
    return 1;
}
LUA_METHOD(Panel, ChildCount, PanelChildCount);

// ---- geometry ------------------------------------------------------------------------------

static int PanelGetPos(ILuaRuntime* lua)
{
    int x, y;
    LivePanel(lua)->GetPos(x, y);
    lua->PushNumber(x);
    lua->PushNumber(y);
    return 2;
}
LUA_METHOD(Panel, GetPos, PanelGetPos);

static int PanelSetPos(ILuaRuntime* lua)
{
    LivePanel(lua)->SetPos(Coord(lua, 2), Coord(lua, 3));
    return 0;
}
LUA_METHOD(Panel, SetPos, PanelSetPos);

static int PanelGetSize(ILuaRuntime* lua)
{
    int wide, tall;
    LivePanel(lua)->GetSize(wide, tall);
    lua->PushNumber(wide);
    lua->PushNumber(tall);
    return 2;
}
LUA_METHOD(Panel, GetSize, PanelGetSize);

static int PanelSetSize(ILuaRuntime* lua)
{
    LivePanel(lua)->SetSize(Coord(lua, 2), Coord(lua, 3));
    return 0;
}
LUA_METHOD(Panel, SetSize, PanelSetSize);

static int PanelLocalToScreen(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanel(lua);
    int x = Coord(lua, 2), y = Coord(lua, 3);
    panel->LocalToScreen(x, y);
    lua->PushNumber(x);
    lua->PushNumber(y);
    return 2;
}
LUA_METHOD(Panel, LocalToScreen, PanelLocalToScreen);

// ---- state ------------------------------------------------------------------------------------

static int PanelSetVisible(ILuaRuntime* lua)
{
    LivePanel(lua)->SetVisible(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetVisible, PanelSetVisible);

static int PanelIsVisible(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    lua->PushBoolean(panel && panel->IsVisible());
    return 1;
}
LUA_METHOD(Panel, IsVisible, PanelIsVisible);

static int PanelSetName(ILuaRuntime* lua)
{
    LivePanel(lua)->SetName(lua->ToString(2));
    return 0;
}
LUA_METHOD(Panel, SetName, PanelSetName);

static int PanelGetName(ILuaRuntime* lua)
{
    lua->PushString(LivePanel(lua)->GetName());
    return 1;
}
LUA_METHOD(Panel, GetName, PanelGetName);

static int PanelGetClassName(ILuaRuntime* lua)
{
    lua->PushString(LivePanel(lua)->GetClassName());
    return 1;
}
LUA_METHOD(Panel, GetClassName, PanelGetClassName);

static int PanelInvalidateLayout(ILuaRuntime* lua)
{
    LivePanel(lua)->InvalidateLayout(lua->ToBoolean(2), false);
    return 0;
}
LUA_METHOD(Panel, InvalidateLayout, PanelInvalidateLayout);

static int PanelSetMouseInputEnabled(ILuaRuntime* lua)
{
    LivePanel(lua)->SetMouseInputEnabled(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetMouseInputEnabled, PanelSetMouseInputEnabled);

static int PanelRequestFocus(ILuaRuntime* lua)
{
    LivePanel(lua)->RequestFocus();
    return 0;
}
LUA_METHOD(Panel, RequestFocus, PanelRequestFocus);

static int PanelSetWorldClicker(ILuaRuntime* lua)
{
    LivePanel(lua)->SetWorldClicker(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetWorldClicker, PanelSetWorldClicker);
