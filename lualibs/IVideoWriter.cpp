// The script class IVideoWriter (type id 33). Its methods are registered with
// LUA_METHOD(IVideoWriter, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaIVideoWriterClass()
{
    // Classes are built in a fixed order; ConVar is built just before this one.
    LuaConVarClass();
    static CLuaClass s_Class("IVideoWriter", LuaType_Video);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_IVideoWriterClass = LuaIVideoWriterClass();
