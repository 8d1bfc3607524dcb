// The library set of every state: base without file loading and with text-only
// chunk loading, string, table, math, bit, coroutine, debug, jit, and a
// reduced os. Not opened: io, package, ffi.
#include "LuaHostInternal.h"

#include "luahost/StandInLuaRuntime.h"

namespace LuaHost
{
namespace
{
// load and loadstring: the VM's own loader, always in text mode, so no
// precompiled chunk can be loaded.
int TextOnlyLoad(lua_State* L)
{
    int count = lua_gettop(L);
    lua_pushlightuserdata(L, &g_originalLoadKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, 1);
    if (count >= 2)
        lua_pushvalue(L, 2);
    else
        lua_pushnil(L);
    lua_pushliteral(L, "t");
    int arguments = 3;
    if (count >= 4)
    {
        lua_pushvalue(L, 4);
        ++arguments;
    }
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L) - count;
}

// print: the arguments through tostring, separated by tabs, to the state's
// owner as plain output.
int Print(lua_State* L)
{
    int count = lua_gettop(L);
    std::string text;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i)
    {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* piece = lua_tolstring(L, -1, &length);
        if (!piece)
            luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            text += '\t';
        text.append(piece, length);
        lua_pop(L, 1);
    }
    text += '\n';
    StandInLuaRuntime* runtime = StandInLuaRuntime::FromState(L);
    if (runtime && runtime->Callback())
        runtime->Callback()->Msg(text.c_str());
    return 0;
}

void OpenOne(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void ClearGlobal(lua_State* L, const char* name)
{
    lua_pushnil(L);
    lua_setglobal(L, name);
}
} // namespace

void OpenLibraries(lua_State* L)
{
    OpenOne(L, luaopen_base, "");
    OpenOne(L, luaopen_table, LUA_TABLIBNAME);
    OpenOne(L, luaopen_string, LUA_STRLIBNAME);
    OpenOne(L, luaopen_math, LUA_MATHLIBNAME);
    OpenOne(L, luaopen_bit, LUA_BITLIBNAME);
    OpenOne(L, luaopen_debug, LUA_DBLIBNAME);
    OpenOne(L, luaopen_jit, LUA_JITLIBNAME);
    OpenOne(L, luaopen_os, LUA_OSLIBNAME);

    // Base: no file loading, no userdata proxies, text-only chunks.
    ClearGlobal(L, "dofile");
    ClearGlobal(L, "loadfile");
    ClearGlobal(L, "newproxy");
    lua_pushlightuserdata(L, &g_originalLoadKey);
    lua_getglobal(L, "load");
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, TextOnlyLoad);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, TextOnlyLoad);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, Print);
    lua_setglobal(L, "print");

    // os keeps only its clocks; the loaded-library table must not keep the
    // full one either (it is reachable through the registry).
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_createtable(L, 0, 3);
    for (const char* name : {"time", "clock", "date"})
    {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_pushvalue(L, -1);
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1))
    {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, LUA_OSLIBNAME);
    }
    lua_pop(L, 3);

    // Libraries the VM prepares for a package loader that is not opened
    // (among them the ffi in some builds): none stays reachable.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1))
    {
        for (const char* name : {"ffi", "io", "package"})
        {
            lua_pushnil(L);
            lua_setfield(L, -2, name);
        }
    }
    lua_pop(L, 1);
}
} // namespace LuaHost
