// Panel methods: the metamethods, lifetime, the hierarchy and the script
// table.
#include <cstdio>
#include <cstring>
#include <vector>

#include "foyer/Globals.h"
#include "foyer/RootPanels.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "lualibs/PanelClass.h"
#include "vgui/IPanel.h"
#include "vgui/IVGui.h"
#include "vgui_controls/Controls.h"

// These functions give scripts a panel's fields, lifetime and place in the hierarchy. Methods that
// must answer for a dead handle read it with PanelArg and test for null; others use LivePanelArg,
// which raises. Field writes go through __newindex into the panel's script table, and __index
// reads that table before the class methods and the x and y coordinates. Removal and reparenting
// act on script-made panels only and silently ignore others, while a new parent must also pass the
// test below.
bool IsValidLuaParent(vgui::Panel* panel)
{
    if (!panel)
        return true;
    if (panel->CreatedByLua)
        return !panel->IsMarkedForDeletion();
    // Root panels are never made by scripts.
    return panel == GetOverlayPopupPanel() || panel == GetMenuBasePanel();
}

// Checks root's direct children first, then walks the tree, checking the direct children of each
// node as it is reached. If root holds A and B, B is named "ok" and A contains another "ok", the
// result is B, although A comes first in child order.
vgui::Panel* FindChildByNameRecursive(const char* name, vgui::Panel* root)
{
    vgui::IPanel* panels = vgui::ipanel();
    if (!name || !root || !root->GetVPanel() || !panels)
        return nullptr;
    const char* module = vgui::GetControlsModuleName();
    // A script panel of that name among the direct children of a node.
    auto directMatch = [&](vgui::VPANEL node) -> vgui::Panel* {
        for (int i = 0, count = panels->GetChildCount(node); i < count; ++i)
        {
            vgui::Panel* child = panels->GetPanel(panels->GetChild(node, i), module);
            // An unnamed panel does not match even when the wanted name is empty. GetPanel gives
            // null for a child of another module, so it cannot match here, but the walk below
            // still descends into it by its VPANEL.
            if (child && child->CreatedByLua && child->GetName()[0] && strcmp(child->GetName(), name) == 0)
                return child;
        }
        return nullptr;
    };
    if (vgui::Panel* found = directMatch(root->GetVPanel()))
        return found;
    // Depth-first without recursion, so a deep chain of panels cannot run
    // the native stack out. Nothing here runs scripts: the tree holds still.
    struct Step
    {
        vgui::VPANEL node;
        int next;
    };
    std::vector<Step> path{{root->GetVPanel(), 0}};
    while (!path.empty())
    {
        Step& step = path.back();
        if (step.next >= panels->GetChildCount(step.node))
        {
            path.pop_back();
            continue;
        }
        // The index advances before the push below, because push_back may move the vector's
        // storage and leave step dangling. Nothing may use step after that push.
        vgui::VPANEL child = panels->GetChild(step.node, step.next++);
        if (!child)
            continue;
        if (vgui::Panel* found = directMatch(child))
            return found;
        path.push_back({child, 0});
    }
    return nullptr;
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
    // An overlong name or class name is cut to fit the buffer, and snprintf still terminates the
    // text.
    snprintf(buffer, sizeof(buffer), "Panel: [name:%s][class:%s][%i,%i,%i,%i]", panel->GetName(),
             panel->GetClassName(), x, y, wide, tall);
    lua->PushString(buffer);
    return 1;
}
LUA_METHOD(Panel, __tostring, PanelToString);

// Accepts the letter in either case: 'x' is 120, and 120 - 32 = 88 is 'X'. The length test comes
// first, so longer keys such as "xy" fail.
static bool IsCoordinateKey(const char* key, size_t length, char lower)
{
    return length == 1 && (key[0] == lower || key[0] == lower - ('a' - 'A'));
}

// Lookup order is script table, class methods, then coordinates. A field that a script stored
// under a method's name therefore hides the method for that panel.
static int PanelIndex(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    if (panel)
    {
        // GetLuaTable may leave the new userdata above the arguments.
        int top = lua->GetTop();
        if (CLuaObject* table = panel->GetLuaTable())
        {
            if (table->PushMemberByStackKey(2))
                return 1;
        }
        lua->Pop(lua->GetTop() - top);
    }
    // The methods; a dead handle gets only these.
    if (lua->LookupInMetatable(1, 2))
        return 1;
    if (!panel)
        return 0;
    size_t length = 0;
    // Reached only when the table and the methods had no answer, so a missing field whose key has
    // no string form raises here instead of reading as nil.
    const char* key = lua->CheckString(2, &length);
    bool isX = IsCoordinateKey(key, length, 'x');
    if (isX || IsCoordinateKey(key, length, 'y'))
    {
        int x, y;
        panel->GetPos(x, y);
        lua->PushNumber(isX ? x : y);
        return 1;
    }
    return 0;
}
LUA_METHOD(Panel, __index, PanelIndex);

// Assigning x or y moves the panel and stores nothing in the script table; the other axis keeps
// its value. With the panel at (10, 20), setting y to 50 calls SetPos(10, 50).
static int PanelNewIndex(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    // The type is tested before ToString because Lua's string conversion can rewrite a number in
    // place, and field 1 would then be stored under "1".
    if (lua->TypeAt(2) == LuaType_String)
    {
        size_t length = 0;
        const char* key = lua->ToString(2, &length);
        bool isX = IsCoordinateKey(key, length, 'x');
        if (isX || IsCoordinateKey(key, length, 'y'))
        {
            int x, y;
            panel->GetPos(x, y);
            int value = PanelCoordArg(lua, 3);
            panel->SetPos(isX ? value : x, isX ? y : value);
            return 0;
        }
    }
    int valueType = lua->TypeAt(3);
    int top = lua->GetTop();
    if (CLuaObject* table = panel->GetLuaTable())
        table->SetMemberFromStack(2, 3);
    lua->Pop(lua->GetTop() - top);
    // Storing a function or clearing a field can change which script functions the panel has, so
    // the cached ones are looked up again.
    if (valueType == LuaType_Function || valueType == LuaType_Nil)
        panel->RefreshLuaFunctionCache();
    return 0;
}
LUA_METHOD(Panel, __newindex, PanelNewIndex);

static int PanelEq(ILuaRuntime* lua)
{
    // Compares the panels, not the userdata. Two dead handles both read as null and so compare
    // equal.
    lua->PushBoolean(PanelArg(lua, 1) == PanelArg(lua, 2));
    return 1;
}
LUA_METHOD(Panel, __eq, PanelEq);

// ---- lifetime ----------------------------------------------------------------------

static int PanelRemove(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    // A dead handle is ignored rather than raised, so removing a panel twice does no harm.
    if (!panel || !panel->CreatedByLua)
        return 0;
    // Deletion waits for the next frame: callers up the stack keep a live panel.
    panel->MarkForDeletion();
    if (vgui::Panel* parent = panel->GetParent())
        parent->InvalidateLayout(false, false);
    return 0;
}
LUA_METHOD(Panel, Remove, PanelRemove);

static int PanelIsValid(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    // A panel marked for deletion is already invalid to scripts, except while BeingRemoved is set.
    lua->PushBoolean(panel && (!panel->IsMarkedForDeletion() || panel->BeingRemoved));
    return 1;
}
LUA_METHOD(Panel, IsValid, PanelIsValid);
LUA_METHOD_ALIAS(Panel, Valid, IsValid);

static int PanelIsMarkedForDeletion(ILuaRuntime* lua)
{
    lua->PushBoolean(LivePanelArg(lua)->IsMarkedForDeletion());
    return 1;
}
LUA_METHOD(Panel, IsMarkedForDeletion, PanelIsMarkedForDeletion);

// Writes that a script makes directly to this table bypass __newindex: x and y do not move the
// panel, and the function cache is not refreshed. Prepare performs that refresh on request.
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
    LivePanelArg(lua)->RefreshLuaFunctionCache();
    return 0;
}
LUA_METHOD(Panel, Prepare, PanelPrepare);

// ---- hierarchy -------------------------------------------------------------------------

static int PanelSetParent(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    if (!panel->CreatedByLua || panel->IsMarkedForDeletion())
        return 0;
    // Any value that is not a Panel, nil included, selects the menu base panel. A dead Panel
    // handle gives null instead, which IsValidLuaParent accepts, so the panel is left without a
    // parent.
    vgui::Panel* parent = lua->TypeAt(2) == LuaType_Panel ? PanelArg(lua, 2) : GetMenuBasePanel();
    if (!IsValidLuaParent(parent))
        return 0;
    // Neither the panel itself nor one of its descendants: no cycles.
    if (parent && (parent == panel || parent->HasParent(panel->GetVPanel())))
        return 0;
    panel->SetParent(parent);
    return 0;
}
LUA_METHOD(Panel, SetParent, PanelSetParent);

static int PanelGetParent(ILuaRuntime* lua)
{
    vgui::Panel* parent = LivePanelArg(lua)->GetParent();
    if (!parent)
        return 0;
    // The parent is pushed even when no script made it, unlike the children handed out by
    // GetChildren and GetChild.
    PushPanel(parent);
    return 1;
}
LUA_METHOD(Panel, GetParent, PanelGetParent);

static int PanelHasParent(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua, 1);
    vgui::Panel* other = LivePanelArg(lua, 2);
    lua->PushBoolean(panel->HasParent(other->GetVPanel()));
    return 1;
}
LUA_METHOD(Panel, HasParent, PanelHasParent);

static int PanelGetChildren(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    int count = panel->GetChildCount();
    lua->CreateTable(count, 0);
    int table = lua->GetTop();
    // Numbered apart from i so that skipped children leave no holes: script, engine and script
    // panels in a row yield entries 1 and 2.
    int next = 1;
    // Pushing runs no script that could delete a panel: children are read by index.
    for (int i = 0; i < panel->GetChildCount(); ++i)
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

static int PanelHasChildren(ILuaRuntime* lua)
{
    lua->PushBoolean(LivePanelArg(lua)->GetChildCount() != 0);
    return 1;
}
LUA_METHOD(Panel, HasChildren, PanelHasChildren);

static int PanelChildCount(ILuaRuntime* lua)
{
    // Counts children of every origin, so the number can exceed the entries in GetChildren. It is
    // the bound for GetChild, which uses the same indexing.
    lua->PushNumber(LivePanelArg(lua)->GetChildCount());
    return 1;
}
LUA_METHOD(Panel, ChildCount, PanelChildCount);

static int PanelGetChild(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    int index = LuaNumberToInt(lua->CheckNumber(2));
    int count = panel->GetChildCount();
    // From the end when negative (index + count cannot overflow: count >= 0).
    if (index < 0)
        index += count;
    // Indices start at 0. With three children, -1 becomes 2, the last one, while -4 becomes -1 and
    // returns nothing.
    if (index < 0 || index >= count)
        return 0;
    vgui::Panel* child = panel->GetChild(index);
    if (!child || !child->CreatedByLua)
        return 0;
    PushPanel(child);
    return 1;
}
LUA_METHOD(Panel, GetChild, PanelGetChild);

static int PanelFind(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    vgui::Panel* found = FindChildByNameRecursive(lua->CheckString(2), panel);
    if (!found)
        return 0;
    PushPanel(found);
    return 1;
}
LUA_METHOD(Panel, Find, PanelFind);

// ---- deprecated and inert ----------------------------------------------------------------

static int PanelLoadControlsFromString(ILuaRuntime* lua)
{
    lua->ReportErrorFormatted("Panel:LoadControlsFromString is deprecated. Do not use it.");
    return 0;
}
LUA_METHOD(Panel, LoadControlsFromString, PanelLoadControlsFromString);

static int PanelLoadControlsFromFile(ILuaRuntime* lua)
{
    lua->ReportErrorFormatted("Panel:LoadControlsFromFile is deprecated. Do not use it.");
    return 0;
}
LUA_METHOD(Panel, LoadControlsFromFile, PanelLoadControlsFromFile);

// Accepts the call without looking at its arguments, so even a dead handle does not raise.
static int PanelAddText(ILuaRuntime*)
{
    return 0;
}
LUA_METHOD(Panel, AddText, PanelAddText);
