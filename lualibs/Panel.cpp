// The script class Panel (type id 22). Its methods are registered with
// LUA_METHOD(Panel, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaPanelClass()
{
    static CLuaClass s_Class("Panel", LuaType_Panel);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_PanelClass = LuaPanelClass();
