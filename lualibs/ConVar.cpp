// The script class ConVar (type id 27): the engine's console variable behind
// a typed userdata. Reading is open; changes are limited to variables that
// scripts created and that the server does not replicate.
#include "lualibs/ConVar.h"

#include <cstdio>

#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"

CLuaClass& LuaConVarClass()
{
    // Classes are built in a fixed order; Angle is built just before this one.
    LuaAngleClass();
    static CLuaClass s_Class("ConVar", LuaType_ConVar);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_ConVarClass = LuaConVarClass();

void PushConVar(ILuaRuntime* lua, ConVar* var)
{
    LuaConVarClass().Push(lua, var);
}

namespace
{
// Whether the pointer is still a console variable of the registry. A value
// can outlive its variable (the engine frees the variables of a library it
// unloads), so only pointers are compared until the variable is found.
bool IsRegisteredVariable(const ConVar* var)
{
    if (!var || !g_pCVar)
        return false;
    const int count = g_pCVar->GetCommandBaseCount();
    for (int i = 0; i < count; ++i)
    {
        const ConCommandBase* object = g_pCVar->GetCommandBase(i);
        if (object == var)
            return !object->IsCommand();
    }
    return false;
}
} // namespace

ConVar* GetConVarArg(ILuaRuntime* lua, int position)
{
    ConVar* var = LuaConVarClass().GetAs<ConVar>(lua, position);
    return IsRegisteredVariable(var) ? var : nullptr;
}

void CheckConVarModifiable(ILuaRuntime* lua, ConVar* var)
{
    if (var->IsFlagSet(FCVAR_REPLICATED))
        lua->ArgError(1, "attempted to modify replicated ConVar from client");
    if (!var->IsFlagSet(FCVAR_LUA_CLIENT))
        lua->ArgError(1, "attempted to modify ConVar not created by Lua");
}

namespace
{
ConVar* Self(ILuaRuntime* lua)
{
    ConVar* var = GetConVarArg(lua, 1);
    if (!var)
        LuaConVarClass().RaiseNull(lua);
    return var;
}

int ConVarToString(ILuaRuntime* lua)
{
    ConVar* var = GetConVarArg(lua, 1);
    char text[512];
    if (var)
        snprintf(text, sizeof(text), "ConVar [%s]", var->GetName());
    else
        snprintf(text, sizeof(text), "ConVar [NULL]");
    lua->PushString(text);
    return 1;
}

int ConVarGetName(ILuaRuntime* lua)
{
    lua->PushString(Self(lua)->GetName());
    return 1;
}

int ConVarGetDefault(ILuaRuntime* lua)
{
    lua->PushString(Self(lua)->GetDefault());
    return 1;
}

int ConVarGetHelpText(ILuaRuntime* lua)
{
    lua->PushString(Self(lua)->GetHelpText());
    return 1;
}

int ConVarGetString(ILuaRuntime* lua)
{
    ConVar* var = Self(lua);
    if (var->IsFlagSet(FCVAR_NEVER_AS_STRING))
    {
        lua->PushString("FCVAR_NEVER_AS_STRING");
        return 1;
    }
    const char* text = var->GetString();
    lua->PushString(text ? text : "");
    return 1;
}

int ConVarGetFloat(ILuaRuntime* lua)
{
    lua->PushNumber(Self(lua)->GetFloat());
    return 1;
}

int ConVarGetInt(ILuaRuntime* lua)
{
    lua->PushNumber(Self(lua)->GetInt());
    return 1;
}

int ConVarGetBool(ILuaRuntime* lua)
{
    lua->PushBoolean(Self(lua)->GetInt() != 0);
    return 1;
}

int ConVarSetString(ILuaRuntime* lua)
{
    ConVar* var = Self(lua);
    CheckConVarModifiable(lua, var);
    var->SetValue(lua->CheckString(2));
    return 0;
}

int ConVarSetFloat(ILuaRuntime* lua)
{
    ConVar* var = Self(lua);
    CheckConVarModifiable(lua, var);
    var->SetValue(LuaNumberToFloat(lua->CheckNumber(2)));
    return 0;
}

int ConVarSetInt(ILuaRuntime* lua)
{
    ConVar* var = Self(lua);
    CheckConVarModifiable(lua, var);
    var->SetValue(int(LuaNumberToInt(lua->CheckNumber(2))));
    return 0;
}

int ConVarSetBool(ILuaRuntime* lua)
{
    ConVar* var = Self(lua);
    CheckConVarModifiable(lua, var);
    var->SetValue(lua->ToBoolean(2) ? 1 : 0);
    return 0;
}

int ConVarGetFlags(ILuaRuntime* lua)
{
    lua->PushNumber(Self(lua)->GetFlags());
    return 1;
}

int ConVarIsFlagSet(ILuaRuntime* lua)
{
    ConVar* var = Self(lua);
    lua->PushBoolean(var->IsFlagSet(LuaNumberToInt(lua->CheckNumber(2))));
    return 1;
}

int ConVarRevert(ILuaRuntime* lua)
{
    ConVar* var = Self(lua);
    CheckConVarModifiable(lua, var);
    var->Revert();
    return 0;
}

int ConVarGetMax(ILuaRuntime* lua)
{
    float bound = 0.0f;
    if (!Self(lua)->GetMax(bound))
        return 0;
    lua->PushNumber(bound);
    return 1;
}

int ConVarGetMin(ILuaRuntime* lua)
{
    float bound = 0.0f;
    if (!Self(lua)->GetMin(bound))
        return 0;
    lua->PushNumber(bound);
    return 1;
}
} // namespace

LUA_METHOD(ConVar, __tostring, ConVarToString);
LUA_METHOD(ConVar, GetName, ConVarGetName);
LUA_METHOD(ConVar, GetDefault, ConVarGetDefault);
LUA_METHOD(ConVar, GetHelpText, ConVarGetHelpText);
LUA_METHOD(ConVar, GetString, ConVarGetString);
LUA_METHOD(ConVar, GetFloat, ConVarGetFloat);
LUA_METHOD(ConVar, GetInt, ConVarGetInt);
LUA_METHOD(ConVar, GetBool, ConVarGetBool);
LUA_METHOD(ConVar, SetString, ConVarSetString);
LUA_METHOD(ConVar, SetFloat, ConVarSetFloat);
LUA_METHOD(ConVar, SetInt, ConVarSetInt);
LUA_METHOD(ConVar, SetBool, ConVarSetBool);
LUA_METHOD(ConVar, GetFlags, ConVarGetFlags);
LUA_METHOD(ConVar, IsFlagSet, ConVarIsFlagSet);
LUA_METHOD(ConVar, Revert, ConVarRevert);
LUA_METHOD(ConVar, GetMax, ConVarGetMax);
LUA_METHOD(ConVar, GetMin, ConVarGetMin);
