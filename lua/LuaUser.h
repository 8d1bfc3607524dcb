// Static registries that publish libraries, global functions and enums into a new script state.
#pragma once

#include "lua/ILuaRuntime.h"

// Every active registry publishes itself into the new state, in list order.
void PushLuaUsers(ILuaRuntime* runtime);
