// The object through which a Lua state calls back into its owner (for the
// menu state: the module's CLuaMenuCallback). Slot order is shared.
#pragma once

#include "Color.h"
#include "lua/ILuaObject.h"

class ILuaCallback
{
public:
    // A new empty handle, owned by whoever asked for it.
    virtual ILuaObject* CreateLuaObject() = 0;
    // Releases and frees a handle made by CreateLuaObject; ignores null.
    virtual void DestroyLuaObject(ILuaObject* object) = 0;
    // Error text printed for scripts (the runtime's error print).
    virtual void ErrorPrint(const char* text, bool isError) = 0;
    // Plain script output (print).
    virtual void Msg(const char* text) = 0;
    virtual void MsgColour(const char* text, const Color& colour) = 0;
    // A script error raised inside the state.
    virtual void LuaError(const LuaErrorReport* report) = 0;
    virtual void Notify(const char* text) = 0;

protected:
    ~ILuaCallback() = default;
};
