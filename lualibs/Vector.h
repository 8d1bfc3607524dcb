// Vector values for other libraries: reading them from script arguments and
// handing new ones to scripts. A Vector is three floats (x, y, z) inside its
// own userdata block; the pointers returned here stay valid while the value
// stays on the stack.
#pragma once

#include "lua/ILuaRuntime.h"

// The three floats of the Vector at position; any other value RAISES the
// runtime's type error naming "Vector" at that position.
float* GetVectorArg(ILuaRuntime* lua, int position);
// The three floats of the Vector at position, or null for any other value.
// Never raises.
float* VectorAt(ILuaRuntime* lua, int position);
// Pushes a new Vector holding a copy of v[0..2] (zero for null).
void PushVector(ILuaRuntime* lua, const float* v);
void PushZeroVector(ILuaRuntime* lua);
