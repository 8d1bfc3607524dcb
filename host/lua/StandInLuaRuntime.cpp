// ILuaRuntime over LuaJIT 2.1.
//
// Errors: LuaJIT raises errors with the system unwinder, so a raise unwinds
// C++ frames (destructors run) to the nearest protected call. Engine-side
// code runs with no function active on the thread; an error raised there (a
// metamethod, a finaliser during an allocation, a stack overflow) would reach
// the panic handler. Every operation that can raise is therefore guarded: the
// error is caught where it would leave the operation, and when no function is
// active it is reported through ILuaCallback::LuaError and the operation
// yields nil; otherwise it is raised on to the script's protected call.
#include "luahost/StandInLuaRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>

#include "LuaHostInternal.h"
#include "lua/LuaInternedStrings.h"
#include "luahost/LuaScriptFiles.h"
#include "luahost/StandInLuaStateService.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"

using namespace LuaHost;

namespace LuaHost
{
// Only the address of this variable matters. As a light userdata key in the registry it cannot
// clash with the integer keys luaL_ref hands out or with string keys.
char g_runtimeKey;

// Formats into a stack buffer first and goes to the heap only when the text does not fit. The last
// byte is needed for the terminator, so 1023 characters fit and 1024 take the second pass. A null
// format gives an empty string and never reaches that pass.
std::string FormatV(const char* format, va_list args)
{
    char buffer[1024];
    va_list copy;
    // vsnprintf uses up the list it reads, so the first pass works on a copy and args stays fresh
    // for a possible second one.
    va_copy(copy, args);
    int length = vsnprintf(buffer, sizeof buffer, format ? format : "", copy);
    va_end(copy);
    // A negative length is a formatting failure; the caller gets an empty string.
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    // The extra byte holds the terminator that vsnprintf writes; the resize below drops it again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

namespace
{
// Nesting depth of counted native entries on this thread. NativeEntry and NativeEntryCount both
// raise and lower it, so they share one limit.
thread_local int t_nativeDepth = 0;
} // namespace

int NativeDepth()
{
    return t_nativeDepth;
}

// luaL_error does not return; the abort only makes it plain that no path leaves this function
// normally.
void RaiseNativeOverflow(lua_State* L)
{
    luaL_error(L, "C stack overflow");
    std::abort();
}

// Counts one native entry for the lifetime of the object and raises a Lua error at the limit.
// Build it where such an error may be raised, which in this class means inside a Guarded body.
NativeEntry::NativeEntry(lua_State* L)
{
    // The test comes before the increment: when the constructor is left by an error, the
    // destructor does not run, so a count already raised would never be lowered again.
    if (t_nativeDepth >= kMaxNativeDepth)
        RaiseNativeOverflow(L);
    ++t_nativeDepth;
}

NativeEntry::~NativeEntry()
{
    --t_nativeDepth;
}

// Counts like NativeEntry but does not raise. It notes whether the limit was already reached and
// counts in either case, so the destructor can lower the depth unconditionally. RawProtectedCall
// uses it because it has to answer with a status.
NativeEntryCount::NativeEntryCount() : m_full(t_nativeDepth >= kMaxNativeDepth)
{
    ++t_nativeDepth;
}

NativeEntryCount::~NativeEntryCount()
{
    --t_nativeDepth;
}

// Turns an error value into text without changing the stack and without running __tostring.
// Tables, nil and other types give a description such as "(error object is a table value)".
std::string ErrorValueText(lua_State* L, int index)
{
    switch (lua_type(L, index))
    {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        // Built from the length, so embedded zero bytes are kept; text beyond kMaxErrorText bytes
        // is cut.
        return std::string(text, length < kMaxErrorText ? length : kMaxErrorText);
    }
    case LUA_TNUMBER: {
        char buffer[64];
        // Formatted here because lua_tolstring would turn the number on the stack into a string
        // and might allocate while an error is being handled.
        snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, index));
        return buffer;
    }
    case LUA_TNONE:
        return "(no error value)";
    default:
        return std::string("(error object is a ") + lua_typename(L, lua_type(L, index)) + " value)";
    }
}

// Ends the process with a message on stderr. The methods below use it for broken preconditions,
// such as a bad stack position or a reference released twice, where going on would damage the Lua
// stack or registry.
void Fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    fprintf(stderr, "Lua service: %s\n", text.c_str());
    // abort need not flush open streams, so the message is pushed out first.
    fflush(stderr);
    std::abort();
}
} // namespace LuaHost

namespace
{
// Upper bound for the stack entries in one error report. FillStack skips C functions before it
// counts, so they use up none of the 16.
constexpr int kMaxReportLevels = 16;
// With 4 attempts, an error in attempts 1 to 3 is reported and the body runs again; an error in
// the fourth is reported and the fallback runs.
constexpr int kAllocationAttempts = 4;

// Runs body; see the comment at the top of this file. Allocating operations
// try again after a caught error (each finaliser runs once), up to attempts.
// A metamethod or finaliser run by body may resume a coroutine whose native
// call binds it, so L is bound again afterwards.
template <class Body, class Fallback>
void Guarded(StandInLuaRuntime* runtime, lua_State* L, int savedTop, int attempts, Body&& body, Fallback&& fallback)
{
    // Between attempts the stack is cut back to savedTop, so a body must be able to start afresh
    // from there and must set its outputs again on each run.
    for (int attempt = 1;; ++attempt)
    {
        try
        {
            body();
            runtime->BindState(L);
            return;
        }
        catch (...)
        {
            // C++ exceptions pass on untouched; a Lua error is a foreign
            // exception, which has no C++ type.
            if (abi::__cxa_current_exception_type() != nullptr || HasActiveFrame(L))
                throw;
        }
        // Reported once the handler has finished: the report may work on the
        // state again, and a second Lua error caught while this one is still
        // being handled would end the process.
        runtime->BindState(L);
        // Every caught error is reported, even when the next attempt succeeds. The call also takes
        // the error value off the stack.
        runtime->ReportCaughtError(savedTop);
        if (attempt >= attempts)
        {
            // The fallback runs outside the try block with the stack already at savedTop. Its job
            // is to leave the height the caller expects, mostly by pushing nil.
            fallback();
            return;
        }
    }
}

// lua_pcall runs this at the point of the error, before the failing functions are unwound. That is
// the only moment their stack can be recorded. The error value is handed back unchanged.
int MessageHandler(lua_State* L)
{
    if (StandInLuaRuntime* runtime = StandInLuaRuntime::FromState(L))
        runtime->CaptureErrorReport(L);
    return 1;
}

// Lua calls this for an error that no protected call catches. The message is copied before the
// callback runs, because the callback may use the state. The function has no return statement and
// relies on Error not returning.
int Panic(lua_State* L)
{
    std::string message = ErrorValueText(L, -1);
    if (StandInLuaRuntime* runtime = StandInLuaRuntime::FromState(L))
    {
        if (runtime->Callback())
        {
            LuaErrorReport report;
            report.message = message;
            report.realm = runtime->RealmName();
            runtime->Callback()->LuaError(&report);
        }
    }
    Error("Unprotected error in a Lua state: %s\n", message.c_str());
}

// lua_cpcall passes one pointer to the C function it runs. This struct carries the runtime and the
// addresses of the reference fields that SetupState fills in.
struct SetupArgs
{
    StandInLuaRuntime* runtime;
    int* handlerRef;
    int* poolRef;
    int* nameToMetaRef;
    int* loadedModulesRef;
};

// Fills the table on top with the interned names.
void FillInternedPool(lua_State* L)
{
    for (const LuaInterned::Entry& entry : LuaInterned::kEntries)
    {
        lua_pushstring(L, entry.name);
        // The string is on top and the table just beneath it, hence -2. lua_rawseti pops the
        // string, so the table is on top again for the next entry.
        lua_rawseti(L, -2, entry.index);
    }
}

// References made here do not enter m_liveRefs, so RegistryUnref and PushRegistryRef refuse them;
// only the runtime itself reaches these tables.
int NewTableRef(lua_State* L)
{
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Builds the registry entries every later method relies on. It runs under lua_cpcall, so an error
// at any step, such as lack of memory, comes back to InitState as a status.
int SetupState(lua_State* L)
{
    auto* args = static_cast<SetupArgs*>(lua_touserdata(L, 1));
    // This is the entry OfState reads to get from a state to its runtime.
    lua_pushlightuserdata(L, &g_runtimeKey);
    lua_pushlightuserdata(L, args->runtime);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, MessageHandler);
    *args->handlerRef = luaL_ref(L, LUA_REGISTRYINDEX);

    OpenLibraries(L);

    *args->nameToMetaRef = NewTableRef(L);
    *args->loadedModulesRef = NewTableRef(L);

    // Sized for the highest index in advance, so filling the pool does not have to grow the table
    // step by step.
    lua_createtable(L, LuaInterned::kMaxIndex + 1, 0);
    FillInternedPool(L);
    *args->poolRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

// Fixed names for type ids. TypeIdName falls back on them when no class was registered for the id.
const char* BuiltinTypeName(int typeId)
{
    switch (typeId)
    {
    case LuaType_None: return "no value";
    case LuaType_Nil: return "nil";
    case LuaType_Bool: return "boolean";
    case LuaType_LightUserData: return "userdata";
    case LuaType_Number: return "number";
    case LuaType_String: return "string";
    case LuaType_Table: return "table";
    case LuaType_Function: return "function";
    case LuaType_UserData: return "userdata";
    case LuaType_Thread: return "thread";
    case LuaType_Entity: return "Entity";
    case LuaType_Vector: return "Vector";
    case LuaType_Angle: return "Angle";
    case LuaType_Material: return "IMaterial";
    case LuaType_Panel: return "Panel";
    case LuaType_Texture: return "ITexture";
    case LuaType_ConVar: return "ConVar";
    case LuaType_Matrix: return "VMatrix";
    case LuaType_Video: return "IVideoWriter";
    case LuaType_File: return "File";
    default: return "unknown";
    }
}

// t[name] and t[name] = v (the value on top) without metamethods, for the
// runtime's own tables: scripts reach them through the registry and may give
// them metatables.
void RawGetField(lua_State* L, int index, const char* name)
{
    // A relative index is made absolute before the key is pushed, since the push moves the top.
    // With 5 values, -1 becomes 5+1-1 = 5. Pseudo-indices such as LUA_REGISTRYINDEX do not depend
    // on the top and stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + 1 + index;
    lua_pushstring(L, name);
    lua_rawget(L, index);
}

void RawSetField(lua_State* L, int index, const char* name)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + 1 + index;
    lua_pushstring(L, name);
    // lua_rawset wants the key beneath the value, but the value was there first, so the key is
    // moved under it.
    lua_insert(L, -2);
    lua_rawset(L, index);
}

// A component that is missing or not a number counts as 255, and so does a numeric string. Numbers
// are masked rather than clamped: 300 gives 300-256 = 44.
uint32_t ColourComponent(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return static_cast<uint32_t>(SaturatingInt(lua_tonumber(L, index))) & 0xffu;
    return 255u;
}
} // namespace

// ---- construction and lookup ------------------------------------------------

namespace
{
// Every runtime ever made; runtimes stay allocated for the life of the
// process, so no later runtime can have the address of a closed one.
std::vector<StandInLuaRuntime*>& KnownRuntimes()
{
    // The vector is never deleted, so it can still be used while static objects are destroyed at
    // process exit.
    static auto* runtimes = new std::vector<StandInLuaRuntime*>();
    return *runtimes;
}
} // namespace

// Stores the services and enters the runtime in the list OfState searches. The Lua state itself is
// made by InitState.
StandInLuaRuntime::StandInLuaRuntime(StandInLuaStateService* service, int realm, ILuaScriptFiles* files, ICvar* cvar)
    : m_service(service), m_files(files), m_cvar(cvar), m_realm(realm)
{
    KnownRuntimes().push_back(this);
}

namespace
{
// The runtime of the state looked up last: its main thread, and its
// allocator data, which is one per global state (shared by its coroutines).
// States are used from the engine's main thread only.
struct LookupCache
{
    lua_State* mainThread = nullptr;
    void* allocatorData = nullptr;
    StandInLuaRuntime* runtime = nullptr;
};
// InitState and Close empty this cache, because a new state may get the address of one that was
// closed.
LookupCache s_lookupCache;
} // namespace

// Finds the runtime of any thread of a state. It tries the cached main thread, then the cached
// allocator data, which also covers coroutines, and last the registry entry checked against the
// known runtimes. It returns null when no open runtime matches, and leaves the stack as it was.
ILuaRuntime* StandInLuaRuntime::OfState(lua_State* L)
{
    if (L == s_lookupCache.mainThread)
        return s_lookupCache.runtime;
    void* allocatorData = nullptr;
    lua_getallocf(L, &allocatorData);
    // Null allocator data says nothing about which state this is, so it does not count as a match.
    if (allocatorData && allocatorData == s_lookupCache.allocatorData)
        return s_lookupCache.runtime;
    lua_pushlightuserdata(L, &g_runtimeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void* stored = lua_touserdata(L, -1);
    // lua_settop with -2 drops exactly the top value; the same form is used throughout the file.
    lua_settop(L, -2);
    // Scripts reach the registry through the debug library, so the entry is
    // trusted only when it names an open runtime of this state; otherwise the
    // state is found by its allocator data (one per state when cacheable).
    StandInLuaRuntime* runtime = nullptr;
    // The stored pointer is only compared, not dereferenced; members are read through the list's
    // own pointers. Closed runtimes have a null m_mainL and are passed over.
    for (StandInLuaRuntime* known : KnownRuntimes())
        if (known == stored && known->m_mainL && known->m_allocatorData == allocatorData)
            runtime = known;
    if (!runtime)
    {
        for (StandInLuaRuntime* known : KnownRuntimes())
            if (known->m_mainL && known->m_cacheable && known->m_allocatorData == allocatorData)
                runtime = known;
        if (!runtime)
            return nullptr;
        // The entry is written back, so the next lookup finds the runtime through the registry
        // again.
        lua_pushlightuserdata(L, &g_runtimeKey);
        lua_pushlightuserdata(L, runtime);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // If two open states shared allocator data, a cache hit on it could name the wrong runtime, so
    // only cacheable runtimes go in.
    if (runtime->m_cacheable)
        s_lookupCache = {runtime->m_mainL, allocatorData, runtime};
    return runtime;
}

StandInLuaRuntime* StandInLuaRuntime::FromState(lua_State* L)
{
    return static_cast<StandInLuaRuntime*>(OfState(L));
}

const char* StandInLuaRuntime::RealmName() const
{
    switch (m_realm)
    {
    case LuaRealm_Server: return "server";
    case LuaRealm_Menu: return "menu";
    default: return "client";
    }
}

// ---- positions ----------------------------------------------------------------

int StandInLuaRuntime::AbsIndex(int position) const
{
    // Positive positions and pseudo-indices are already absolute. Otherwise, with 5 values, -1
    // gives 5 and -5 gives 1, while 0 gives 6 and -6 gives 0, both outside the stack.
    if (position > 0 || position <= LUA_REGISTRYINDEX)
        return position;
    return lua_gettop(m_L) + 1 + position;
}

// Tells whether a position names no value. With 3 values on the stack, 4, 0 and -4 are absent;
// pseudo-indices count as present.
bool StandInLuaRuntime::IsAbsent(int position) const
{
    if (position <= LUA_REGISTRYINDEX)
        return false;
    int index = AbsIndex(position);
    return index < 1 || index > lua_gettop(m_L);
}

void StandInLuaRuntime::BadPosition(const char* operation, int position) const
{
    Fatal("ILuaRuntime::%s: invalid stack position %d (top %d)", operation, position, m_L ? lua_gettop(m_L) : -1);
}

// Stricter than IsAbsent: pseudo-indices are refused as well, and a bad position ends the process.
// It serves the operations that change the stack or a table, while plain reads answer nil, 0 or
// false instead.
void StandInLuaRuntime::CheckPosition(const char* operation, int position) const
{
    if (!m_L)
        Fatal("ILuaRuntime::%s called on a runtime without a Lua state", operation);
    if (IsAbsent(position) || position <= LUA_REGISTRYINDEX)
        BadPosition(operation, position);
}

// Runs a full collection. Finalisers run inside it and may raise, so it is guarded and the stack
// height is put back afterwards.
void StandInLuaRuntime::StressCollect()
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    Guarded(this, L, top, 1, [&] { lua_gc(L, LUA_GCCOLLECT, 0); }, [] {});
}

// Expects the error value on top of m_L, as Guarded leaves it after a catch. The text is copied
// before the value is dropped.
void StandInLuaRuntime::ReportCaughtError(int savedTop)
{
    std::string message = ErrorValueText(m_L, -1);
    // With kKeepTop the caller gave no height, so only the error value is removed. The test for an
    // empty stack keeps the top from going below zero.
    if (savedTop == kKeepTop)
        lua_settop(m_L, lua_gettop(m_L) > 0 ? -2 : 0);
    else
        lua_settop(m_L, savedTop < 0 ? 0 : savedTop);
    // The callback comes last, once the stack is in order, because it may use the runtime itself.
    if (m_callback)
    {
        LuaErrorReport report;
        report.message = message;
        report.realm = RealmName();
        m_callback->LuaError(&report);
    }
}

// Pushes exactly one table: the one stored under the reference, or a new one that is also stored
// there.
void StandInLuaRuntime::PushOwnTable(int reference)
{
    lua_State* L = m_L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (lua_istable(L, -1))
        return;
    // Scripts reach the registry through the debug library: a table a script
    // replaced is made anew (the pool with its names, the others empty).
    lua_settop(L, -2);
    // The interned pool is the one table whose contents can be rebuilt from constants; the others
    // lose their old entries when they are replaced.
    bool pool = reference == m_poolRef;
    Guarded(this, L, lua_gettop(L), kAllocationAttempts, [&] {
        lua_createtable(L, pool ? LuaInterned::kMaxIndex + 1 : 0, 0);
        if (pool)
            FillInternedPool(L);
    }, [&] { Fatal("ILuaRuntime: could not make the runtime's registry table %d anew", reference); });
    // lua_rawseti pops what it stores, so a copy goes to the registry and the table itself stays
    // on top as the result.
    lua_pushvalue(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, reference);
}

// ---- stack ----------------------------------------------------------------

int StandInLuaRuntime::GetTop()
{
    return lua_gettop(m_L);
}

// An absent position pushes nil, so the stack grows by one either way. Even a plain push is
// guarded, since it may have to grow the Lua stack, which can raise.
void StandInLuaRuntime::PushValue(int position)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    // Worked out before the push, because a relative position would mean another value afterwards.
    bool absent = IsAbsent(position);
    Guarded(this, L, top, 1, [&] {
        if (absent)
            lua_pushnil(L);
        else
            lua_pushvalue(L, position);
    }, [] {});
}

void StandInLuaRuntime::Pop(int count)
{
    int top = lua_gettop(m_L);
    // Going below the bottom would corrupt the stack, so too large a count ends the process. A
    // count of 0 does nothing.
    if (count < 0 || count > top)
        Fatal("ILuaRuntime::Pop: cannot pop %d values (top %d)", count, top);
    lua_settop(m_L, top - count);
}

void StandInLuaRuntime::Remove(int position)
{
    CheckPosition("Remove", position);
    lua_remove(m_L, position);
}

// Replaces the key on top with the value found, running __index if there is one. After an error
// the key is replaced with nil, so the stack height is the same in both cases.
void StandInLuaRuntime::GetTable(int tablePosition)
{
    CheckPosition("GetTable", tablePosition);
    lua_State* L = m_L;
    int index = AbsIndex(tablePosition);
    int top = lua_gettop(L);
    Guarded(this, L, top, 1, [&] {
        // Built inside the guarded body because it may raise at the depth limit. It counts the
        // nesting of metamethods that come back into native code.
        NativeEntry entry(L);
        lua_gettable(L, index);
    }, [&] {
        // After the error is dropped the key is still on top; it goes, and nil takes its place.
        lua_settop(L, top - 1);
        lua_pushnil(L);
    });
    AfterPush();
}

void StandInLuaRuntime::GetTableElement(int tablePosition)
{
    GetTable(tablePosition);
}

// Unlike GetTable, the key is not on the stack, so a failure only has to push nil. A null name is
// looked up as the empty string.
void StandInLuaRuntime::GetField(int tablePosition, const char* name)
{
    CheckPosition("GetField", tablePosition);
    lua_State* L = m_L;
    int index = AbsIndex(tablePosition);
    int top = lua_gettop(L);
    Guarded(this, L, top, 1, [&] {
        NativeEntry entry(L);
        lua_getfield(L, index, name ? name : "");
    }, [&] { lua_pushnil(L); });
    AfterPush();
}

// Takes the key and the value off the stack whether the store succeeds or fails. The position is
// read with both still there, so a table just beneath them is -3.
void StandInLuaRuntime::SetTable(int tablePosition)
{
    CheckPosition("SetTable", tablePosition);
    lua_State* L = m_L;
    int top = lua_gettop(L);
    if (top < 2)
        Fatal("ILuaRuntime::SetTable: needs a key and a value on the stack (top %d)", top);
    int index = AbsIndex(tablePosition);
    Guarded(this, L, top, 1, [&] {
        NativeEntry entry(L);
        lua_settable(L, index);
    }, [&] { lua_settop(L, top - 2); });
}

void StandInLuaRuntime::NewTable()
{
    CreateTable(0, 0);
}

// Negative sizes count as 0. If every attempt fails, nil is pushed instead of a table, so the
// caller's stack height still holds.
void StandInLuaRuntime::CreateTable(int arraySize, int recordSize)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    Guarded(this, L, top, kAllocationAttempts,
            [&] { lua_createtable(L, arraySize < 0 ? 0 : arraySize, recordSize < 0 ? 0 : recordSize); },
            [&] { lua_pushnil(L); });
    AfterPush();
}

// One step of a traversal: the key on top is replaced with the next key and value and the result
// is 1, or it is removed at the end and the result is 0. An error, such as a key that is not in
// the table, is reported and ends the traversal like a normal end.
int StandInLuaRuntime::Next(int tablePosition)
{
    CheckPosition("Next", tablePosition);
    lua_State* L = m_L;
    int index = AbsIndex(tablePosition);
    int top = lua_gettop(L);
    int result = 0;
    Guarded(this, L, top, 1, [&] { result = lua_next(L, index); }, [&] {
        lua_settop(L, top - 1);
        result = 0;
    });
    return result;
}

// Raw equality, so __eq does not run. An absent position equals nothing, not even another absent
// one.
bool StandInLuaRuntime::CompareValues(int a, int b)
{
    if (IsAbsent(a) || IsAbsent(b))
        return false;
    return lua_rawequal(m_L, a, b) != 0;
}

// ---- values ---------------------------------------------------------------

void StandInLuaRuntime::PushNil()
{
    lua_State* L = m_L;
    // The push itself is the only change to the stack, so on failure only the error value has to
    // go; kKeepTop does that without reading the top beforehand.
    Guarded(this, L, kKeepTop, 1, [&] { lua_pushnil(L); }, [] {});
    AfterPush();
}

void StandInLuaRuntime::PushString(const char* text, size_t length)
{
    lua_State* L = m_L;
    if (!text)
        text = "";
    // Length 0 means the length is measured: ("abc", 0) pushes three bytes. Text passed with
    // length 0 must therefore be null-terminated, while an explicit length may include zero bytes.
    if (length == 0)
        length = strlen(text);
    int top = lua_gettop(L);
    Guarded(this, L, top, kAllocationAttempts, [&] { lua_pushlstring(L, text, length); }, [&] { lua_pushnil(L); });
    AfterPush();
}

void StandInLuaRuntime::PushNumber(double value)
{
    lua_State* L = m_L;
    Guarded(this, L, kKeepTop, 1, [&] { lua_pushnumber(L, value); }, [] {});
    AfterPush();
}

// Lua numbers here are doubles, so integers beyond 2^53 are rounded: 9007199254740993 arrives as
// 9007199254740992.
void StandInLuaRuntime::PushInteger(int64_t value)
{
    PushNumber(static_cast<double>(value));
}

void StandInLuaRuntime::PushBoolean(bool value)
{
    lua_State* L = m_L;
    Guarded(this, L, kKeepTop, 1, [&] { lua_pushboolean(L, value ? 1 : 0); }, [] {});
    AfterPush();
}

void StandInLuaRuntime::PushCFunction(LuaNativeFunction function)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    // Making the function allocates a closure, which may start a collection and its finalisers;
    // hence the retries.
    Guarded(this, L, top, kAllocationAttempts, [&] { lua_pushcfunction(L, function); }, [&] { lua_pushnil(L); });
    AfterPush();
}

// Makes a table with the fields r, g, b and a from a packed colour whose lowest byte is red.
// ColourAt packs in the same order.
void StandInLuaRuntime::PushColour(uint32_t packed)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    Guarded(this, L, top, kAllocationAttempts, [&] {
        lua_createtable(L, 0, 4);
        static const char* const names[4] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; ++i)
        {
            // For 0xff102030 the four steps give r = 0x30 = 48, g = 0x20 = 32, b = 0x10 = 16 and a
            // = 255.
            lua_pushnumber(L, static_cast<double>((packed >> (8 * i)) & 0xffu));
            lua_setfield(L, -2, names[i]);
        }
        // Scripts that registered a "Color" metatable get it on every colour.
        PushOwnTable(m_nameToMetaRef);
        RawGetField(L, -1, "Color");
        // The stack is now colour, name table, candidate. Setting the metatable pops the
        // candidate, and the else branch drops it; the last settop then removes the name table and
        // leaves the colour on top.
        if (lua_istable(L, -1))
            lua_setmetatable(L, -3);
        else
            lua_settop(L, -2);
        lua_settop(L, -2);
    }, [&] { lua_pushnil(L); });
    AfterPush();
}

// Anything but a table gives 0, whereas an empty table gives 0xffffffff, because missing
// components count as 255.
uint32_t StandInLuaRuntime::ColourAt(int position)
{
    if (IsAbsent(position) || lua_type(m_L, position) != LUA_TTABLE)
        return 0;
    lua_State* L = m_L;
    int index = AbsIndex(position);
    int top = lua_gettop(L);
    uint32_t packed = 0;
    Guarded(this, L, top, 1, [&] {
        static const char* const names[4] = {"r", "g", "b", "a"};
        NativeEntry entry(L);
        // Reset inside the body, so that bits from an unfinished run cannot stay in the result.
        packed = 0;
        for (int i = 0; i < 4; ++i)
        {
            // This read honours __index, so it can run script code and raise. In that case the
            // whole colour becomes 0 rather than a partly filled one.
            lua_getfield(L, index, names[i]);
            packed |= ColourComponent(L, -1) << (8 * i);
            lua_settop(L, -2);
        }
    }, [&] { packed = 0; });
    return packed;
}

// Pushes a name by its index in the pool, which saves hashing the text. An index without a name
// ends the process, as does a failure that leaves nil on top.
void StandInLuaRuntime::PushInternedString(int index)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    Guarded(this, L, top, 1, [&] {
        PushOwnTable(m_poolRef);
        lua_rawgeti(L, -1, index);
        const char* name = LuaInterned::NameOf(index);
        if (lua_type(L, -1) != LUA_TSTRING && name)
        {
            // A script replaced the entry: the name is put back.
            lua_settop(L, -2);
            lua_pushstring(L, name);
            lua_pushvalue(L, -1);
            lua_rawseti(L, -3, index);
        }
        // Takes the pool table out from under the string, so only the string stays.
        lua_remove(L, -2);
    }, [&] { lua_pushnil(L); });
    if (lua_type(L, -1) != LUA_TSTRING)
        Fatal("ILuaRuntime::PushInternedString: the pool has no string at index %d "
              "(add it to lua/LuaInternedStrings.h)", index);
    AfterPush();
}

// Only strings and numbers give text; other types give null and no metamethod runs. A number is
// converted in place, so its slot holds a string afterwards. Don't use this on a number key during
// a Next traversal, since the key would no longer match. Lua owns the returned text, which lasts
// only as long as the string is referenced.
const char* StandInLuaRuntime::ToString(int position, size_t* length)
{
    if (length)
        *length = 0;
    if (IsAbsent(position))
        return nullptr;
    lua_State* L = m_L;
    int type = lua_type(L, position);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return nullptr;
    const char* text = nullptr;
    int index = AbsIndex(position);
    int top = lua_gettop(L);
    Guarded(this, L, top, kAllocationAttempts, [&] { text = lua_tolstring(L, index, length); }, [&] {
        text = nullptr;
        if (length)
            *length = 0;
    });
    return text;
}

// Positive positions go straight to the VM, which reads one above the top as
// nil; the others are checked out of line, so the common read stays a jump.
double StandInLuaRuntime::ToNumber(int position)
{
    if (position > 0)
        return lua_tonumber(m_L, position);
    // Zero and negative positions can point below the stack, where a direct read would be invalid,
    // so they are checked first.
    return NumberFromTop(position);
}

double StandInLuaRuntime::NumberFromTop(int position)
{
    return IsAbsent(position) ? 0.0 : lua_tonumber(m_L, position);
}

bool StandInLuaRuntime::ToBoolean(int position)
{
    if (position > 0)
        return lua_toboolean(m_L, position) != 0;
    return BooleanFromTop(position);
}

bool StandInLuaRuntime::BooleanFromTop(int position)
{
    return !IsAbsent(position) && lua_toboolean(m_L, position) != 0;
}

TypedUserData* StandInLuaRuntime::ToUserdata(int position)
{
    // LuaJIT reads a positive position above the top as no value.
    lua_State* L = m_L;
    if (position <= 0 && IsAbsent(position))
        return nullptr;
    // Light userdata is refused because it has no block behind it. The size test keeps blocks
    // smaller than TypedUserData from being read past their end. The class is not checked here.
    if (lua_type(L, position) != LUA_TUSERDATA || lua_objlen(L, position) < sizeof(TypedUserData))
        return nullptr;
    return static_cast<TypedUserData*>(lua_touserdata(L, position));
}

const char* StandInLuaRuntime::BytesAt(int position, size_t* length)
{
    return ToString(position, length);
}

// ---- class records -------------------------------------------------------------

bool StandInLuaRuntime::RecordHolds(const ClassRecord& record, int absMetatable)
{
    lua_State* L = m_L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, record.reference);
    bool holds = lua_rawequal(L, -1, absMetatable) != 0;
    lua_settop(L, -2);
    return holds;
}

// The result points into m_classRecords and is good only until RecordClass changes that vector.
const StandInLuaRuntime::ClassRecord* StandInLuaRuntime::RecordAt(const void* address)
{
    // Calls in a row are mostly for one class: the record found last is
    // tried first.
    size_t count = m_classRecords.size();
    size_t found = m_lastClassRecord;
    // The bounds test is needed because records can be erased after the index was remembered;
    // comparing the address catches an index that now means another record.
    if (found < count && m_classRecords[found].address == address)
        return &m_classRecords[found];
    for (found = 0; found < count; ++found)
    {
        if (m_classRecords[found].address == address)
        {
            m_lastClassRecord = found;
            return &m_classRecords[found];
        }
    }
    return nullptr;
}

// A userdata's class comes from its metatable, not from the typeId stored in the block. Without a
// metatable, or with one that was not recorded, the id is LuaType_UserData.
int StandInLuaRuntime::ClassIdOfUserdata(int position)
{
    // Records have distinct addresses (see RecordClass), so the one found by
    // the metatable's address is the only candidate; its reference decides.
    lua_State* L = m_L;
    if (m_classRecords.empty() || !lua_getmetatable(L, position))
        return LuaType_UserData;
    const ClassRecord* record = RecordAt(lua_topointer(L, -1));
    if (!record)
    {
        lua_settop(L, -2);
        return LuaType_UserData;
    }
    // An equal address alone is not enough: a collected table's address can be reused. The id
    // counts only if the registry slot holds the same table.
    lua_rawgeti(L, LUA_REGISTRYINDEX, record->reference);
    int id = lua_rawequal(L, -1, -2) ? record->typeId : LuaType_UserData;
    // Drops both the recorded table and the metatable.
    lua_settop(L, -3);
    return id;
}

// Gives a metatable its type id, once. A table that already has a record keeps its first id,
// whatever id is passed now.
void StandInLuaRuntime::RecordClass(int absMetatable, int typeId, const char* name)
{
    lua_State* L = m_L;
    const void* address = lua_topointer(L, absMetatable);
    // The index moves on only when nothing was erased, because erasing brings the next record to
    // the same place.
    for (size_t i = 0; i < m_classRecords.size();)
    {
        if (m_classRecords[i].address != address)
        {
            ++i;
            continue;
        }
        if (RecordHolds(m_classRecords[i], absMetatable))
            return;  // the table has its id already
        // A table dropped from its record (by a script) whose address this
        // table now has: the record goes; its registry slot is left as the
        // script left it.
        m_classRecords.erase(m_classRecords.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_lastClassRecord = 0;
    // Several tables may share an id. The first live one keeps the name and is the one
    // PushTypeMetatable finds. If id 50 is recorded for "A" and then for "B", userdata of both
    // report 50, and TypeIdName(50) stays "A".
    bool idTaken = false;
    for (const ClassRecord& record : m_classRecords)
    {
        if (record.typeId != typeId)
            continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, record.reference);
        idTaken = lua_type(L, -1) == LUA_TTABLE && lua_topointer(L, -1) == record.address;
        lua_settop(L, -2);
        if (idTaken)
            break;
    }
    int reference = LUA_REFNIL;
    Guarded(this, L, lua_gettop(L), kAllocationAttempts, [&] {
        lua_pushvalue(L, absMetatable);
        reference = luaL_ref(L, LUA_REGISTRYINDEX);
    }, [&] { reference = LUA_REFNIL; });
    if (reference < 0)
        return;  // no memory for the reference: the table stays without an id
    // The reference keeps the table alive, so its address stays unique as long as the registry
    // slot is left alone.
    m_classRecords.push_back(ClassRecord{address, typeId, reference});
    if (!idTaken)
        m_classNames[typeId] = name;
}

// An absent position reads as nil here, not as LuaType_None. Types without a case of their own,
// such as LuaJIT's cdata, count as plain userdata.
int StandInLuaRuntime::TypeAt(int position)
{
    if (position <= 0 && IsAbsent(position))
        return LuaType_Nil;
    switch (lua_type(m_L, position))
    {
    case LUA_TNONE:
    case LUA_TNIL: return LuaType_Nil;
    case LUA_TBOOLEAN: return LuaType_Bool;
    case LUA_TLIGHTUSERDATA: return LuaType_LightUserData;
    case LUA_TNUMBER: return LuaType_Number;
    case LUA_TSTRING: return LuaType_String;
    case LUA_TTABLE: return LuaType_Table;
    case LUA_TFUNCTION: return LuaType_Function;
    case LUA_TUSERDATA: return ClassIdOfUserdata(position);
    case LUA_TTHREAD: return LuaType_Thread;
    default: return LuaType_UserData;
    }
}

bool StandInLuaRuntime::IsTypeAt(int position, int typeId)
{
    // The class test of every method call: a userdata's id straight away.
    if (position > 0 && lua_type(m_L, position) == LUA_TUSERDATA)
        return ClassIdOfUserdata(position) == typeId;
    // Userdata with a class has its class id alone, so asking such a value for LuaType_UserData
    // gives false.
    return TypeAt(position) == typeId;
}

// Unlike ToUserdata, this also accepts light userdata and blocks of any size.
bool StandInLuaRuntime::IsUserdataAt(int position)
{
    if (IsAbsent(position))
        return false;
    int type = lua_type(m_L, position);
    return type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
}

const char* StandInLuaRuntime::TypeIdName(int typeId)
{
    // Ids above LuaType_Thread belong to classes, and a registered name goes before the built-in
    // one. The returned pointer belongs to m_classNames.
    if (typeId > LuaType_Thread && m_mainL)
    {
        // The name a class metatable was registered under.
        auto found = m_classNames.find(typeId);
        if (found != m_classNames.end())
            return found->second.c_str();
    }
    return BuiltinTypeName(typeId);
}

const char* StandInLuaRuntime::TypeNameAt(int position)
{
    if (IsAbsent(position))
        return "no value";
    int type = lua_type(m_L, position);
    if (type == LUA_TUSERDATA)
    {
        int id = ClassIdOfUserdata(position);
        return id == LuaType_UserData ? "userdata" : TypeIdName(id);
    }
    return lua_typename(m_L, type);
}

// ---- arguments and errors ---------------------------------------------------

const char* StandInLuaRuntime::CheckString(int position, size_t* length)
{
    // The Check and Opt methods raise directly, without Guarded. They belong in native functions
    // called by a script, where the error reaches the script's protected call.
    return luaL_checklstring(m_L, position, length);
}

double StandInLuaRuntime::CheckNumber(int position)
{
    return luaL_checknumber(m_L, position);
}

const char* StandInLuaRuntime::OptString(int position, const char* def)
{
    // The default stands in for none or nil only; a value of a wrong type still raises.
    return luaL_optlstring(m_L, position, def, nullptr);
}

double StandInLuaRuntime::OptNumber(int position, double def)
{
    return luaL_optnumber(m_L, position, def);
}

int StandInLuaRuntime::FlagsArgAt(int position)
{
    // There is no conversion from strings: "4" gives 0, and so does an absent argument.
    if (IsAbsent(position) || lua_type(m_L, position) != LUA_TNUMBER)
        return 0;
    return SaturatingInt(lua_tonumber(m_L, position));
}

void StandInLuaRuntime::ArgError(int position, const char* message)
{
    luaL_argerror(m_L, position, message ? message : "");
    std::abort();
}

void StandInLuaRuntime::TypeError(const char* typeName, int position)
{
    // With typeName "Vector" and no argument at the position, the message reads "Vector expected,
    // got no value".
    std::string message = std::string(typeName ? typeName : "?") + " expected, got " + TypeNameAt(position);
    luaL_argerror(m_L, position, message.c_str());
    std::abort();
}

void StandInLuaRuntime::RaiseError(const char* text)
{
    // Level 1 is the caller of the running native function. Its position, if it has one, is joined
    // in front of the text in the form "file:line: ".
    luaL_where(m_L, 1);
    lua_pushstring(m_L, text ? text : "");
    lua_concat(m_L, 2);
    lua_error(m_L);
    std::abort();
}

// Gives the prefix luaL_where would make, but as a string and without touching the Lua stack. It
// is empty when there is no level 1 or that level has no line, as for C functions.
std::string StandInLuaRuntime::WhereLevel1()
{
    lua_Debug ar;
    if (!m_L || !lua_getstack(m_L, 1, &ar))
        return std::string();
    lua_getinfo(m_L, "Sl", &ar);
    if (ar.currentline <= 0)
        return std::string();
    return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
}

// Adds the Lua functions from firstLevel outwards and skips C functions. The error handler passes
// 1, since level 0 is the handler itself; the depth check in RawProtectedCall passes 0.
void StandInLuaRuntime::FillStack(std::vector<LuaStackEntry>& stack, int firstLevel)
{
    lua_Debug ar;
    for (int level = firstLevel; stack.size() < kMaxReportLevels && lua_getstack(m_L, level, &ar); ++level)
    {
        lua_getinfo(m_L, "Sln", &ar);
        if (ar.what && strcmp(ar.what, "C") == 0)
            continue;
        LuaStackEntry entry;
        entry.source = ar.short_src;
        entry.function = ar.name ? ar.name : "";
        entry.line = ar.currentline;
        stack.push_back(std::move(entry));
    }
}

// Reports without raising, so the running code goes on after the call.
void StandInLuaRuntime::ReportErrorFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    if (!m_callback)
        return;
    // The text is cut before the position goes in front, so a long message cannot push out the
    // place it came from.
    if (text.size() > kMaxErrorText)
        text.resize(kMaxErrorText);
    LuaErrorReport report;
    report.message = WhereLevel1() + text;
    report.realm = RealmName();
    if (m_L)
        FillStack(report.stack, 1);
    m_callback->LuaError(&report);
}

void StandInLuaRuntime::PrintErrorFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    if (m_callback)
        m_callback->ErrorPrint(text.c_str(), true);
}

// ---- registry ---------------------------------------------------------------

int StandInLuaRuntime::RegistryRef()
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    if (top < 1)
        Fatal("ILuaRuntime::RegistryRef: the stack is empty");
    int reference = LUA_REFNIL;
    Guarded(this, L, top, kAllocationAttempts, [&] {
        // A copy is stored, so after a failed attempt the value itself is still there for the next
        // one.
        lua_pushvalue(L, top);
        reference = luaL_ref(L, LUA_REGISTRYINDEX);
    }, [&] { reference = LUA_REFNIL; });
    lua_settop(L, top - 1);
    // A nil value gets LUA_REFNIL, which is negative and needs no release, so it is not entered as
    // live.
    if (reference >= 0)
        m_liveRefs.insert(reference);
    return reference;
}

void StandInLuaRuntime::RegistryUnref(int reference)
{
    // After Close the registry is gone, so late releases are ignored; so are negative references,
    // which stand for nil.
    if (m_closed || !m_mainL || reference < 0)
        return;
    // Lua hands out freed slots again, so a second release could free a value that now belongs to
    // someone else. The set of live references catches this before luaL_unref runs.
    if (m_liveRefs.erase(reference) == 0)
        Fatal("ILuaRuntime::RegistryUnref: reference %d is not live in this %s state "
              "(released twice, or taken in another state)", reference, RealmName());
    luaL_unref(m_L, LUA_REGISTRYINDEX, reference);
}

// The counterpart of RegistryRef: a negative reference pushes nil, and one that is not live ends
// the process.
void StandInLuaRuntime::PushRegistryRef(int reference)
{
    if (reference >= 0 && m_liveRefs.count(reference) == 0)
        Fatal("ILuaRuntime::PushRegistryRef: reference %d is not live in this %s state", reference, RealmName());
    lua_State* L = m_L;
    Guarded(this, L, lua_gettop(L), 1, [&] {
        if (reference < 0)
            lua_pushnil(L);
        else
            lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    }, [] {});
    AfterPush();
}

void StandInLuaRuntime::PushSpecial(int which)
{
    lua_State* L = m_L;
    int index;
    switch (which)
    {
    case 0: index = LUA_GLOBALSINDEX; break;
    // The environment index means that of the running C function. With no function active there is
    // none, so the global table takes its place.
    case 1: index = HasActiveFrame(L) ? LUA_ENVIRONINDEX : LUA_GLOBALSINDEX; break;
    case 2: index = LUA_REGISTRYINDEX; break;
    default: Fatal("ILuaRuntime::PushSpecial: unknown special value %d", which);
    }
    Guarded(this, L, lua_gettop(L), 1, [&] { lua_pushvalue(L, index); }, [] {});
    AfterPush();
}

// ---- objects ------------------------------------------------------------------

ILuaObject* StandInLuaRuntime::GlobalTable()
{
    return m_globalTable;
}

// Objects listed here belong to the runtime until FreeTemporaries destroys them in Cycle or Close.
// Callers must not keep them longer and must not destroy them themselves.
void StandInLuaRuntime::TrackTemporary(ILuaObject* object)
{
    if (object)
        m_temporaries.push_back(object);
}

// Returns a temporary object for the value, or null when there is no callback or no value at the
// position.
ILuaObject* StandInLuaRuntime::ObjectAt(int position)
{
    if (!m_callback || IsAbsent(position))
        return nullptr;
    ILuaObject* object = m_callback->CreateLuaObject();
    if (!object)
        return nullptr;
    TrackTemporary(object);
    object->SetFromStack(position);
    return object;
}

ILuaObject* StandInLuaRuntime::NewObject()
{
    if (!m_callback)
        return nullptr;
    ILuaObject* object = m_callback->CreateLuaObject();
    TrackTemporary(object);
    return object;
}

ILuaObject* StandInLuaRuntime::NewTableObject()
{
    if (!m_callback)
        return nullptr;
    ILuaObject* object = m_callback->CreateLuaObject();
    if (!object)
        return nullptr;
    TrackTemporary(object);
    // The table is on the stack only while the object takes it up; the pop puts the old height
    // back.
    NewTable();
    object->SetFromStack(-1);
    Pop(1);
    return object;
}

// The object made here is not tracked, so the caller has to give it back through DestroyObject.
ILuaObject* StandInLuaRuntime::CreateObject()
{
    return m_callback ? m_callback->CreateLuaObject() : nullptr;
}

void StandInLuaRuntime::DestroyObject(ILuaObject* object)
{
    if (m_callback && object)
        m_callback->DestroyLuaObject(object);
}

void StandInLuaRuntime::FreeTemporaries()
{
    std::vector<ILuaObject*> temporaries;
    // The list is emptied before anything is destroyed, so an object tracked meanwhile goes into
    // the new list and does not disturb the loop.
    temporaries.swap(m_temporaries);
    if (m_callback)
        for (ILuaObject* object : temporaries)
            m_callback->DestroyLuaObject(object);
}

namespace
{
// A handle's value, or nil for no handle.
void PushHandleOrNil(lua_State* L, ILuaObject* handle)
{
    if (handle)
        handle->Push();
    else
        lua_pushnil(L);
}
} // namespace

// Stores the value on top under the key and takes it off the stack in every case, also when the
// table is null or the store raises. Metamethods run.
void StandInLuaRuntime::SetTableMember(ILuaObject* table, const char* key)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    if (top < 1)
        Fatal("ILuaRuntime::SetTableMember: no value on the stack");
    if (!table)
    {
        lua_settop(L, top - 1);
        return;
    }
    table->Push();
    L = m_L;
    Guarded(this, L, top - 1, 1, [&] {
        NativeEntry entry(L);
        // The table was pushed above the value; this puts it beneath, as lua_setfield expects.
        lua_insert(L, -2);
        lua_setfield(L, -2, key ? key : "");
    }, [] {});
    lua_settop(L, top - 1);
}

void StandInLuaRuntime::SetTableIndex(ILuaObject* table, double index)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    if (top < 1)
        Fatal("ILuaRuntime::SetTableIndex: no value on the stack");
    if (!table)
    {
        lua_settop(L, top - 1);
        return;
    }
    table->Push();
    Guarded(this, L, top - 1, 1, [&] {
        NativeEntry entry(L);
        lua_pushnumber(L, index);
        // The value still lies at its old place, top, under the table. The copy completes the
        // order table, index, value for lua_settable.
        lua_pushvalue(L, top);
        lua_settable(L, -3);
    }, [] {});
    lua_settop(L, top - 1);
}

// A null value stores nil, which removes the key from a plain table. The stack ends as it began.
void StandInLuaRuntime::SetTableMemberObject(ILuaObject* table, const char* key, ILuaObject* value)
{
    if (!table)
        return;
    lua_State* L = m_L;
    int top = lua_gettop(L);
    table->Push();
    PushHandleOrNil(L, value);
    Guarded(this, L, top, 1, [&] {
        NativeEntry entry(L);
        lua_setfield(L, -2, key ? key : "");
    }, [] {});
    lua_settop(L, top);
}

// A null key becomes nil. A plain table does not take nil as a key, so that store raises and is
// reported.
void StandInLuaRuntime::SetTableMemberByObject(ILuaObject* table, ILuaObject* key, ILuaObject* value)
{
    if (!table)
        return;
    lua_State* L = m_L;
    int top = lua_gettop(L);
    table->Push();
    PushHandleOrNil(L, key);
    PushHandleOrNil(L, value);
    Guarded(this, L, top, 1, [&] {
        NativeEntry entry(L);
        lua_settable(L, -3);
    }, [] {});
    lua_settop(L, top);
}

void StandInLuaRuntime::SetTableIndexObject(ILuaObject* table, double index, ILuaObject* value)
{
    if (!table)
        return;
    lua_State* L = m_L;
    int top = lua_gettop(L);
    table->Push();
    lua_pushnumber(L, index);
    PushHandleOrNil(L, value);
    Guarded(this, L, top, 1, [&] {
        NativeEntry entry(L);
        lua_settable(L, -3);
    }, [] {});
    lua_settop(L, top);
}

void StandInLuaRuntime::SetTableMemberFromStack(ILuaObject* table, int keyPosition, int valuePosition)
{
    if (!table)
        return;
    lua_State* L = m_L;
    // Positions are resolved before the table is pushed. With 4 values, -1 means 4 here, but after
    // the push it would mean the table.
    int key = AbsIndex(keyPosition);
    int value = AbsIndex(valuePosition);
    bool keyAbsent = IsAbsent(keyPosition);
    bool valueAbsent = IsAbsent(valuePosition);
    int top = lua_gettop(L);
    table->Push();
    Guarded(this, L, top, 1, [&] {
        NativeEntry entry(L);
        if (keyAbsent)
            lua_pushnil(L);
        else
            lua_pushvalue(L, key);
        if (valueAbsent)
            lua_pushnil(L);
        else
            lua_pushvalue(L, value);
        lua_settable(L, -3);
    }, [] {});
    lua_settop(L, top);
}

// Looks up the key in the object's metatable alone, without __index. True leaves the value found
// on top; false leaves the stack unchanged. The key stays where it was in both cases.
bool StandInLuaRuntime::LookupInMetatable(int objectPosition, int keyPosition)
{
    if (IsAbsent(objectPosition) || IsAbsent(keyPosition))
        return false;
    lua_State* L = m_L;
    int key = AbsIndex(keyPosition);
    if (!lua_getmetatable(L, AbsIndex(objectPosition)))
        return false;
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_settop(L, -3);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

// ---- userdata -----------------------------------------------------------------

void* StandInLuaRuntime::NewUserdata(size_t size)
{
    lua_State* L = m_L;
    int top = lua_gettop(L);
    void* block = nullptr;
    Guarded(this, L, top, kAllocationAttempts, [&] { block = lua_newuserdata(L, size); }, [&] {
        Fatal("ILuaRuntime::NewUserdata: could not allocate %zu bytes", size);
    });
    // lua_newuserdata does not clear its memory, so without this the block would hold leftover
    // bytes.
    memset(block, 0, size);
    AfterPush();
    return block;
}

void StandInLuaRuntime::PushTypedUserdata(void* data, int typeId)
{
    auto* block = static_cast<TypedUserData*>(NewUserdata(sizeof(TypedUserData)));
    block->data = data;
    block->typeId = static_cast<uint8_t>(typeId);
    // TypeAt goes by this metatable. If none is registered for the id, the block is pushed without
    // one and reads as plain userdata.
    if (PushTypeMetatable(typeId))
        lua_setmetatable(m_L, -2);
}

void StandInLuaRuntime::SetTypedUserdataPointer(int position, void* data)
{
    if (TypedUserData* block = ToUserdata(position))
        block->data = data;
}

// True leaves the metatable on top; false leaves the stack unchanged.
bool StandInLuaRuntime::PushTypeMetatable(int typeId)
{
    lua_State* L = m_L;
    // The first record of the id that still holds its table.
    for (const ClassRecord& record : m_classRecords)
    {
        if (record.typeId != typeId)
            continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, record.reference);
        if (lua_type(L, -1) == LUA_TTABLE && lua_topointer(L, -1) == record.address)
            return true;
        lua_settop(L, -2);
    }
    return false;
}

// Pushes the metatable registered under the name. With typeId -1 it only looks; with another id it
// makes a missing table and records the id. False leaves the stack as it was.
bool StandInLuaRuntime::MetatableByName(const char* name, int typeId)
{
    lua_State* L = m_L;
    if (!name)
        return false;
    int top = lua_gettop(L);
    PushOwnTable(m_nameToMetaRef);
    RawGetField(L, -1, name);
    if (!lua_istable(L, -1))
    {
        if (typeId == -1)
        {
            lua_settop(L, top);
            return false;
        }
        // Drops the value that was no table and keeps the name table at top + 1 for the store
        // below.
        lua_settop(L, top + 1);
        bool made = false;
        Guarded(this, L, top + 1, kAllocationAttempts, [&] {
            lua_newtable(L);
            lua_pushvalue(L, -1);
            RawSetField(L, top + 1, name);
            // The last step of the body, so the flag is set only if the table was both made and
            // stored.
            made = true;
        }, [] {});
        if (!made)
        {
            lua_settop(L, top);
            return false;
        }
    }
    // Removing the name table moves the metatable down to top + 1, the index RecordClass gets
    // below.
    lua_remove(L, top + 1);
    // Record the type id of a table that has none yet.
    if (typeId != -1)
        RecordClass(top + 1, typeId, name);
    return true;
}

// Stores only a table; a handle to any other value is ignored. No type id is recorded here, as
// that happens in MetatableByName.
void StandInLuaRuntime::RegisterMetaTable(const char* name, ILuaObject* metatable)
{
    if (!name || !metatable)
        return;
    lua_State* L = m_L;
    int top = lua_gettop(L);
    metatable->Push();
    if (lua_istable(L, -1))
    {
        PushOwnTable(m_nameToMetaRef);
        lua_pushvalue(L, -2);
        RawSetField(L, -2, name);
    }
    lua_settop(L, top);
}

void StandInLuaRuntime::SetMetaTable(int position)
{
    CheckPosition("SetMetaTable", position);
    // Resolved while the metatable is still on top, so the value just beneath it is -2. A nil on
    // top removes the metatable.
    int index = AbsIndex(position);
    int type = lua_type(m_L, -1);
    if (type != LUA_TTABLE && type != LUA_TNIL)
        Fatal("ILuaRuntime::SetMetaTable: the value on top is a %s, not a table", lua_typename(m_L, type));
    lua_setmetatable(m_L, index);
}

// ---- calls ----------------------------------------------------------------

int StandInLuaRuntime::RawProtectedCall(int argumentCount, int resultCount)
{
    lua_State* L = m_L;
    if (!L)
        Fatal("ILuaRuntime: call on a runtime without a Lua state");
    int top = lua_gettop(L);
    if (argumentCount < 0 || argumentCount + 1 > top)
        Fatal("ILuaRuntime: call of %d arguments with only %d values on the stack", argumentCount, top);
    // With 5 values and 2 arguments the function is at 3. The handler is inserted there and the
    // function moves to 4; after the call the results start at 4, and removing the handler brings
    // them down to 3.
    int functionIndex = top - argumentCount;
    NativeEntryCount entry;
    if (entry.Full())
    {
        // Too deep in native code: the call fails as if the function had
        // raised "C stack overflow", and nothing of it runs.
        m_pendingReport = LuaErrorReport();
        m_pendingReport.message = WhereLevel1() + "C stack overflow";
        m_pendingReport.realm = RealmName();
        FillStack(m_pendingReport.stack, 0);
        m_hasPendingReport = true;
        // The function and its arguments are replaced with the message, as after a failed
        // lua_pcall, so callers need no special case.
        lua_settop(L, functionIndex - 1);
        lua_pushstring(L, m_pendingReport.message.c_str());
        return LUA_ERRRUN;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_handlerRef);
    if (lua_tocfunction(L, -1) != MessageHandler)
    {
        // A script replaced the handler in the registry: it is made anew.
        lua_settop(L, -2);
        Guarded(this, L, top, kAllocationAttempts, [&] {
            lua_pushcfunction(L, MessageHandler);
            lua_pushvalue(L, -1);
            lua_rawseti(L, LUA_REGISTRYINDEX, m_handlerRef);
        }, [&] { lua_pushnil(L); });
    }
    lua_insert(L, functionIndex);
    // Cleared before the call, so that callers do not send a report left by an earlier one.
    m_hasPendingReport = false;
    int status = lua_pcall(L, argumentCount, resultCount, functionIndex);
    m_L = L;  // whatever the call bound, engine-side code goes on with this thread
    lua_remove(L, functionIndex);
    // Lua does not run the handler for every failure, a memory error for one. The report is then
    // built from the error value and has no stack.
    if (status != 0 && !m_hasPendingReport)
    {
        m_pendingReport = LuaErrorReport();
        m_pendingReport.message = ErrorValueText(L, -1);
        m_pendingReport.realm = RealmName();
        m_hasPendingReport = true;
    }
    AfterPush();
    return status;
}

// Runs inside the message handler, where the error value is argument 1.
void StandInLuaRuntime::CaptureErrorReport(lua_State* L)
{
    m_pendingReport = LuaErrorReport();
    m_pendingReport.message = ErrorValueText(L, 1);
    m_pendingReport.realm = RealmName();
    lua_State* saved = m_L;
    // FillStack walks the bound thread, so the failing thread is bound for that time and the
    // former one put back.
    m_L = L;
    FillStack(m_pendingReport.stack, 1);
    m_L = saved;
    m_hasPendingReport = true;
}

void StandInLuaRuntime::SendPendingReport()
{
    if (!m_hasPendingReport)
        return;
    m_hasPendingReport = false;
    // Moved to a local first: the callback may run scripts, and their errors would overwrite
    // m_pendingReport while it is being read.
    LuaErrorReport report = std::move(m_pendingReport);
    m_pendingReport = LuaErrorReport();
    if (m_callback)
        m_callback->LuaError(&report);
}

// After an error, which is reported, resultCount nils take the place of the results, so the caller
// can pop a fixed number. With LUA_MULTRET, which is negative, nothing is pushed.
void StandInLuaRuntime::Call(int argumentCount, int resultCount)
{
    // The height without function and arguments: 5 values and 2 arguments give 5-2-1 = 2.
    int base = lua_gettop(m_L) - argumentCount - 1;
    if (RawProtectedCall(argumentCount, resultCount) != 0)
    {
        SendPendingReport();
        lua_settop(m_L, base);
        for (int i = 0; i < resultCount; ++i)
            PushNil();
    }
}

// False may mean a false or nil result or a failed call. As usual in Lua, 0 and the empty string
// count as true.
bool StandInLuaRuntime::CallForBool(int argumentCount)
{
    int base = lua_gettop(m_L) - argumentCount - 1;
    bool result = false;
    if (RawProtectedCall(argumentCount, 1) != 0)
        SendPendingReport();
    else
        result = lua_toboolean(m_L, -1) != 0;
    lua_settop(m_L, base);
    return result;
}

const char* StandInLuaRuntime::CallForString(int argumentCount)
{
    int base = lua_gettop(m_L) - argumentCount - 1;
    const char* result = nullptr;
    if (RawProtectedCall(argumentCount, 1) != 0)
        SendPendingReport();
    else if (lua_type(m_L, -1) == LUA_TSTRING || lua_type(m_L, -1) == LUA_TNUMBER)
    {
        // A number is text as the runtime's own print and concatenation see
        // it (a __tostring may give one).
        size_t length = 0;
        const char* text = lua_tolstring(m_L, -1, &length);
        // Copied before the value is popped, since Lua may then collect the string. The returned
        // pointer is good until the next CallForString that yields text; other result types give
        // null.
        m_callString.assign(text, length);
        result = m_callString.c_str();
    }
    lua_settop(m_L, base);
    return result;
}

bool StandInLuaRuntime::CallForObject(int argumentCount, ILuaObject* out)
{
    int base = lua_gettop(m_L) - argumentCount - 1;
    if (RawProtectedCall(argumentCount, 1) != 0)
    {
        SendPendingReport();
        lua_settop(m_L, base);
        return false;
    }
    // The object takes the result while it is still on the stack.
    if (out)
        out->SetFromStack(-1);
    lua_settop(m_L, base);
    return true;
}

// On success the results stay on the stack; on failure nothing of the call does. An error that is
// not shown is dropped, so that it cannot be sent later for another call.
bool StandInLuaRuntime::ProtectedCall(int argumentCount, int resultCount, bool showErrors)
{
    int base = lua_gettop(m_L) - argumentCount - 1;
    if (RawProtectedCall(argumentCount, resultCount) != 0)
    {
        if (showErrors)
            SendPendingReport();
        m_hasPendingReport = false;
        lua_settop(m_L, base);
        return false;
    }
    return true;
}

// ---- state ----------------------------------------------------------------

bool StandInLuaRuntime::InitState(ILuaCallback* callback, bool enableJit)
{
    if (m_mainL || m_closed)
        return false;
    lua_State* L = luaL_newstate();
    if (!L)
        return false;
    lua_atpanic(L, Panic);
    m_callback = callback;
    m_mainL = m_L = L;
    SetupArgs args{this, &m_handlerRef, &m_poolRef, &m_nameToMetaRef, &m_loadedModulesRef};
    if (lua_cpcall(L, SetupState, &args) != 0)
    {
        // Copied before lua_close, which frees the string.
        std::string message = ErrorValueText(L, -1);
        lua_close(L);
        m_mainL = m_L = nullptr;
        m_callback = nullptr;
        fprintf(stderr, "Lua service: could not set up a %s state: %s\n", RealmName(), message.c_str());
        return false;
    }
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (enableJit ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
    // The lookup cache needs allocator data that no other open state shares.
    lua_getallocf(L, &m_allocatorData);
    m_cacheable = m_allocatorData != nullptr;
    if (m_service)
        for (StandInLuaRuntime* other : m_service->Runtimes())
            if (other != this && other->m_mainL && other->m_allocatorData == m_allocatorData)
                other->m_cacheable = m_cacheable = false;
    s_lookupCache = LookupCache();
    if (m_callback)
    {
        m_globalTable = m_callback->CreateLuaObject();
        if (m_globalTable)
        {
            // Selector 0 is the global table; the object takes it up, and the pop puts the stack
            // back.
            PushSpecial(0);
            m_globalTable->SetFromStack(-1);
            Pop(1);
        }
    }
    return true;
}

// Binds the main thread again, destroys the temporary objects and does one step of garbage
// collection. Pointers from ObjectAt, NewObject and NewTableObject are invalid afterwards.
void StandInLuaRuntime::Cycle()
{
    if (!m_mainL)
        return;
    m_L = m_mainL;
    FreeTemporaries();
    lua_State* L = m_L;
    Guarded(this, L, lua_gettop(L), 1, [&] { lua_gc(L, LUA_GCSTEP, 0); }, [] {});
    AfterPush();
}

// The order matters: objects and console entries go while the state is still open, then the state
// is closed. The runtime itself stays in the list, but its null m_mainL makes OfState pass it
// over. Further calls do nothing.
void StandInLuaRuntime::Close()
{
    if (m_closed)
        return;
    if (m_mainL)
    {
        m_L = m_mainL;
        FreeTemporaries();
        if (m_globalTable && m_callback)
            m_callback->DestroyLuaObject(m_globalTable);
        m_globalTable = nullptr;
        UnregisterConsoleObjects();
        lua_close(m_mainL);
    }
    if (s_lookupCache.runtime == this)
        s_lookupCache = LookupCache();
    m_classRecords.clear();
    m_mainL = m_L = nullptr;
    m_closed = true;
}

// ---- scripts --------------------------------------------------------------

bool StandInLuaRuntime::LoadAndRun(const std::string& chunk, const std::string& chunkName, bool run, bool showErrors,
                                   bool keepErrorOnStack, bool noReturns)
{
    lua_State* L = m_L;
    int base = lua_gettop(L);
    // Mode "t" accepts source text only; precompiled chunks are refused with an error.
    int status = luaL_loadbufferx(L, chunk.data(), chunk.size(), chunkName.c_str(), "t");
    // A finaliser run while compiling may have bound one of its coroutines.
    m_L = L;
    if (status != 0)
    {
        // A compile error does not pass through the message handler, so it is reported directly
        // and without a stack.
        if (showErrors && m_callback)
        {
            LuaErrorReport report;
            report.message = ErrorValueText(L, -1);
            report.realm = RealmName();
            m_callback->LuaError(&report);
        }
        // The message is the only value above base.
        lua_settop(L, keepErrorOnStack ? base + 1 : base);
        return false;
    }
    if (!run)
    {
        // Without run this is only a syntax check, and the compiled function is dropped.
        lua_settop(L, base);
        return true;
    }
    // Unless noReturns is set, all results of the chunk stay above base for the caller.
    status = RawProtectedCall(0, noReturns ? 0 : LUA_MULTRET);
    L = m_L;
    if (status != 0)
    {
        if (showErrors)
            SendPendingReport();
        m_hasPendingReport = false;
        lua_settop(L, keepErrorOnStack ? base + 1 : base);
        return false;
    }
    return true;
}

// Runs the first candidate that can be read. If that one fails to compile or run, the next is not
// tried.
bool StandInLuaRuntime::RunScriptFile(const char* path, bool run, bool showErrors, const char* currentPath,
                                      bool noReturns)
{
    if (!m_mainL)
        return false;
    std::string wanted = path ? path : "";
    for (char& c : wanted)
        if (c == '\\')
            c = '/';
    std::vector<std::string> candidates;
    if (IsSafeScriptPath(wanted))
    {
        std::string current = currentPath ? currentPath : "";
        size_t slash = current.find_last_of("/\\");
        // The directory of the including file goes first: "util.lua" from "includes/init.lua"
        // tries "includes/util.lua", then "util.lua".
        if (slash != std::string::npos)
            candidates.push_back(current.substr(0, slash + 1) + wanted);
        candidates.push_back(wanted);
    }
    std::string contents;
    for (const std::string& candidate : candidates)
    {
        // The path is tested again because the joined one contains currentPath, which the first
        // test did not see. The "@" tells Lua that the chunk name is a file name;
        // CurrentScriptPath looks for it.
        if (m_files && IsSafeScriptPath(candidate) && m_files->ReadFile(candidate.c_str(), m_scriptPathId.c_str(), contents))
            return LoadAndRun(contents, "@" + candidate, run, showErrors, false, noReturns);
    }
    if (showErrors)
        ReportErrorFormatted("Couldn't include file '%s' (File not found)", wanted.c_str());
    return false;
}

bool StandInLuaRuntime::RunCode(const char* name, const char* path, const char* code, bool run, bool printErrors,
                                bool keepErrorsOffStack, bool noReturns)
{
    if (!m_mainL)
        return false;
    std::string chunkName;
    // The name goes before the path. Lua shows a name starting with "@" as a file and one starting
    // with "=" as it stands.
    if (name && *name)
        chunkName = name;
    else if (path && *path)
        chunkName = std::string("@") + path;
    else
        chunkName = "=RunCode";
    return LoadAndRun(code ? code : "", chunkName, run, printErrors, !keepErrorsOffStack, noReturns);
}

void StandInLuaRuntime::RequireModule(const char* name)
{
    if (!m_mainL)
        return;
    std::string module = name ? name : "";
    // Only letters, digits, "_", "." and "-" are allowed, without "..". A slash is refused, so the
    // file has to lie directly in includes/modules.
    bool valid = !module.empty() && module.find("..") == std::string::npos;
    for (char c : module)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
            valid = false;
    lua_State* L = m_L;
    int top = lua_gettop(L);
    PushOwnTable(m_loadedModulesRef);
    RawGetField(L, -1, module.c_str());
    bool loaded = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    if (loaded)
        return;
    std::string path = "includes/modules/" + module + ".lua";
    if (!valid || !m_files || !m_files->Exists(path.c_str(), m_scriptPathId.c_str(), false))
    {
        ReportErrorFormatted("Module '%s' not found", module.c_str());
        return;
    }
    auto mark = [&](bool on) {
        PushOwnTable(m_loadedModulesRef);
        lua_pushboolean(m_L, on ? 1 : 0);
        RawSetField(m_L, -2, module.c_str());
        lua_settop(m_L, -2);
    };
    // Marked before it runs, so a module that requires itself, directly or through others, returns
    // at once instead of recursing. After a failure the mark is taken back and a later call tries
    // again.
    mark(true);
    if (!RunScriptFile(path.c_str(), true, true, "", true))
        mark(false);
}

// Looks outwards from level 1 for the first chunk whose name starts with "@", passing over C
// functions and code run under other names. The result is empty if there is none, and the next
// call overwrites it.
const char* StandInLuaRuntime::CurrentScriptPath()
{
    m_scriptPath.clear();
    lua_Debug ar;
    for (int level = 1; m_L && lua_getstack(m_L, level, &ar); ++level)
    {
        lua_getinfo(m_L, "S", &ar);
        if (ar.source && ar.source[0] == '@')
        {
            m_scriptPath = ar.source + 1;
            break;
        }
    }
    return m_scriptPath.c_str();
}

// Unlike CurrentScriptPath, this takes the nearest Lua function whatever its chunk is called, and
// gives null when there is none.
const char* StandInLuaRuntime::CurrentCodeLocation()
{
    lua_Debug ar;
    for (int level = 1; m_L && lua_getstack(m_L, level, &ar); ++level)
    {
        lua_getinfo(m_L, "Sl", &ar);
        if (ar.what && strcmp(ar.what, "C") == 0)
            continue;
        m_codeLocation = std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
        return m_codeLocation.c_str();
    }
    return nullptr;
}

// GetStack and GetInfo place a lua_Debug in the record's own bytes, so it has to fit.
static_assert(sizeof(lua_Debug) <= sizeof(LuaDebugRecord::opaque), "LuaDebugRecord storage is too small");

bool StandInLuaRuntime::GetStack(int level, LuaDebugRecord* record)
{
    if (!record || !m_L)
        return false;
    auto* ar = reinterpret_cast<lua_Debug*>(record->opaque);
    // Zeroing makes i_ci 0 if lua_getstack fails, and GetInfo takes that as a record without a
    // level.
    memset(ar, 0, sizeof *ar);
    return lua_getstack(m_L, level, ar) != 0;
}

bool StandInLuaRuntime::GetInfo(const char* what, LuaDebugRecord* record)
{
    if (!record || !m_L || !what)
        return false;
    auto* ar = reinterpret_cast<lua_Debug*>(record->opaque);
    // A record that holds no level (new, or its GetStack failed) names no
    // frame: the VM would read whatever the bottom of the stack holds.
    if (what[0] != '>' && ar->i_ci == 0)
        return false;
    if (!lua_getinfo(m_L, what, ar))
        return false;
    record->shortSource = ar->short_src;
    // May be null when Lua knows no name for the function, while a missing what becomes an empty
    // string.
    record->name = ar->name;
    record->what = ar->what ? ar->what : "";
    record->currentLine = ar->currentline;
    record->lineDefined = ar->linedefined;
    return true;
}

// ---- output ---------------------------------------------------------------

void StandInLuaRuntime::PrintFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    if (m_callback)
        m_callback->Msg(text.c_str());
}

void StandInLuaRuntime::PrintColouredFormatted(const Color& colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    if (m_callback)
        m_callback->MsgColour(text.c_str(), colour);
}

// ---- console objects ----------------------------------------------------------

ConVar* StandInLuaRuntime::NewLuaConVar(const char* name, const char* defaultValue, const char* helpText, int flags)
{
    if (!m_cvar || !name)
        return nullptr;
    auto* variable = new ConVar(name, defaultValue ? defaultValue : "", flags | FCVAR_LUA_CLIENT, helpText);
    // The constructor may have registered the variable already; the test avoids doing it twice.
    if (!variable->IsRegistered())
        m_cvar->RegisterConCommand(variable);
    m_consoleObjects.push_back(variable);
    return variable;
}

// Ownership and registration work as in NewLuaConVar.
ConCommand* StandInLuaRuntime::NewLuaConCommand(const char* name, const char* helpText, int flags, LuaConCommandFn run,
                                                LuaConCompletionFn complete)
{
    if (!m_cvar || !name)
        return nullptr;
    auto* command = new ConCommand(name, run, helpText, flags | FCVAR_LUA_CLIENT, complete);
    if (!command->IsRegistered())
        m_cvar->RegisterConCommand(command);
    m_consoleObjects.push_back(command);
    return command;
}

void StandInLuaRuntime::UnregisterConsoleObjects()
{
    std::vector<ConCommandBase*> objects;
    objects.swap(m_consoleObjects);
    // Goes from the newest object to the oldest. Each is unregistered before it is deleted, so the
    // console keeps no pointer to freed memory.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        if ((*it)->IsRegistered() && m_cvar)
            m_cvar->UnregisterConCommand(*it);
        delete *it;
    }
}
