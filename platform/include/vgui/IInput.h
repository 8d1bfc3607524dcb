// Input state of the panel system, "VGUI_Input005".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_INPUT_INTERFACE_VERSION "VGUI_Input005"

namespace vgui
{
class IInput
{
public:
    virtual void GetCursorPos(int& x, int& y) = 0;
    virtual void SetCursorPos(int x, int y) = 0;
    virtual VPANEL GetFocus() = 0;

protected:
    ~IInput() = default;
};
} // namespace vgui

using VGUI_Input = vgui::IInput;
