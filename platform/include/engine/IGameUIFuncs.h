// Engine functions for the game UI, "VENGINE_GAMEUIFUNCS_VERSION005".
#pragma once

#include "inputsystem/ButtonCode.h"

// Abstract interface for asking about key bindings and key state; its protected destructor keeps
// callers from deleting the engine's object.
#define VENGINE_GAMEUIFUNCS_VERSION "VENGINE_GAMEUIFUNCS_VERSION005"

class IGameUIFuncs
{
public:
    virtual const char* GetBindingForButtonCode(ButtonCode_t code) = 0;
    virtual bool IsKeyDown(const char* keyName, bool& isDown) = 0;

protected:
    ~IGameUIFuncs() = default;
};
