// Questions the changed panel code asks before it paints a panel or handles
// input, and the script hook of a mouse press anywhere on the screen.
#pragma once

namespace vgui
{
class Panel;
}

// Always false: panel painting is never blocked.
bool IsPanelPaintBlocked();
// Always true.
bool IsMouseCodeAllowed(int code);
bool IsKeyCodeAllowed(int code);
// hook.Call("VGUIMousePressed", nil, panel or nil, code) in the menu state,
// when there is one with a hook table and a hook.Call function.
void CallVGUIMousePressedHook(vgui::Panel* panel, int code);
