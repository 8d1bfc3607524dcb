// The script class Angle (type id 11). Its methods are registered with
// LUA_METHOD(Angle, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaAngleClass()
{
    // Classes are built in a fixed order; Vector is built just before this one.
    LuaVectorClass();
    static CLuaClass s_Class("Angle", LuaType_Angle);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_AngleClass = LuaAngleClass();
