// Types shared by the module and the host's Lua service.
// No Lua header is included anywhere under platform/: lua_State stays opaque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

// Every registered script function has this shape: it takes the calling state
// and returns the number of results it pushed.
typedef int (*LuaNativeFunction)(lua_State* L);

// Script type ids, shared with the runtime and published to scripts as TYPE_ enums.
enum LuaTypeId : int
{
    LuaType_None = -1,       // only in a handle that holds no value
    LuaType_Nil = 0,
    LuaType_Bool = 1,
    LuaType_LightUserData = 2,
    LuaType_Number = 3,
    LuaType_String = 4,
    LuaType_Table = 5,
    LuaType_Function = 6,
    LuaType_UserData = 7,    // a full userdata without a class metatable
    LuaType_Thread = 8,
    LuaType_Entity = 9,
    LuaType_Vector = 10,
    LuaType_Angle = 11,
    LuaType_Material = 21,
    LuaType_Panel = 22,
    LuaType_Texture = 25,
    LuaType_ConVar = 27,
    LuaType_Matrix = 29,
    LuaType_Video = 33,
    LuaType_File = 34,
};

// Realms of a Lua state.
enum LuaRealm : int
{
    LuaRealm_Client = 0,
    LuaRealm_Server = 1,
    LuaRealm_Menu = 2,
};

// The userdata block behind every class value. The runtime makes it; value
// classes (Vector, Angle) keep their payload after the header.
struct TypedUserData
{
    void* data;      // the native object; null marks a dead object
    uint8_t typeId;  // the class type id the block was made for
};

// One stack level of a script error.
struct LuaStackEntry
{
    std::string source;    // short source name
    std::string function;  // may be empty
    int32_t line = 0;      // current line
};

// A script error record; its layout is shared with the host's problem reporter.
struct LuaErrorReport
{
    std::string message;
    std::string realm;                 // "menu", "client" or "server"
    std::vector<LuaStackEntry> stack;  // innermost level first
};

// What GetInfo fills for one call level. The opaque storage is the runtime's.
struct LuaDebugRecord
{
    const char* shortSource = "";
    const char* name = nullptr;   // null when the level has no name
    const char* what = "";        // "Lua", "C", "main"
    int currentLine = -1;
    int lineDefined = -1;
    alignas(8) unsigned char opaque[256] = {};
};

// Console flag bits marking console objects that scripts created.
constexpr int FCVAR_LUA_CLIENT = 0x4000000;
constexpr int FCVAR_LUA_SERVER = 0x8000000;
