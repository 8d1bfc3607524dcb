// Shared by the source files of the script class Panel: the dead-handle
// preamble, the number arguments, and the helpers other libraries use.
#pragma once

#include "lua/ILuaRuntime.h"
#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "vgui/PanelScript.h"

// The live panel of the Panel value at position. A dead handle RAISES "Tried
// to use a NULL Panel!"; a value of another type RAISES the type error.
inline vgui::Panel* LivePanelArg(ILuaRuntime* lua, int position = 1)
{
    vgui::Panel* panel = PanelArg(lua, position);
    if (!panel)
        LuaPanelClass().RaiseNull(lua);
    return panel;
}

// A position, size or margin argument: anything that is not a number reads
// as 0; truncated toward zero, saturated.
inline int PanelCoordArg(ILuaRuntime* lua, int position)
{
    return LuaNumberToCoord(lua->ToNumber(position));
}

// The same, RAISING the argument error for a value that is not a number.
inline int PanelCheckedCoordArg(ILuaRuntime* lua, int position)
{
    return LuaNumberToCoord(lua->CheckNumber(position));
}

// Whether a panel may become the parent of a script panel: none, the menu
// base panel, the overlay popup panel, or a live script panel that is not
// marked for deletion.
bool IsValidLuaParent(vgui::Panel* panel);

// A script panel named name (case-sensitive) among root's direct children,
// else the first found depth-first in child order in each child's subtree
// (children of other modules are searched too); null when there is none.
vgui::Panel* FindChildByNameRecursive(const char* name, vgui::Panel* root);

// A new panel, without a parent, of a script class name (any case), or null.
vgui::Panel* CreateLuaPanelByClassName(const char* className);
