// Console objects: variables (ConVar), commands (ConCommand), the tokenised
// command line handed to a command (CCommand), and the module-wide list of
// console objects that a library defines statically and registers with the
// engine's console registry (ICvar) in one call.
//
// Registration: a console object made before its library called
// ConVar_Register joins the library's list and is registered by that call;
// one made afterwards registers itself with the registry at once. Objects
// made by a library that never calls ConVar_Register (the script runtime)
// are registered explicitly with ICvar::RegisterConCommand. A destroyed
// object removes itself from the registry and from its library's list.
#pragma once

#include <string>
#include <vector>

#include "lua/ILuaRuntime.h"   // LuaConCommandFn, LuaConCompletionFn
#include "tier0/platform.h"

class ConVar;
class ConCommand;
class ConCommandBase;
class CCommand;
class ICvar;

// Flag bits of console objects.
enum : int
{
    FCVAR_NONE = 0,
    FCVAR_UNREGISTERED = 1 << 0,
    FCVAR_DEVELOPMENTONLY = 1 << 1,
    FCVAR_GAMEDLL = 1 << 2,
    FCVAR_CLIENTDLL = 1 << 3,
    FCVAR_HIDDEN = 1 << 4,
    FCVAR_PROTECTED = 1 << 5,
    FCVAR_SPONLY = 1 << 6,
    FCVAR_ARCHIVE = 1 << 7,
    FCVAR_NOTIFY = 1 << 8,
    FCVAR_USERINFO = 1 << 9,
    FCVAR_PRINTABLEONLY = 1 << 10,
    FCVAR_UNLOGGED = 1 << 11,
    FCVAR_NEVER_AS_STRING = 1 << 12,
    FCVAR_REPLICATED = 1 << 13,
    FCVAR_CHEAT = 1 << 14,
    FCVAR_DEMO = 1 << 16,
    FCVAR_DONTRECORD = 1 << 17,
    FCVAR_NOT_CONNECTED = 1 << 22,
    FCVAR_ARCHIVE_XBOX = 1 << 24,
    // FCVAR_LUA_CLIENT (1 << 26) and FCVAR_LUA_SERVER (1 << 27) come from lua/LuaTypes.h.
    FCVAR_SERVER_CAN_EXECUTE = 1 << 28,
    FCVAR_SERVER_CANNOT_QUERY = 1 << 29,
    FCVAR_CLIENTCMD_CAN_EXECUTE = 1 << 30,
};

static_assert(FCVAR_LUA_CLIENT == 1 << 26 && FCVAR_LUA_SERVER == 1 << 27, "script console flag bits");

// Limits of a command line.
constexpr int COMMAND_MAX_ARGC = 64;
constexpr int COMMAND_MAX_LENGTH = 512;
// Completion: at most this many entries of this many characters (with the terminator).
constexpr int COMMAND_COMPLETION_MAXITEMS = 64;
constexpr int COMMAND_COMPLETION_ITEM_LENGTH = 128;

// Called after a variable's value changed (old text and old float value).
typedef void (*FnChangeCallback_t)(ConVar* var, const char* oldValue, float oldFloatValue);
// The two command callbacks; identical to the ones script commands use.
typedef LuaConCommandFn FnCommandCallback_t;
typedef LuaConCompletionFn FnCommandCompletionCallback;

// One command line split into arguments: whitespace separates them, a quoted
// text is one argument without its quotes, "//" ends the line.
class CCommand
{
public:
    CCommand();
    CCommand(int argc, const char* const* argv);

    // Splits the text; false (and an empty command) when it is longer than
    // COMMAND_MAX_LENGTH - 1 characters. Arguments beyond COMMAND_MAX_ARGC are dropped.
    bool Tokenize(const char* text);
    void Reset();

    int ArgC() const { return m_nArgc; }
    const char** ArgV() const;
    // The text after the command name (leading whitespace removed), "" when none.
    const char* ArgS() const;
    // The whole command text as given.
    const char* GetCommandString() const;
    // Argument i, "" when out of range.
    const char* Arg(int index) const;
    const char* operator[](int index) const { return Arg(index); }
    // The value following a parameter name ("-name value"), or the default.
    const char* FindArg(const char* name) const;
    int FindArgInt(const char* name, int defaultValue) const;

    static int MaxCommandLength() { return COMMAND_MAX_LENGTH - 1; }

private:
    int m_nArgc = 0;
    int m_nArgv0Size = 0;
    char m_pArgSBuffer[COMMAND_MAX_LENGTH] = {};
    char m_pArgvBuffer[COMMAND_MAX_LENGTH] = {};
    const char* m_ppArgv[COMMAND_MAX_ARGC] = {};
};

// Splits console text into single commands as the engine's command buffer
// does: ';' outside quotes and every line break ("\n", "\r") end a command
// (a line break also ends an open quote), "//" outside quotes starts a
// comment that runs to the end of the line. Blank commands are dropped.
std::vector<std::string> SplitCommandText(const char* text);

// The common base of variables and commands.
class ConCommandBase
{
public:
    ConCommandBase(const char* name, const char* helpText = nullptr, int flags = 0);
    virtual ~ConCommandBase();
    ConCommandBase(const ConCommandBase&) = delete;
    ConCommandBase& operator=(const ConCommandBase&) = delete;

    virtual bool IsCommand() const = 0;
    virtual bool IsFlagSet(int flag) const;
    virtual void AddFlags(int flags);
    virtual void RemoveFlags(int flags);
    virtual int GetFlags() const;
    virtual const char* GetName() const;
    virtual const char* GetHelpText() const;
    virtual bool IsRegistered() const;
    // Registry bookkeeping, called by the registry that (un)registers the object.
    virtual void OnRegistered(ICvar* registry);
    virtual void OnUnregistered(ICvar* registry);

    // The next object of the library's list.
    ConCommandBase* GetNext() const { return m_pNext; }
    ICvar* GetRegistry() const { return m_pRegistry; }

protected:
    // Leaves the registry; the most derived destructor calls it first, so
    // the registry never sees a half-destroyed object.
    void Detach();

    std::string m_strName;
    std::string m_strHelp;
    int m_nFlags;

private:
    friend void ConVar_Register(ICvar* registry);
    friend void ConVar_Unregister();
    friend class ConCommandBaseList;
    ConCommandBase* m_pNext = nullptr;
    ICvar* m_pRegistry = nullptr;
};

// A console variable: a text value with its float and int readings, a
// default, optional bounds and change callbacks.
class ConVar : public ConCommandBase
{
public:
    ConVar(const char* name, const char* defaultValue, int flags = 0);
    ConVar(const char* name, const char* defaultValue, int flags, const char* helpText);
    ConVar(const char* name, const char* defaultValue, int flags, const char* helpText, bool hasMin, float minValue,
           bool hasMax, float maxValue);
    ConVar(const char* name, const char* defaultValue, int flags, const char* helpText, FnChangeCallback_t callback);
    ConVar(const char* name, const char* defaultValue, int flags, const char* helpText, bool hasMin, float minValue,
           bool hasMax, float maxValue, FnChangeCallback_t callback);
    ~ConVar() override;

    bool IsCommand() const override { return false; }

    virtual float GetFloat() const;
    virtual int GetInt() const;
    virtual bool GetBool() const { return GetInt() != 0; }
    // The current text ("" when it has none).
    virtual const char* GetString() const;
    virtual const char* GetDefault() const;

    // Set from text, float or int; bounds clamp the value; change callbacks
    // run when the text changed.
    virtual void SetValue(const char* value);
    virtual void SetValue(float value);
    virtual void SetValue(int value);
    void SetValue(bool value) { SetValue(value ? 1 : 0); }
    // Back to the default text.
    virtual void Revert();

    virtual bool GetMin(float& minValue) const;
    virtual bool GetMax(float& maxValue) const;
    virtual bool HasMin() const { return m_bHasMin; }
    virtual bool HasMax() const { return m_bHasMax; }
    virtual float GetMinValue() const { return m_fMinVal; }
    virtual float GetMaxValue() const { return m_fMaxVal; }
    virtual void SetMin(bool hasMin, float minValue);
    virtual void SetMax(bool hasMax, float maxValue);

    virtual void InstallChangeCallback(FnChangeCallback_t callback);
    virtual void RemoveChangeCallback(FnChangeCallback_t callback);

private:
    void Create(const char* defaultValue, bool hasMin, float minValue, bool hasMax, float maxValue,
                FnChangeCallback_t callback);
    // Clamps a float to the bounds; true when it changed.
    bool ClampValue(float& value) const;
    void ChangeValue(const std::string& text, float floatValue, const int* intValue = nullptr);

    std::string m_strDefault;
    std::string m_strValue;
    float m_fValue = 0.0f;
    int m_nValue = 0;
    bool m_bHasMin = false;
    float m_fMinVal = 0.0f;
    bool m_bHasMax = false;
    float m_fMaxVal = 0.0f;
    static constexpr int kMaxCallbacks = 8;
    FnChangeCallback_t m_Callbacks[kMaxCallbacks] = {};
    int m_nCallbacks = 0;
};

// A console command: a run callback and an optional completion callback.
class ConCommand : public ConCommandBase
{
public:
    ConCommand(const char* name, FnCommandCallback_t callback, const char* helpText = nullptr, int flags = 0,
               FnCommandCompletionCallback completion = nullptr);
    ~ConCommand() override;

    bool IsCommand() const override { return true; }

    // Runs the command with its parsed line.
    virtual void Dispatch(const CCommand& command);
    virtual bool CanAutoComplete() const { return m_fnCompletion != nullptr; }
    // Fills up to 64 entries of 128 characters; returns the count (0..64).
    virtual int AutoCompleteSuggest(const char* partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);

    FnCommandCallback_t GetCallback() const { return m_fnCommand; }
    FnCommandCompletionCallback GetCompletionCallback() const { return m_fnCompletion; }

private:
    FnCommandCallback_t m_fnCommand;
    FnCommandCompletionCallback m_fnCompletion;
};

// A variable found by name in the registry at first use. A missing variable
// reads as "", 0 and false; unless ignoreMissing, the first failed lookup
// prints a warning.
class ConVarRef
{
public:
    explicit ConVarRef(const char* name, bool ignoreMissing = false);
    explicit ConVarRef(ConVar* var);

    bool IsValid() const;
    ConVar* GetVar() const;
    const char* GetName() const { return m_strName.c_str(); }
    float GetFloat() const;
    int GetInt() const;
    bool GetBool() const { return GetInt() != 0; }
    const char* GetString() const;
    const char* GetDefault() const;
    bool IsFlagSet(int flag) const;
    void SetValue(const char* value);
    void SetValue(float value);
    void SetValue(int value);

private:
    void Resolve() const;

    std::string m_strName;
    mutable bool m_bIgnoreMissing;
    mutable ConVar* m_pVar = nullptr;
    mutable bool m_bResolved = false;
};

// The console description of a variable or command: the flag words of its
// flags in the engine's order (" game", " client", " archive", ...) and of the
// script flags (" lua_client", " lua_server"), then "\n"; nothing at all when
// none of the listed flags is set. Printed with ConMsg.
void ConVar_PrintFlags(const ConCommandBase* object);
// The whole description: value, default and bounds of a variable, the flag
// line, and the help text.
void ConVar_PrintDescription(const ConCommandBase* object);

// Registers every console object of this library's list with the registry
// (g_pCVar when registry is null) and remembers the registry for objects made
// later. A second call without ConVar_Unregister in between does nothing.
void ConVar_Register(ICvar* registry = nullptr);
// Removes every registered console object of this library's list from the
// registry, in one call.
void ConVar_Unregister();
// The head of this library's list of console objects (newest first).
ConCommandBase* ConVar_GetModuleList();
