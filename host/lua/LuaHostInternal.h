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

// How deeply native code may call back into scripts on one thread. Each
// coroutine has a Lua stack of its own and many natives use little of it,
// so the Lua stack limit alone does not keep the native stack from running
// out; every entry from native code into scripts counts against this bound.
constexpr int kMaxNativeDepth = 200;

// Native entries into scripts now open on this thread.
int NativeDepth();

// Raises the script error "C stack overflow" (with the caller's position).
[[noreturn]] void RaiseNativeOverflow(lua_State* L);

// One entry from native code into scripts, for as long as it lives: raises
// "C stack overflow" on L when the bound is reached. Lua errors unwind
// through it, so the count stays right however the entry ends.
class NativeEntry
{
public:
    explicit NativeEntry(lua_State* L);
    ~NativeEntry();
    NativeEntry(const NativeEntry&) = delete;
    NativeEntry& operator=(const NativeEntry&) = delete;
};

// The same count for an entry that does not raise; Full() tells whether the
// bound was already reached (then nothing may be run).
class NativeEntryCount
{
public:
    NativeEntryCount();
    ~NativeEntryCount();
    bool Full() const { return m_full; }
    NativeEntryCount(const NativeEntryCount&) = delete;
    NativeEntryCount& operator=(const NativeEntryCount&) = delete;

private:
    bool m_full;
};

// Maximum length of an error message the runtime reports (longer ones are
// cut): the same as the 4095 bytes of the error functions' texts.
constexpr size_t kMaxErrorText = 4095;

std::string FormatV(const char* format, va_list args);

// Text of an error value without allocating in the VM: strings as they are
// (cut at kMaxErrorText bytes), numbers formatted, anything else described by
// its type.
std::string ErrorValueText(lua_State* L, int index);

[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the reduced library set in a new state (run inside lua_cpcall).
void OpenLibraries(lua_State* L);
} // namespace LuaHost
