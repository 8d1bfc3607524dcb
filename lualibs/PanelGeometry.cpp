// Panel methods: geometry, visibility and state, names, layout and docking.
#include <algorithm>
#include <cstdint>

#include "lua/LuaUser.h"
#include "lualibs/PanelClass.h"
#include "vgui/IInput.h"
#include "vgui_controls/Controls.h"

namespace
{
// The methods resolve the panel, convert script numbers and pass them on, or read values back and
// push them with PushTwo and PushFour, whose return value is the result count for the runtime.
// Coordinate setters read a bad argument as 0, whereas dock margins and padding raise. IsVisible
// and IsEnabled answer for a dead handle; the others raise. Docking settings are kept in fields of
// the panel, and ChildrenExtent reads the padding from there when it measures the children.
int PushTwo(ILuaRuntime* lua, double a, double b)
{
    lua->PushNumber(a);
    lua->PushNumber(b);
    return 2;
}

// The array order becomes the order of the script's results: x, y, width, height for bounds, and
// the stored order for margins and padding.
int PushFour(ILuaRuntime* lua, const int values[4])
{
    for (int i = 0; i < 4; ++i)
        lua->PushNumber(values[i]);
    return 4;
}

// The far edges of the visible children that are not marked for deletion,
// plus the right and bottom padding. Children of other modules do not count.
void ChildrenExtent(vgui::Panel* panel, int& wide, int& tall)
{
    // Sums are 64-bit so that a position plus a size cannot overflow. Starting at 0 means children
    // lying wholly at negative coordinates add nothing. Children at (10, 10) sized 100 by 20 and
    // at (50, 40) sized 80 by 30, with right and bottom padding of 5, give max(110, 130) + 5 = 135
    // wide and max(30, 70) + 5 = 75 tall.
    int64_t right = 0, bottom = 0;
    for (int i = 0, count = panel->GetChildCount(); i < count; ++i)
    {
        vgui::Panel* child = panel->GetChild(i);
        if (!child || !child->IsVisible() || child->IsMarkedForDeletion())
            continue;
        int x, y, w, t;
        child->GetBounds(x, y, w, t);
        right = std::max<int64_t>(right, int64_t(x) + w);
        bottom = std::max<int64_t>(bottom, int64_t(y) + t);
    }
    right += panel->DockPadding[2];
    bottom += panel->DockPadding[3];
    // Brings the 64-bit sums back into int range. The result can be negative only through negative
    // padding, since both edges start at 0.
    wide = int(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX));
    tall = int(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX));
}
} // namespace

// ---- geometry ------------------------------------------------------------------------------

static int PanelGetPos(ILuaRuntime* lua)
{
    int x, y;
    LivePanelArg(lua)->GetPos(x, y);
    return PushTwo(lua, x, y);
}
LUA_METHOD(Panel, GetPos, PanelGetPos);

// Both coordinates are always set: a call with only 5 moves the panel to (5, 0), not along x
// alone.
static int PanelSetPos(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetPos(PanelCoordArg(lua, 2), PanelCoordArg(lua, 3));
    return 0;
}
LUA_METHOD(Panel, SetPos, PanelSetPos);

static int PanelGetSize(ILuaRuntime* lua)
{
    int wide, tall;
    LivePanelArg(lua)->GetSize(wide, tall);
    return PushTwo(lua, wide, tall);
}
LUA_METHOD(Panel, GetSize, PanelGetSize);

static int PanelSetSize(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetSize(PanelCoordArg(lua, 2), PanelCoordArg(lua, 3));
    return 0;
}
LUA_METHOD(Panel, SetSize, PanelSetSize);

static int PanelGetWide(ILuaRuntime* lua)
{
    lua->PushNumber(LivePanelArg(lua)->GetWide());
    return 1;
}
LUA_METHOD(Panel, GetWide, PanelGetWide);

static int PanelGetTall(ILuaRuntime* lua)
{
    lua->PushNumber(LivePanelArg(lua)->GetTall());
    return 1;
}
LUA_METHOD(Panel, GetTall, PanelGetTall);

static int PanelGetBounds(ILuaRuntime* lua)
{
    int bounds[4];
    LivePanelArg(lua)->GetBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
    return PushFour(lua, bounds);
}
LUA_METHOD(Panel, GetBounds, PanelGetBounds);

static int PanelSetMinimumSize(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetMinimumSize(PanelCoordArg(lua, 2), PanelCoordArg(lua, 3));
    return 0;
}
LUA_METHOD(Panel, SetMinimumSize, PanelSetMinimumSize);

static int PanelLocalToScreen(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    int x = PanelCoordArg(lua, 2), y = PanelCoordArg(lua, 3);
    // Converts x and y in place, so the pushed values are the converted ones.
    panel->LocalToScreen(x, y);
    return PushTwo(lua, x, y);
}
LUA_METHOD(Panel, LocalToScreen, PanelLocalToScreen);

static int PanelScreenToLocal(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    int x = PanelCoordArg(lua, 2), y = PanelCoordArg(lua, 3);
    panel->ScreenToLocal(x, y);
    return PushTwo(lua, x, y);
}
LUA_METHOD(Panel, ScreenToLocal, PanelScreenToLocal);

static int PanelCursorPos(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    int x = 0, y = 0;
    if (vgui::input())
        vgui::input()->GetCursorPos(x, y);
    // Without an input interface the point stays (0, 0), and the script gets the screen origin in
    // the panel's coordinates.
    panel->ScreenToLocal(x, y);
    return PushTwo(lua, x, y);
}
LUA_METHOD(Panel, CursorPos, PanelCursorPos);

static int PanelGetZPos(ILuaRuntime* lua)
{
    lua->PushNumber(LivePanelArg(lua)->GetZPos());
    return 1;
}
LUA_METHOD(Panel, GetZPos, PanelGetZPos);

static int PanelSetZPos(ILuaRuntime* lua)
{
    // A missing or non-number argument reads as 0 here too.
    LivePanelArg(lua)->SetZPos(LuaNumberToInt(lua->ToNumber(2)));
    return 0;
}
LUA_METHOD(Panel, SetZPos, PanelSetZPos);

static int PanelMoveToFront(ILuaRuntime* lua)
{
    LivePanelArg(lua)->MoveToFront();
    return 0;
}
LUA_METHOD(Panel, MoveToFront, PanelMoveToFront);

static int PanelMoveToBack(ILuaRuntime* lua)
{
    LivePanelArg(lua)->MoveToBack();
    return 0;
}
LUA_METHOD(Panel, MoveToBack, PanelMoveToBack);

static int PanelChildrenSize(ILuaRuntime* lua)
{
    int wide, tall;
    ChildrenExtent(LivePanelArg(lua), wide, tall);
    return PushTwo(lua, wide, tall);
}
LUA_METHOD(Panel, ChildrenSize, PanelChildrenSize);

static int PanelSizeToChildren(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    // A missing flag counts as false, so a call without arguments resizes nothing.
    bool sizeWide = lua->ToBoolean(2);
    bool sizeTall = lua->ToBoolean(3);
    int wide, tall;
    ChildrenExtent(panel, wide, tall);
    // Both extents are measured before either side changes, so setting the width cannot affect the
    // measured height. A negative extent leaves its side as it was.
    if (wide >= 0 && sizeWide)
        panel->SetWide(wide);
    if (tall >= 0 && sizeTall)
        panel->SetTall(tall);
    return 0;
}
LUA_METHOD(Panel, SizeToChildren, PanelSizeToChildren);

// ---- names -----------------------------------------------------------------------------------

static int PanelSetName(ILuaRuntime* lua)
{
    // Not checked: a value without a string form clears the name.
    LivePanelArg(lua)->SetName(lua->ToString(2));
    return 0;
}
LUA_METHOD(Panel, SetName, PanelSetName);

static int PanelGetName(ILuaRuntime* lua)
{
    lua->PushString(LivePanelArg(lua)->GetName());
    return 1;
}
LUA_METHOD(Panel, GetName, PanelGetName);

static int PanelGetClassName(ILuaRuntime* lua)
{
    lua->PushString(LivePanelArg(lua)->GetClassName());
    return 1;
}
LUA_METHOD(Panel, GetClassName, PanelGetClassName);

// ---- visibility and state ----------------------------------------------------------------------

static int PanelSetVisible(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetVisible(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetVisible, PanelSetVisible);

static int PanelIsVisible(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    // A dead handle counts as not visible, so scripts can ask without checking validity first.
    lua->PushBoolean(panel && panel->IsVisible());
    return 1;
}
LUA_METHOD(Panel, IsVisible, PanelIsVisible);

static int PanelSetEnabled(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetEnabled(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetEnabled, PanelSetEnabled);

static int PanelIsEnabled(ILuaRuntime* lua)
{
    vgui::Panel* panel = PanelArg(lua, 1);
    // A dead handle reports true here, the opposite of IsVisible.
    lua->PushBoolean(!panel || panel->IsEnabled());
    return 1;
}
LUA_METHOD(Panel, IsEnabled, PanelIsEnabled);

static int PanelSetAutoDelete(ILuaRuntime* lua)
{
    LivePanelArg(lua)->SetAutoDelete(lua->ToBoolean(2));
    return 0;
}
LUA_METHOD(Panel, SetAutoDelete, PanelSetAutoDelete);

// ---- layout and docking ---------------------------------------------------------------------------

static int PanelInvalidateLayout(ILuaRuntime* lua)
{
    // True lays the panel out at once; false or a missing argument leaves it to a later layout
    // pass.
    LivePanelArg(lua)->InvalidateLayout(lua->ToBoolean(2), false);
    return 0;
}
LUA_METHOD(Panel, InvalidateLayout, PanelInvalidateLayout);

// No range check is made: 260 is stored as 4 and -1 as 255, and GetDock returns that stored byte.
// A value that is not a number raises before the field changes.
static int PanelDock(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    // The low 8 bits of the saturated number, stored as they come.
    panel->DockType = uint8_t(uint32_t(LuaNumberToInt(lua->CheckNumber(2))) & 0xFFu);
    // Asks for a later layout, not an immediate one, so several changes in a row can share one
    // pass.
    panel->InvalidateLayout(false, false);
    return 0;
}
LUA_METHOD(Panel, Dock, PanelDock);

static int PanelGetDock(ILuaRuntime* lua)
{
    lua->PushNumber(LivePanelArg(lua)->DockType);
    return 1;
}
LUA_METHOD(Panel, GetDock, PanelGetDock);

static int PanelDockMargin(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    // All four arguments are read into a local array first because each read can raise. A bad
    // fourth value then leaves the old margins whole instead of three new ones and one old.
    int values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = PanelCheckedCoordArg(lua, 2 + i);
    std::copy(values, values + 4, panel->DockMargin);
    return 0;
}
LUA_METHOD(Panel, DockMargin, PanelDockMargin);

static int PanelGetDockMargin(ILuaRuntime* lua)
{
    return PushFour(lua, LivePanelArg(lua)->DockMargin);
}
LUA_METHOD(Panel, GetDockMargin, PanelGetDockMargin);

static int PanelDockPadding(ILuaRuntime* lua)
{
    vgui::Panel* panel = LivePanelArg(lua);
    int values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = PanelCheckedCoordArg(lua, 2 + i);
    // Arguments 2 to 5 land in indices 0 to 3. ChildrenExtent adds index 2 to the width and index
    // 3 to the height, so padding of 1, 2, 3, 4 adds 3 and 4.
    std::copy(values, values + 4, panel->DockPadding);
    return 0;
}
LUA_METHOD(Panel, DockPadding, PanelDockPadding);

static int PanelGetDockPadding(ILuaRuntime* lua)
{
    return PushFour(lua, LivePanelArg(lua)->DockPadding);
}
LUA_METHOD(Panel, GetDockPadding, PanelGetDockPadding);
