// The script class File: an open file of the engine file system.
#pragma once

#include <cstdint>

#include "filesystem.h"

class ILuaRuntime;

// The native object behind a File value; allocated with the engine allocator.
// It owns the handle while open is true.
struct LuaFile
{
    FileHandle_t handle;
    uint8_t open;
};

// The LuaFile at position (RAISES the type error for a value of another
// type); null for a File whose object was freed.
LuaFile* GetFileArg(ILuaRuntime* lua, int position);
// Pushes a new File value for an open handle. The value owns the handle from
// then on; when the push fails (RAISES), the handle is closed first.
void PushFile(ILuaRuntime* lua, FileHandle_t handle);
