// The library set of every state: base without file loading and with text-only
// chunk loading, string, table, math, bit, coroutine, debug (no native
// function's upvalues or frames can be changed), jit without its compiler
// controls, and a reduced os. Not opened: io, package, ffi. Every VM native
// here that calls back into scripts with little use of the Lua stack is
// wrapped so that it counts against the bound on native re-entry.
#include "LuaHostInternal.h"

#include <cstring>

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
// (the debug library opens the registry and upvalues to scripts). The name
// and the text are copied first: a reader runs script code while the chunk
// is read, and nothing it does may free what the parser still reads.
int TextOnlyLoad(lua_State* L)
{
    std::string name;
    bool named = !lua_isnoneornil(L, 2);
    if (named)
    {
        size_t length = 0;
        const char* text = luaL_checklstring(L, 2, &length);
        name.assign(text, length);
    }
    int status;
    if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER)
    {
        size_t length = 0;
        const char* source = lua_tolstring(L, 1, &length);
        std::string text(source, length);
        if (!named)
            name = text;
        lua_settop(L, 4);
        status = luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t");
    }
    else
    {
        luaL_checktype(L, 1, LUA_TFUNCTION);
        if (!named)
            name = "=(load)";
        lua_settop(L, 5);
        NativeEntry entry(L);
        status = lua_loadx(L, ReadPiece, nullptr, name.c_str(), "t");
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

// The thread a debug function works on: an optional first argument.
lua_State* DebugThread(lua_State* L, int* arg)
{
    if (lua_type(L, 1) == LUA_TTHREAD)
    {
        *arg = 1;
        return lua_tothread(L, 1);
    }
    *arg = 0;
    return L;
}

// debug.setupvalue (f, n, value): Lua functions only. The VM's natives keep
// state in their upvalues and read it without checking its type.
int SetUpvalue(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    int n = luaL_checkint(L, 2);
    luaL_checkany(L, 3);
    if (lua_iscfunction(L, 1))
        luaL_argerror(L, 1, "cannot change the upvalues of a native function");
    lua_settop(L, 3);
    const char* name = lua_setupvalue(L, 1, n);
    if (!name)
        return 0;
    lua_pushstring(L, name);
    return 1;
}

// debug.setlocal ([thread,] level, n, value): never a level whose function is
// native; its stack slots hold values it has checked or still reads.
int SetLocal(lua_State* L)
{
    int arg = 0;
    lua_State* L1 = DebugThread(L, &arg);
    int level = luaL_checkint(L, arg + 1);
    int n = luaL_checkint(L, arg + 2);
    luaL_checkany(L, arg + 3);
    lua_Debug ar;
    if (!lua_getstack(L1, level, &ar))
        luaL_argerror(L, arg + 1, "level out of range");
    if (!lua_getinfo(L1, "S", &ar) || !ar.what || strcmp(ar.what, "C") == 0)
        luaL_argerror(L, arg + 1, "cannot change the locals of a native function");
    lua_settop(L, arg + 3);
    if (L1 == L)
    {
        lua_pushvalue(L, arg + 3);
    }
    else
    {
        if (!lua_checkstack(L1, 1))
            luaL_error(L, "stack overflow");
        lua_pushvalue(L, arg + 3);
        lua_xmove(L, L1, 1);
    }
    lua_pushstring(L, lua_setlocal(L1, &ar, n));
    return 1;
}

// A VM native kept as upvalue 1 of the wrapper, called with the wrapper's
// arguments as one entry into scripts. Upvalues of native functions cannot
// be changed by scripts (see SetUpvalue).
int CallWrapped(lua_State* L)
{
    NativeEntry entry(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// string.gsub: its arguments checked here, so their errors name it.
int BoundedGsub(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    int replacement = lua_type(L, 3);
    luaL_argcheck(L, replacement == LUA_TNUMBER || replacement == LUA_TSTRING || replacement == LUA_TFUNCTION ||
                         replacement == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_optinteger(L, 4, 0);
    return CallWrapped(L);
}

// coroutine.resume: each coroutine it resumes runs on the native stack of
// its resumer.
int BoundedResume(lua_State* L)
{
    luaL_argcheck(L, lua_type(L, 1) == LUA_TTHREAD, 1, "coroutine expected");
    return CallWrapped(L);
}

// A function made by the VM's coroutine.wrap (upvalue 1), called as one
// entry into scripts. Its errors go on with the caller's position in front,
// as the VM's own wrap function does for a script caller.
int CallWrappedCoroutine(lua_State* L)
{
    NativeEntry entry(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0) != 0)
    {
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return lua_gettop(L);
}

// coroutine.wrap (f): the VM's wrap function, itself wrapped.
int BoundedWrap(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    lua_pushcclosure(L, CallWrappedCoroutine, 1);
    return 1;
}

// Replaces table[name] (a VM native) by wrapper with the native as upvalue 1.
void WrapNative(lua_State* L, const char* table, const char* name, lua_CFunction wrapper)
{
    lua_getglobal(L, table);
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// print: the arguments through tostring, separated by tabs, to the state's
// owner as plain output.
int Print(lua_State* L)
{
    int count = lua_gettop(L);
    NativeEntry entry(L);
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

    // debug: no native function's upvalues or frames can be changed, and no
    // prompt reads the process's input.
    lua_getglobal(L, LUA_DBLIBNAME);
    lua_pushcfunction(L, SetUpvalue);
    lua_setfield(L, -2, "setupvalue");
    lua_pushcfunction(L, SetLocal);
    lua_setfield(L, -2, "setlocal");
    lua_pushnil(L);
    lua_setfield(L, -2, "debug");
    lua_pop(L, 1);

    // Natives that call back into scripts on the native stack.
    WrapNative(L, LUA_STRLIBNAME, "gsub", BoundedGsub);
    WrapNative(L, LUA_COLIBNAME, "resume", BoundedResume);
    WrapNative(L, LUA_COLIBNAME, "wrap", BoundedWrap);

    // jit keeps its state and version queries and on/off; no compiler
    // controls (flushing inside a compiler event, code-area sizes, event
    // callbacks). The loaded-library table shares the table.
    lua_getglobal(L, LUA_JITLIBNAME);
    if (lua_istable(L, -1))
    {
        lua_newtable(L);  // the keys to clear, gathered first
        int dropped = 0;
        lua_pushnil(L);
        while (lua_next(L, -3))
        {
            lua_pop(L, 1);
            bool kept = false;
            if (lua_type(L, -1) == LUA_TSTRING)
                for (const char* name : {"status", "version", "version_num", "os", "arch", "on", "off"})
                    kept = kept || strcmp(lua_tostring(L, -1), name) == 0;
            if (!kept)
            {
                lua_pushvalue(L, -1);
                lua_rawseti(L, -3, ++dropped);
            }
        }
        for (int i = 1; i <= dropped; ++i)
        {
            lua_rawgeti(L, -1, i);
            lua_pushnil(L);
            lua_rawset(L, -4);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1))
    {
        for (const char* name : {"jit.opt", "jit.util", "jit.profile"})
        {
            lua_pushnil(L);
            lua_setfield(L, -2, name);
        }
    }
    lua_pop(L, 1);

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
