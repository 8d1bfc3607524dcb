// Console commands that scripts add: every run goes to concommand.Run and
// every completion request to concommand.AutoComplete of the menu state.
#include <cstdio>
#include <cstring>
#include <string>

#include "foyer/Globals.h"
#include "lua/ConsoleBlockList.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"

namespace
{
// Flags a script may not give its commands: the ones that let a game server
// start them, and the bits that mark the creator of a console object.
constexpr int kRefusedCommandFlags =
    FCVAR_SERVER_CAN_EXECUTE | FCVAR_CLIENTCMD_CAN_EXECUTE | FCVAR_LUA_CLIENT | FCVAR_LUA_SERVER;

constexpr int kMaxSuggestions = COMMAND_COMPLETION_MAXITEMS - 1;
constexpr int kSuggestionLength = COMMAND_COMPLETION_ITEM_LENGTH;

// The menu state ready for an engine-side call, or null.
ILuaRuntime* MenuStateForCommand()
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !lua->GetLuaState())
        return nullptr;
    // The engine calls in from outside any script: work on the main thread.
    lua->BindState(lua->GetLuaState());
    return lua->GlobalTable() ? lua : nullptr;
}

// Pushes concommand[member] when concommand is a table and the member a
// function; otherwise pushes nothing and returns false.
bool PushConcommandFunction(ILuaRuntime* lua, const char* member)
{
    const int top = lua->GetTop();
    lua->PushSpecial(0);
    lua->GetField(-1, "concommand");
    if (lua->TypeAt(-1) != LuaType_Table)
    {
        lua->Pop(lua->GetTop() - top);
        return false;
    }
    lua->GetField(-1, member);
    if (lua->TypeAt(-1) != LuaType_Function)
    {
        lua->Pop(lua->GetTop() - top);
        return false;
    }
    // Keep only the function.
    lua->Remove(-2);
    lua->Remove(-2);
    return true;
}

// A new table holding arguments 1 .. count-1 of the command as strings.
void PushArgumentTable(ILuaRuntime* lua, const CCommand& args)
{
    const int count = args.ArgC();
    lua->CreateTable(count > 1 ? count - 1 : 0, 0);
    for (int i = 1; i < count; ++i)
    {
        lua->PushNumber(i);
        lua->PushString(args.Arg(i));
        lua->SetTable(-3);
    }
}

void RunLuaConCommand(const CCommand& args)
{
    ILuaRuntime* lua = MenuStateForCommand();
    if (!lua || !PushConcommandFunction(lua, "Run"))
        return;
    lua->PushNil();
    lua->PushString(args.ArgC() > 0 ? args.Arg(0) : "");
    PushArgumentTable(lua, args);
    lua->PushString(args.ArgS());
    lua->Call(4, 0);
}

int AutoCompleteLuaConCommand(const char* partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
    ILuaRuntime* lua = MenuStateForCommand();
    if (!lua)
        return 0;
    if (!partial)
        partial = "";
    char name[kSuggestionLength];
    snprintf(name, sizeof(name), "%s", partial);
    if (char* space = std::strchr(name, ' '))
        *space = '\0';
    const char* rest = partial + std::strlen(name);
    CCommand args;
    args.Tokenize(partial);

    if (!PushConcommandFunction(lua, "AutoComplete"))
        return 0;
    lua->PushString(name);
    lua->PushString(rest);
    PushArgumentTable(lua, args);
    CLuaObject result;
    if (!lua->CallForObject(3, &result) || !result.IsTable())
        return 0;
    int filled = 0;
    while (filled < kMaxSuggestions)
    {
        const char* text = result.GetIndexString(float(filled + 1), nullptr);
        if (!text)
            break;
        snprintf(commands[filled], kSuggestionLength, "%s", text);
        ++filled;
    }
    return filled;
}

int GlobalAddConsoleCommand(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    if (IsBlockedConCommand(name))
        return 0;
    if (!g_pCVar || g_pCVar->FindCommandBase(name))
        return 0;
    const char* help = lua->OptString(2, nullptr);
    const int flags = lua->FlagsArgAt(3) & ~kRefusedCommandFlags;
    lua->NewLuaConCommand(name, help, flags, RunLuaConCommand, AutoCompleteLuaConCommand);
    return 0;
}
} // namespace

LUA_GLOBAL_FUNCTION(AddConsoleCommand, GlobalAddConsoleCommand);
