// The script class File (type id 34). Its methods are registered with
// LUA_METHOD(File, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaFileClass()
{
    // Classes are built in a fixed order; IVideoWriter is built just before this one.
    LuaIVideoWriterClass();
    static CLuaClass s_Class("File", LuaType_File);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_FileClass = LuaFileClass();
