// Global script functions of the console: the command line check, running
// commands, and finding and creating console variables.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/ivengineclient.h"
#include "foyer/Globals.h"
#include "lua/ConsoleBlockList.h"
#include "lua/LuaNumber.h"
#include "lua/LuaUser.h"
#include "lualibs/ConVar.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"

namespace
{
// The longest line handed to the engine, terminator included.
constexpr size_t kCommandLineSize = 1024;
// The longest text of one argument.
constexpr size_t kArgumentLength = 511;
// Arguments are read from position 2 up to this position.
constexpr int kLastArgumentPosition = 63;

int GlobalIsConCommandBlocked(ILuaRuntime* lua)
{
    lua->PushBoolean(IsConCommandLineBlocked(lua->CheckString(1)));
    return 1;
}

// Appends one argument as a space and the text in double quotes; a double
// quote inside becomes a single quote and a line break a space, so the
// argument can never end its quotes or its command early.
void AppendQuotedArgument(std::string& line, const char* text, size_t length)
{
    if (length > kArgumentLength)
        length = kArgumentLength;
    line += " \"";
    for (size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c == '"')
            c = '\'';
        else if (c == '\n' || c == '\r')
            c = ' ';
        line += c;
    }
    line += '"';
}

int GlobalRunConsoleCommand(ILuaRuntime* lua)
{
    const char* command = lua->CheckString(1);
    if (!HasOnlyCommandCharacters(command))
    {
        lua->ReportErrorFormatted(
            "RunConsoleCommand: Command has invalid characters! (%s)\n\tThe first parameter of this function should "
            "contain only the command, the second parameter should contain arguments.",
            command);
        return 0;
    }
    if (const char* blocked = IsBlockedConCommand(command))
    {
        lua->ReportErrorFormatted("RunConsoleCommand: Command is blocked! (%s)", blocked);
        return 0;
    }
    if (std::strlen(command) < 2)
    {
        lua->ReportErrorFormatted("RunConsoleCommand: Command is too short, bailing! (%s)", command);
        return 0;
    }

    std::string line = command;
    for (int position = 2; position <= kLastArgumentPosition; ++position)
    {
        const int type = lua->TypeAt(position);
        if (type == LuaType_Nil)
            break;
        char number[64];
        const char* text = nullptr;
        size_t length = 0;
        if (type == LuaType_Number)
        {
            const int written = snprintf(number, sizeof(number), "%.2f", lua->ToNumber(position));
            text = number;
            length = written < 0 ? 0 : std::min(size_t(written), sizeof(number) - 1);
        }
        else
        {
            text = lua->ToString(position, &length);
            if (!text)
                break;
            // The engine reads the line as C text: an argument ends at a zero
            // byte, before its closing quote is written.
            length = strnlen(text, length);
        }
        if (IsBlockedConCommandArgument(text))
        {
            lua->ReportErrorFormatted("RunConsoleCommand: Command argument is blocked! (%s %s)", command, text);
            return 0;
        }
        AppendQuotedArgument(line, text, length);
    }
    line += ';';
    // A line cut to fit could lose its closing quote and ";", and the next
    // queued line would then be read as part of this one: refuse it whole.
    if (line.size() >= kCommandLineSize)
    {
        lua->ReportErrorFormatted("RunConsoleCommand: Command is too long, bailing! (%s)", command);
        return 0;
    }
    if (g_pEngineClient)
        g_pEngineClient->ExecuteClientCommand(line.c_str());
    return 0;
}

int GlobalConVarExists(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    if (strcasecmp(name, "maxplayers") == 0)
    {
        lua->PushBoolean(true);
        return 1;
    }
    lua->PushBoolean(g_pCVar && IsConVarVisibleToLua(g_pCVar->FindVar(name)));
    return 1;
}

int GlobalGetConVar(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    if (!IsAllowedConVarName(name) || strcasecmp(name, "con_logfile") == 0 || !g_pCVar)
        return 0;
    ConVar* var = g_pCVar->FindVar(name);
    if (!IsConVarVisibleToLua(var))
        return 0;
    PushConVar(lua, var);
    return 1;
}

int GlobalCreateConVar(ILuaRuntime* lua)
{
    const char* name = lua->CheckString(1);
    if (!IsAllowedConVarName(name) || IsBlockedConCommand(name))
    {
        lua->ReportErrorFormatted("CreateConVar: ConVar name is blocked! (%s)", name);
        return 0;
    }
    if (g_pCVar && g_pCVar->FindCommand(name))
    {
        lua->ReportErrorFormatted("CreateConVar: Cannot override an existing console command! (%s)", name);
        return 0;
    }
    if (std::strlen(name) < 2)
    {
        lua->ReportErrorFormatted("CreateConVar: ConVar name is too short! (%s)", name);
        return 0;
    }
    if (!HasOnlyCommandCharacters(name))
    {
        lua->ReportErrorFormatted("CreateConVar: Invalid ConVar name! (%s)", name);
        return 0;
    }

    const char* defaultValue = lua->CheckString(2);
    int flags = lua->FlagsArgAt(3);
    if (!(flags & FCVAR_DONTRECORD))
        flags |= FCVAR_DEMO;

    const char* help = nullptr;
    if (lua->TypeAt(4) == LuaType_String)
        help = lua->ToString(4);
    else if (lua->TypeAt(4) != LuaType_Nil)
        lua->ReportErrorFormatted("bad argument #4 to CreateConVar (string expected, got %s)", lua->TypeNameAt(4));

    struct Bound
    {
        bool set = false;
        float value = 0.0f;
    } bounds[2];
    for (int i = 0; i < 2; ++i)
    {
        const int position = 5 + i;
        const int type = lua->TypeAt(position);
        if (type == LuaType_Number)
        {
            bounds[i].set = true;
            bounds[i].value = LuaNumberToFloat(lua->ToNumber(position));
        }
        else if (type != LuaType_Nil)
        {
            lua->ReportErrorFormatted("bad argument #%d to CreateConVar (number expected, got %s)", position,
                                      lua->TypeNameAt(position));
        }
    }

    if (ConVar* existing = g_pCVar ? g_pCVar->FindVar(name) : nullptr)
    {
        if (!IsConVarVisibleToLua(existing))
            return 0;
        PushConVar(lua, existing);
        return 1;
    }

    ConVar* var = lua->NewLuaConVar(name, defaultValue, help, flags);
    if (!var)
        return 0;
    var->SetMin(bounds[0].set, bounds[0].value);
    var->SetMax(bounds[1].set, bounds[1].value);
    if ((flags & FCVAR_USERINFO) && g_pCVar)
        g_pCVar->CallGlobalChangeCallbacks(var, "", 0.0f);
    PushConVar(lua, var);
    return 1;
}
} // namespace

LUA_GLOBAL_FUNCTION(IsConCommandBlocked, GlobalIsConCommandBlocked);
LUA_GLOBAL_FUNCTION(RunConsoleCommand, GlobalRunConsoleCommand);
LUA_GLOBAL_FUNCTION(ConVarExists, GlobalConVarExists);
LUA_GLOBAL_FUNCTION(CreateConVar, GlobalCreateConVar);
LUA_GLOBAL_FUNCTION(GetConVar, GlobalGetConVar);
LUA_GLOBAL_ALIAS(GetConVar_Internal, GetConVar);
