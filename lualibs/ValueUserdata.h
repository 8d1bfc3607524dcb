// The userdata block of the value classes Vector and Angle: three floats
// carried inside the block itself, so each script value is independent and
// the collector frees it with nothing else to release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lua/ILuaRuntime.h"

struct ValueUserdata
{
    void* data;          // points at payload, inside this block
    uint8_t typeId;      // LuaType_Vector or LuaType_Angle
    float payload[3];
};

static_assert(offsetof(ValueUserdata, data) == offsetof(TypedUserData, data), "block header");
static_assert(offsetof(ValueUserdata, typeId) == offsetof(TypedUserData, typeId), "block header");

// The size asked of the runtime for one block.
constexpr size_t kValueUserdataSize = 32;
static_assert(sizeof(ValueUserdata) <= kValueUserdataSize, "payload fits the block");

// A new block of the type holding a copy of values (zeros for null), with the
// type's metatable when the state has one. Left on the stack.
float* PushValueUserdata(ILuaRuntime* lua, int typeId, const float* values);

// The payload of the value at position when it is a block of that class (its
// metatable says so, and the block is one this code made); null otherwise.
// Never raises.
float* ValueUserdataAt(ILuaRuntime* lua, int position, int typeId);

// The same, raising the runtime's type error naming the class otherwise.
float* CheckValueUserdata(ILuaRuntime* lua, int position, int typeId, const char* className);

// "%f"-style texts and number parsing in the C locale, whatever locale the
// process runs under. FormatThreeFloats writes at most size - 1 characters.
void FormatThreeFloats(char* buffer, size_t size, const char* format, const float* values);
// Reads up to three numbers separated by white space as "%f %f %f" would;
// returns how many were read.
int ParseThreeFloats(const char* text, float* values);

// The global constructor shared by Vector and Angle: the value at n + 1 is a
// new block filled from the arguments (a text of three numbers, a value of
// the same class, or up to three numbers).
int ConstructValueUserdata(ILuaRuntime* lua, int typeId);

// Component selected by an __index or __newindex key at position 2: 0, 1 or
// 2, or -1 for none. letters holds the first characters that select each
// component (three texts). A key that is neither a number nor a text RAISES.
int ValueComponentForKey(ILuaRuntime* lua, const char* const letters[3]);

// Pushes a new table {a, b, c} of the three components.
void PushComponentTable(ILuaRuntime* lua, const float* values);
