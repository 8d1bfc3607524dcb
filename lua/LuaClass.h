// Script classes: one static registrar per script-visible class.
#pragma once

#include "lua/ILuaRuntime.h"

// Builds every class metatable in the new state and links base classes.
void InitLuaClasses(ILuaRuntime* runtime);
