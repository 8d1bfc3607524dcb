// The script class IMaterial (type id 21). Its methods are registered with
// LUA_METHOD(IMaterial, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaIMaterialClass()
{
    // Classes are built in a fixed order; File is built just before this one.
    LuaFileClass();
    static CLuaClass s_Class("IMaterial", LuaType_Material);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_IMaterialClass = LuaIMaterialClass();
