// The script class ConVar (type id 27). Its methods are registered with
// LUA_METHOD(ConVar, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaConVarClass()
{
    // Classes are built in a fixed order; Angle is built just before this one.
    LuaAngleClass();
    static CLuaClass s_Class("ConVar", LuaType_ConVar);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_ConVarClass = LuaConVarClass();
