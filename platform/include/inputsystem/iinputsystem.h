// The engine's input system, "InputSystemVersion001".
#pragma once

#include "inputsystem/ButtonCode.h"

#define INPUTSYSTEM_INTERFACE_VERSION "InputSystemVersion001"

class IInputSystem
{
public:
    virtual bool IsButtonDown(ButtonCode_t code) const = 0;

protected:
    ~IInputSystem() = default;
};
