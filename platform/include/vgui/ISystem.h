// Operating-system services of the panel system, "VGUI_System010".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_SYSTEM_INTERFACE_VERSION "VGUI_System010"

namespace vgui
{
class ISystem
{
public:
    // The panel system's clock in seconds.
    virtual double GetCurrentTime() = 0;
    // The same clock in milliseconds.
    virtual long GetTimeMillis() = 0;
    virtual void ShellExecute(const char* command, const char* file) = 0;
    // A wide text of length characters (a copy is kept).
    virtual void SetClipboardText(const wchar_t* text, int length) = 0;

protected:
    ~ISystem() = default;
};
} // namespace vgui

using VGUI_System = vgui::ISystem;
