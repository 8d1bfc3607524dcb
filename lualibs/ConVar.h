// Console variables handed to scripts as ConVar values.
#pragma once

class ConVar;
class ILuaRuntime;

// Pushes a ConVar value for the variable.
void PushConVar(ILuaRuntime* lua, ConVar* var);
// The variable of the ConVar value at position: null for a dead value and
// for a variable that has left the console registry since it was handed out.
// A value of another type RAISES the type error naming ConVar.
ConVar* GetConVarArg(ILuaRuntime* lua, int position);
// RAISES an argument error at position 1 unless scripts may change the
// variable: it must be one that scripts created and not a replicated one.
void CheckConVarModifiable(ILuaRuntime* lua, ConVar* var);
