// Static registries that publish libraries, global functions and enums into
// a new script state, and the shape every native script function has.
//
// A library lives in one source file (declared there with LUA_LIBRARY) and
// every function is one line next to its implementation:
//
//     LUA_LIBRARY(sql);
//
//     static int SqlQuery(ILuaRuntime* lua) { ...; return 1; }
//     LUA_FUNCTION(sql, Query, SqlQuery);
//
//     static int GlobalSysTime(ILuaRuntime* lua) { ...; return 1; }
//     LUA_GLOBAL_FUNCTION(SysTime, GlobalSysTime);
//     LUA_GLOBAL_ALIAS(VGUIFrameTime, SysTime);
//
// An implementation takes the runtime of the calling state, already bound to
// that state, and returns the number of values it pushed.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "foyer/Globals.h"
#include "lua/ILuaRuntime.h"

// One library or global function.
struct LuaFunctionEntry
{
    const char* name;
    uint64_t reserved;          // always 0, never read
    LuaNativeFunction function;
};

// One class method (see CLuaClass). The native function counts its calls here;
// an alias name registered with the same function shares this counter.
struct LuaMethodEntry
{
    const char* name;
    const char* unused;         // always "", never read
    LuaNativeFunction function;
    int32_t calls;
};

// Base of every registry that puts something into a new script state.
class CLuaUser
{
public:
    CLuaUser() = default;
    CLuaUser(const CLuaUser&) = delete;
    CLuaUser& operator=(const CLuaUser&) = delete;
    virtual ~CLuaUser();

    virtual bool IsActive();
    virtual void PushToState(ILuaRuntime* lua);

    // true appends this registry to g_pLuaUsers, false removes every copy;
    // the same value again does nothing.
    void SetActive(bool value);

protected:
    bool active = false;
};

// The active registries in the order they became active (publication order).
extern std::list<CLuaUser*>* g_pLuaUsers;

// A named list of functions that becomes a global table of that name.
class CLuaLibrary : public CLuaUser
{
public:
    explicit CLuaLibrary(const char* libraryName);
    ~CLuaLibrary() override;

    void PushToState(ILuaRuntime* lua) override;

    // Appends the entry and makes the library active.
    void Add(LuaFunctionEntry* entry);

    const char* name;
    std::vector<LuaFunctionEntry*> entries;
};

// The registry named "GLOBAL": its entries become plain global functions.
class CLuaGlobalLibrary : public CLuaLibrary
{
public:
    CLuaGlobalLibrary();
    void PushToState(ILuaRuntime* lua) override;
};

extern CLuaGlobalLibrary* g_pLuaGlobalLibrary;
CLuaGlobalLibrary* GetLuaGlobalLibrary();

// Every active registry publishes itself into the new state, in list order.
void PushLuaUsers(ILuaRuntime* lua);

// ---- native function shape ------------------------------------------------

typedef int (*LuaImplementation)(ILuaRuntime* lua);

// Library and global functions: bind the calling state's runtime, run.
template <LuaImplementation Impl>
int LuaNativeFunctionOf(lua_State* L)
{
    ILuaRuntime* lua = g_LuaRuntimeLookup(L);
    lua->BindState(L);
    return Impl(lua);
}

// Class methods: bind, count the call in the entry (wrapping 32-bit add), run.
template <LuaMethodEntry& Entry, LuaImplementation Impl>
int LuaNativeMethodOf(lua_State* L)
{
    ILuaRuntime* lua = g_LuaRuntimeLookup(L);
    lua->BindState(L);
    Entry.calls = static_cast<int32_t>(static_cast<uint32_t>(Entry.calls) + 1u);
    return Impl(lua);
}

// Adds an entry to its library while the module loads.
struct CLuaFunctionRegistration
{
    CLuaFunctionRegistration(CLuaLibrary& library, LuaFunctionEntry* entry) { library.Add(entry); }
};

// ---- registration macros ----------------------------------------------------

// Defines the library object of a script library (one source file per library).
// Other files that add to it declare it with LUA_LIBRARY_EXTERN.
#define LUA_LIBRARY(libraryName)                                  \
    CLuaLibrary& LuaLibrary_##libraryName()                       \
    {                                                             \
        static CLuaLibrary s_Library(#libraryName);               \
        return s_Library;                                         \
    }                                                             \
    static_assert(true, "")
#define LUA_LIBRARY_EXTERN(libraryName) CLuaLibrary& LuaLibrary_##libraryName()

// libraryName.ScriptName = Impl
#define LUA_FUNCTION(libraryName, scriptName, impl)                                          \
    static LuaFunctionEntry s_LuaFunction_##libraryName##_##scriptName{                      \
        #scriptName, 0, &LuaNativeFunctionOf<impl>};                                         \
    static const CLuaFunctionRegistration s_LuaRegister_##libraryName##_##scriptName(        \
        LuaLibrary_##libraryName(), &s_LuaFunction_##libraryName##_##scriptName)

// libraryName.AliasName shares the native function of libraryName.ScriptName
// (registered earlier in the same file).
#define LUA_FUNCTION_ALIAS(libraryName, aliasName, scriptName)                               \
    static LuaFunctionEntry s_LuaFunction_##libraryName##_##aliasName{                       \
        #aliasName, 0, s_LuaFunction_##libraryName##_##scriptName.function};                 \
    static const CLuaFunctionRegistration s_LuaRegister_##libraryName##_##aliasName(         \
        LuaLibrary_##libraryName(), &s_LuaFunction_##libraryName##_##aliasName)

// A plain global function ScriptName = Impl.
#define LUA_GLOBAL_FUNCTION(scriptName, impl)                                                \
    static LuaFunctionEntry s_LuaGlobal_##scriptName{#scriptName, 0, &LuaNativeFunctionOf<impl>}; \
    static const CLuaFunctionRegistration s_LuaRegisterGlobal_##scriptName(                  \
        *GetLuaGlobalLibrary(), &s_LuaGlobal_##scriptName)

#define LUA_GLOBAL_ALIAS(aliasName, scriptName)                                              \
    static LuaFunctionEntry s_LuaGlobal_##aliasName{#aliasName, 0, s_LuaGlobal_##scriptName.function}; \
    static const CLuaFunctionRegistration s_LuaRegisterGlobal_##aliasName(                   \
        *GetLuaGlobalLibrary(), &s_LuaGlobal_##aliasName)
