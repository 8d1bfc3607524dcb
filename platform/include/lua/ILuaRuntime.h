// ILuaRuntime: one Lua state of the host's Lua service. This header is the
// contract between the module and the runtime; every operation states its
// stack effect and what callers may rely on.
//
// General rules
// - Positions: 1 is the bottom of the current frame; negative positions count
//   from the top (-1 is the top). Special positions are reached with
//   PushSpecial only.
// - A read at a position above the top is "absent": TypeAt gives 0 (nil),
//   ToNumber 0, ToBoolean false, ToString/ToUserdata null, with no VM call.
// - Operations marked RAISES never return normally: they raise a script error
//   that unwinds through C++ frames (destructors run) to the nearest protected
//   call. Module code holds resources across them in RAII objects, never
//   catches with catch (...) without rethrowing, and never raises from a
//   destructor or a noexcept function.
// - Operations that may run metamethods (GetTable, GetTableElement, GetField,
//   SetTable, Next, the SetTable* helpers) or finalisers (any allocation) run
//   protected when no script function is active (an engine-side call): an
//   error there is reported through ILuaCallback::LuaError and the operation
//   yields nil. Inside a script call the error propagates to the script's
//   protected call. The stack grows as values are pushed (no checks needed);
//   past about 65,000 slots a push raises "stack overflow".
// - Misuse by native code (a write or remove at an invalid position, popping
//   more than the stack holds, releasing or pushing a reference that is not
//   live, an unknown interned string) stops the process with a message.
// - Texts returned by ToString/CheckString/BytesAt stay valid while the value
//   stays on the stack (or is otherwise held). ToString converts a number in
//   place, so copy keys before converting them during Next.
// - Every entry into the VM (the call family, RunScriptFile, RunCode,
//   RequireModule, and the operations that may run metamethods or
//   finalisers) restores the bound thread afterwards; Cycle rebinds the main
//   thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Color.h"
#include "lua/ILuaCallback.h"
#include "lua/ILuaObject.h"
#include "lua/LuaTypes.h"

class ConVar;
class ConCommand;
class CCommand;

// Console command callbacks the runtime attaches to commands it creates for scripts.
typedef void (*LuaConCommandFn)(const CCommand& args);
// Completion: fills up to 64 entries of 128 characters, returns the count.
typedef int (*LuaConCompletionFn)(const char* partial, char commands[64][128]);

#if defined(__GNUC__)
#define LUA_PRINTF(fmtPos, argPos) __attribute__((format(printf, fmtPos, argPos)))
#else
#define LUA_PRINTF(fmtPos, argPos)
#endif

class ILuaRuntime
{
public:
    // ---- stack ----------------------------------------------------------
    virtual int GetTop() = 0;
    virtual void PushValue(int position) = 0;                  // +1 copy
    virtual void Pop(int count = 1) = 0;                       // -count (at most GetTop())
    virtual void Remove(int position) = 0;                     // -1
    // Key on top is replaced by table[key] (metamethods honoured).
    virtual void GetTable(int tablePosition) = 0;              // 0
    // Same as GetTable; both honour metamethods, so counts and reads agree.
    virtual void GetTableElement(int tablePosition) = 0;       // 0
    virtual void GetField(int tablePosition, const char* name) = 0; // +1
    // table[key] = value; key below value on top; pops both.
    virtual void SetTable(int tablePosition) = 0;              // -2
    virtual void NewTable() = 0;                               // +1
    virtual void CreateTable(int arraySize, int recordSize) = 0; // +1
    // Lua's next: pops a key, pushes the next key and value and returns
    // non-zero, or pushes nothing and returns 0 at the end.
    virtual int Next(int tablePosition) = 0;
    // Raw equality of two positions (false when either is absent).
    virtual bool CompareValues(int a, int b) = 0;

    // ---- values ---------------------------------------------------------
    virtual void PushNil() = 0;
    // length 0 runs to the terminator; a null text pushes "".
    virtual void PushString(const char* text, size_t length = 0) = 0;
    virtual void PushNumber(double value) = 0;
    virtual void PushInteger(int64_t value) = 0;
    virtual void PushBoolean(bool value) = 0;
    virtual void PushCFunction(LuaNativeFunction function) = 0;
    // A colour table {r, g, b, a} from a packed colour (red in the low byte),
    // carrying the metatable registered as "Color" when there is one.
    virtual void PushColour(uint32_t packed) = 0;                // +1
    // Packed colour of the table at position (a component that is not a
    // number reads 255, a number gives its low byte; a non-table reads 0).
    virtual uint32_t ColourAt(int position) = 0;
    // The interned string of a pool index (lua/LuaInternedStrings.h); never
    // allocates.
    virtual void PushInternedString(int index) = 0;            // +1
    // lua_tolstring semantics: numbers are converted in place, other
    // non-strings give null.
    virtual const char* ToString(int position, size_t* length = nullptr) = 0;
    virtual double ToNumber(int position) = 0;                 // numeric strings convert
    virtual bool ToBoolean(int position) = 0;
    // The block of a full userdata at least as large as TypedUserData, else null.
    virtual TypedUserData* ToUserdata(int position) = 0;
    // The bytes of a string (or number, converted) and their count, else null.
    virtual const char* BytesAt(int position, size_t* length) = 0;
    // Type id: 0 nil/absent, 1 bool, 2 light userdata, 3 number, 4 string,
    // 5 table, 6 function, 8 thread; a full userdata gives the class id its
    // metatable was registered with, else 7.
    virtual int TypeAt(int position) = 0;
    virtual bool IsTypeAt(int position, int typeId) = 0;
    virtual bool IsUserdataAt(int position) = 0;               // full or light
    // "number", "Panel", ...: Lua's names for the basic ids, the registered
    // class name for a class id ("no value" for -1).
    virtual const char* TypeIdName(int typeId) = 0;
    // As TypeIdName of TypeAt, but "no value" when absent and "userdata" for a
    // userdata without a class.
    virtual const char* TypeNameAt(int position) = 0;

    // ---- arguments and errors -------------------------------------------
    // Argument errors read "bad argument #n to 'f' (string expected, got nil)".
    // RAISES when the value is neither a string nor a number (a number is
    // converted in place).
    virtual const char* CheckString(int position, size_t* length = nullptr) = 0;
    // RAISES when the value is not a number or a numeric string.
    virtual double CheckNumber(int position) = 0;
    // Absent or nil gives the default; otherwise as CheckString (RAISES).
    virtual const char* OptString(int position, const char* def) = 0;
    virtual double OptNumber(int position, double def) = 0;
    // A number truncated toward zero and saturated to int; absent, nil or
    // any other type gives 0.
    virtual int FlagsArgAt(int position) = 0;
    [[noreturn]] virtual void ArgError(int position, const char* message) = 0;     // RAISES
    // "typeName expected, got X", X naming the class of a class value. RAISES
    [[noreturn]] virtual void TypeError(const char* typeName, int position) = 0;
    // Raises text prefixed with the calling script's location. RAISES
    [[noreturn]] virtual void RaiseError(const char* text) = 0;
    // A LuaErrorReport attributed to the calling script (message, realm,
    // stack) sent to ILuaCallback::LuaError. Never raises.
    virtual void ReportErrorFormatted(const char* format, ...) LUA_PRINTF(2, 3) = 0;
    // The text sent to ILuaCallback::ErrorPrint. Never raises.
    virtual void PrintErrorFormatted(const char* format, ...) LUA_PRINTF(2, 3) = 0;

    // ---- registry -------------------------------------------------------
    // Pops the top value into a new reference; nil gives -1.
    virtual int RegistryRef() = 0;                             // -1
    virtual void RegistryUnref(int reference) = 0;             // -1 is ignored
    virtual void PushRegistryRef(int reference) = 0;           // +1 (-1 pushes nil)
    // 0 the global table, 1 the running function's environment, 2 the registry.
    virtual void PushSpecial(int which) = 0;                   // +1

    // ---- objects --------------------------------------------------------
    // Handle on the global table, owned by the runtime; null before InitState.
    virtual ILuaObject* GlobalTable() = 0;
    // Temporary handles made through ILuaCallback::CreateLuaObject, owned by
    // the runtime and freed at the next Cycle or at close. No stack effect.
    virtual ILuaObject* ObjectAt(int position) = 0;            // absent: null
    virtual ILuaObject* NewObject() = 0;                       // no value
    virtual ILuaObject* NewTableObject() = 0;                  // a new table
    // A handle the caller owns, freed with DestroyObject.
    virtual ILuaObject* CreateObject() = 0;
    virtual void DestroyObject(ILuaObject* object) = 0;
    // Value on top is popped into table[key].
    virtual void SetTableMember(ILuaObject* table, const char* key) = 0;   // -1
    virtual void SetTableIndex(ILuaObject* table, double index) = 0;      // -1
    // A null value handle stores nil.
    virtual void SetTableMemberObject(ILuaObject* table, const char* key, ILuaObject* value) = 0;
    virtual void SetTableMemberByObject(ILuaObject* table, ILuaObject* key, ILuaObject* value) = 0;
    virtual void SetTableIndexObject(ILuaObject* table, double index, ILuaObject* value) = 0;
    virtual void SetTableMemberFromStack(ILuaObject* table, int keyPosition, int valuePosition) = 0;
    // Raw lookup of the key at keyPosition in the metatable of the value at
    // objectPosition. Found (non-nil): pushes the value and returns true;
    // otherwise pushes nothing and returns false.
    virtual bool LookupInMetatable(int objectPosition, int keyPosition) = 0;

    // ---- userdata -------------------------------------------------------
    // Pushes a zero-filled block of that size without a metatable.
    virtual void* NewUserdata(size_t size) = 0;                // +1
    // Pushes a new TypedUserData block carrying the type's metatable (none
    // when the type has no metatable yet: then TypeAt reads 7).
    virtual void PushTypedUserdata(void* data, int typeId) = 0; // +1
    // Sets the data pointer of the block at position (ignored for non-blocks).
    virtual void SetTypedUserdataPointer(int position, void* data) = 0;
    // Pushes the metatable of a type id and returns true, or pushes nothing.
    virtual bool PushTypeMetatable(int typeId) = 0;
    // Pushes the metatable registered under name, creating it with the type
    // id unless the id is -1 (then nothing is pushed when there is none).
    // An existing table without an id takes the given one. Returns whether
    // a table was pushed.
    virtual bool MetatableByName(const char* name, int typeId) = 0;
    // Registers a table under a name (the name map only).
    virtual void RegisterMetaTable(const char* name, ILuaObject* metatable) = 0;
    // Pops the table (or nil) on top and makes it the metatable of the value
    // at position.
    virtual void SetMetaTable(int position) = 0;               // -1

    // ---- calls ----------------------------------------------------------
    // Every call here, and every table operation that may run a metamethod,
    // is an entry from native code into scripts; entries nest at most about
    // 200 deep. Past that a call fails as if the function had raised
    // "C stack overflow" (nothing of it runs), and a table operation raises
    // that error to the script's protected call. Natives call back into
    // scripts only through these operations.
    // The function and its arguments are on top. Call leaves nresults
    // values (nils on error, after reporting through ILuaCallback::LuaError).
    virtual void Call(int argumentCount, int resultCount) = 0;
    // Leave nothing on the stack.
    virtual bool CallForBool(int argumentCount) = 0;           // error: false
    // Text valid until the next CallForString (a number result gives its
    // text); null on error or for any other result.
    virtual const char* CallForString(int argumentCount) = 0;
    // out takes the single result; returns success. A failed call leaves out
    // as it was.
    virtual bool CallForObject(int argumentCount, ILuaObject* out) = 0;
    // Returns success; on failure reports only when showErrors and leaves
    // nothing of the call on the stack.
    virtual bool ProtectedCall(int argumentCount, int resultCount, bool showErrors) = 0;

    // ---- state ----------------------------------------------------------
    // Makes L (this state's main thread or one of its coroutines) the thread
    // that stack operations use.
    virtual void BindState(lua_State* L) = 0;
    virtual lua_State* GetLuaState() = 0;
    virtual bool InitState(ILuaCallback* callback, bool enableJit) = 0;
    virtual void SetRealm(int realm) = 0;
    virtual bool IsServerRealm() = 0;
    virtual bool IsMenuRealm() = 0;
    // Per-frame upkeep: frees temporary handles and rebinds the main thread.
    virtual void Cycle() = 0;
    virtual void SetScriptPathId(const char* pathId) = 0;

    // ---- scripts --------------------------------------------------------
    // Reads the script through the engine file system under the script path
    // id: first beside currentPath (its folder), then from the root; absolute
    // paths and ".." are refused. Text chunks only. run false only compiles.
    // noReturns discards the chunk's results; otherwise they stay pushed. A
    // failure (reported when showErrors, a missing file as "Couldn't include
    // file '<path>' (File not found)") leaves nothing on the stack.
    virtual bool RunScriptFile(const char* path, bool run, bool showErrors, const char* currentPath, bool noReturns) = 0;
    // Runs text code under the chunk name (path as "@path" when name is
    // empty). Errors are reported when printErrors; on failure the error value
    // stays pushed unless keepErrorsOffStack. run false only compiles.
    virtual bool RunCode(const char* name, const char* path, const char* code, bool run, bool printErrors, bool keepErrorsOffStack, bool noReturns) = 0;
    // Runs the script "includes/modules/<name>.lua" of the script path once
    // per state; a missing module is reported, never raised.
    virtual void RequireModule(const char* name) = 0;
    // Path of the innermost script file on the call stack ("" when none);
    // valid until the next call.
    virtual const char* CurrentScriptPath() = 0;
    // "source:line" of the innermost script function, or null outside script
    // code; valid until the next call.
    virtual const char* CurrentCodeLocation() = 0;
    // Level 0 is the running function; false when the level does not exist.
    virtual bool GetStack(int level, LuaDebugRecord* record) = 0;
    // what as Lua's getinfo ("Slnu") for the level GetStack put in the record
    // (false when it holds none); the record's texts stay valid while the
    // record does.
    virtual bool GetInfo(const char* what, LuaDebugRecord* record) = 0;

    // ---- output and console ---------------------------------------------
    virtual void PrintFormatted(const char* format, ...) LUA_PRINTF(2, 3) = 0;
    virtual void PrintColouredFormatted(const Color& colour, const char* format, ...) LUA_PRINTF(3, 4) = 0;
    // Console objects in the engine's registry, carrying FCVAR_LUA_CLIENT;
    // unregistered and freed when this state closes (null when the host has
    // no console registry). The caller sets the bounds.
    virtual ConVar* NewLuaConVar(const char* name, const char* defaultValue, const char* helpText, int flags) = 0;
    virtual ConCommand* NewLuaConCommand(const char* name, const char* helpText, int flags, LuaConCommandFn run, LuaConCompletionFn complete) = 0;

protected:
    ~ILuaRuntime() = default;
};

// How a native function finds the runtime its calling state carries.
typedef ILuaRuntime* (*LuaRuntimeLookupFn)(lua_State* L);
