// Shared helpers of the Lua service's implementation (the only code that
// includes LuaJIT headers).
#pragma once

#include <lua.hpp>

#include <cmath>
#include <climits>
#include <cstdarg>
#include <string>

namespace LuaHost
{
// Registry keys (addresses of these bytes, pushed as light userdata).
extern char g_runtimeKey;

// Whether a function is running on the thread: then a protected call is
// somewhere below it and a raised error reaches it.
inline bool HasActiveFrame(lua_State* L)
{
    lua_Debug ar;
    return lua_getstack(L, 0, &ar) != 0;
}

// A script number as an int: truncated toward zero, saturated; NaN gives 0.
inline int SaturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

std::string FormatV(const char* format, va_list args);

// Text of an error value without allocating in the VM: strings as they are,
// numbers formatted, anything else described by its type.
std::string ErrorValueText(lua_State* L, int index);

[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the reduced library set in a new state (run inside lua_cpcall).
void OpenLibraries(lua_State* L);
} // namespace LuaHost
