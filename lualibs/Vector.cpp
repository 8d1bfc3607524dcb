// The script class Vector (type id 10). Its methods are registered with
// LUA_METHOD(Vector, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaVectorClass()
{
    // Classes are built in a fixed order; Panel is built just before this one.
    LuaPanelClass();
    static CLuaClass s_Class("Vector", LuaType_Vector);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_VectorClass = LuaVectorClass();
