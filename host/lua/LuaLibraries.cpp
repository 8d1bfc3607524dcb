// The library set of every state: base without file loading and with text-only
// chunk loading, string, table, math, bit, coroutine, debug, jit, and a
// reduced os. Not opened: io, package, ffi.
#include "LuaHostInternal.h"

#include "luahost/StandInLuaRuntime.h"

namespace LuaHost
{
namespace
{
// Reader of load(function): each call of the function gives the next piece of
// the chunk; nil or an empty string ends it. The piece is kept at slot 5 while
// the parser reads it.
const char* ReadPiece(lua_State* L, void*, size_t* size)
{
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 5);
    return lua_tolstring(L, 5, size);
}

// load and loadstring (chunk [, name [, mode [, env]]]): chunks from a text or
// a reader function, always in text mode, so no precompiled chunk can be
// loaded. The VM's own loader is not kept anywhere a script could reach it
// (the debug library opens the registry and upvalues to scripts).
int TextOnlyLoad(lua_State* L)
{
    const char* name = luaL_optstring(L, 2, nullptr);
    int status;
    if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, 1, &length);
        lua_settop(L, 4);
        status = luaL_loadbufferx(L, text, length, name ? name : text, "t");
    }
    else
    {
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, 5);
        status = lua_loadx(L, ReadPiece, nullptr, name ? name : "=(load)", "t");
    }
    if (status != 0)
    {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (lua_istable(L, 4))
    {
        lua_pushvalue(L, 4);
        lua_setfenv(L, -2);
    }
    return 1;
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
