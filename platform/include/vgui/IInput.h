// Input state of the panel system, "VGUI_Input005": cursor, hovered panel,
// focus, capture, the application-modal panel and the button states.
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
    // Moves the keyboard focus: "KillFocus" to the old panel, "SetFocus" to
    // the new one (0 clears the focus).
    virtual void RequestFocus(VPANEL panel) = 0;
    virtual VPANEL GetMouseOver() = 0;
    // Mouse input goes to this panel until released (0).
    virtual void SetMouseCapture(VPANEL panel) = 0;
    virtual VPANEL GetMouseCapture() = 0;
    virtual void SetAppModalSurface(VPANEL panel) = 0;
    virtual void ReleaseAppModalSurface() = 0;
    virtual VPANEL GetAppModalSurface() = 0;

    // Button codes (inputsystem/ButtonCode.h): down now, and the edges of
    // the current frame.
    virtual bool IsMouseDown(int code) = 0;
    virtual bool WasMousePressed(int code) = 0;
    virtual bool WasMouseDoublePressed(int code) = 0;
    virtual bool WasMouseReleased(int code) = 0;
    virtual bool IsKeyDown(int code) = 0;
    virtual bool WasKeyPressed(int code) = 0;
    virtual bool WasKeyReleased(int code) = 0;
    virtual bool WasKeyTyped(int code) = 0;

protected:
    ~IInput() = default;
};
} // namespace vgui

using VGUI_Input = vgui::IInput;
