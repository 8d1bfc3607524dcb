// The script class ITexture (type id 25). Its methods are registered with
// LUA_METHOD(ITexture, ...) next to their implementations.
#include "lua/LuaClass.h"

CLuaClass& LuaITextureClass()
{
    // Classes are built in a fixed order; IMaterial is built just before this one.
    LuaIMaterialClass();
    static CLuaClass s_Class("ITexture", LuaType_Texture);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_ITextureClass = LuaITextureClass();
