// What scripts may not do with the console: blocked command names and
// arguments, protected variable names, and the command line check that
// splits text exactly as the engine's command buffer does.
#pragma once

#include <string>

class ConVar;

// The matching entry of the blocked command list (any case), or null.
const char* IsBlockedConCommand(const char* name);
// The matching entry of the blocked argument list (any case), or null.
const char* IsBlockedConCommandArgument(const char* text);
// False for a protected variable name (any case); true otherwise, also for null.
bool IsAllowedConVarName(const char* name);
// True when every character is an ASCII letter, a digit or one of + - . ^ _ ! ~
// (also for an empty text).
bool HasOnlyCommandCharacters(const char* text);
// Checks every command of the text (separated by ';' and line breaks, with
// quotes and "//" comments as the command buffer reads them). For the first
// command whose name is blocked, or which has a blocked argument, returns true
// and gives the list entry (for a blocked name) or the command's name.
bool IsConCommandLineBlocked(const char* text, std::string* blocked = nullptr);
// Whether scripts may see a console variable: not one that scripts created,
// not a protected one, and a hidden, development-only or unregistered one
// only when it carries FCVAR_LUA_SERVER.
bool IsConVarVisibleToLua(const ConVar* var);
