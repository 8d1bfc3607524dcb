// The engine's input system, "InputSystemVersion001": every button and
// analog value it reads, and the names of button codes.
#pragma once

#include "inputsystem/ButtonCode.h"

#define INPUTSYSTEM_INTERFACE_VERSION "InputSystemVersion001"

class IInputSystem
{
public:
    virtual bool IsButtonDown(ButtonCode_t code) const = 0;
    virtual int GetAnalogValue(AnalogCode_t code) const = 0;
    // The engine's name of a button ("A", "SPACE", "MOUSE1"); never null.
    virtual const char* ButtonCodeToString(ButtonCode_t code) const = 0;
    // The code of a name (any case), BUTTON_CODE_INVALID when unknown.
    virtual ButtonCode_t StringToButtonCode(const char* name) const = 0;

protected:
    ~IInputSystem() = default;
};
