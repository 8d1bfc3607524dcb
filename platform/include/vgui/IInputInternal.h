// The engine's feed of input events into the panel system, "VGUI_InputInternal001".
#pragma once

#include "vgui/VGUI.h"

#define VGUI_INPUTINTERNAL_INTERFACE_VERSION "VGUI_InputInternal001"

// Callers in other libraries reach these methods through the virtual table, so their order and
// signatures must stay the same on both sides for one version string.
class IInputInternal
{
public:
    virtual void SetMouseButtonState(int mouseCode, bool pressed) = 0;
    virtual void GetCursorPos(int& x, int& y) = 0;
    virtual void SetCursorPos(int x, int y) = 0;
    virtual bool InternalCursorMoved(int x, int y) = 0;
    virtual bool InternalMousePressed(int mouseCode) = 0;
    virtual bool InternalMouseDoublePressed(int mouseCode) = 0;
    virtual bool InternalMouseReleased(int mouseCode) = 0;
    virtual bool InternalMouseWheeled(int delta) = 0;
    virtual bool InternalKeyCodePressed(int keyCode) = 0;
    virtual void InternalKeyCodeTyped(int keyCode) = 0;
    // Takes a wide character, whereas InternalKeyCodeTyped takes a key code.
    virtual void InternalKeyTyped(wchar_t unichar) = 0;
    virtual bool InternalKeyCodeReleased(int keyCode) = 0;

protected:
    // Protected and non-virtual: code holding only this interface pointer cannot delete the object
    // behind it.
    ~IInputInternal() = default;
};

using VGUI_InputInternal = IInputInternal;
