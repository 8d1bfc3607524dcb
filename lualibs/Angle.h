// Angle values for other libraries: reading them from script arguments and
// handing new ones to scripts. An Angle is three floats (pitch, yaw, roll, in
// degrees) inside its own userdata block; the pointers returned here stay
// valid while the value stays on the stack.
#pragma once

#include "lua/ILuaRuntime.h"

// The three floats of the Angle at position; any other value RAISES the
// runtime's type error naming "Angle" at that position.
float* GetAngleArg(ILuaRuntime* lua, int position);
// The three floats of the Angle at position, or null for any other value.
// Never raises.
float* AngleAt(ILuaRuntime* lua, int position);
// Pushes a new Angle holding a copy of a[0..2] (zero for null).
void PushAngle(ILuaRuntime* lua, const float* a);
void PushZeroAngle(ILuaRuntime* lua);
