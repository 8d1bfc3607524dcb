// Console variables and commands, and this library's list of them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/icvar.h"

namespace
{
// This library's console objects, newest first.
ConCommandBase* s_pModuleList = nullptr;
// The registry that ConVar_Register used; objects made later join it at once.
ICvar* s_pModuleRegistry = nullptr;

// A variable's integer value: saturated, so huge values stay defined.
int SaturatedInt(float value)
{
    // NaN fails both range tests below, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    // As a float this limit is 2147483648, so the test must include equality; the next float down,
    // 2147483520, still fits an int.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(value);
}
} // namespace

// Access to the private list link for the list helpers below.
class ConCommandBaseList
{
public:
    // The list head is set to null before any constructor runs, so global objects in different
    // source files can be pushed in any order.
    static void Push(ConCommandBase* object)
    {
        object->m_pNext = s_pModuleList;
        s_pModuleList = object;
    }
    static void Remove(ConCommandBase* object)
    {
        // Walks the links rather than the objects, so the head and a middle entry are unlinked the
        // same way. An object that isn't in the list changes nothing.
        ConCommandBase** link = &s_pModuleList;
        while (*link)
        {
            if (*link == object)
            {
                *link = object->m_pNext;
                object->m_pNext = nullptr;
                return;
            }
            link = &(*link)->m_pNext;
        }
    }
};

ConCommandBase::ConCommandBase(const char* name, const char* helpText, int flags)
    : m_strName(name ? name : ""), m_strHelp(helpText ? helpText : ""), m_nFlags(flags)
{
    // Only the list is joined here. The derived constructors call RegisterIfLate once their own
    // members are set, so a registry doesn't receive a half-built object.
    ConCommandBaseList::Push(this);
}

ConCommandBase::~ConCommandBase()
{
    // ConVar and ConCommand detach in their own destructors, while the object is still complete,
    // which leaves this call nothing to do for them.
    Detach();
    ConCommandBaseList::Remove(this);
}

void ConCommandBase::Detach()
{
    if (m_pRegistry)
        m_pRegistry->UnregisterConCommand(this);
    // Cleared whether or not the registry called OnUnregistered, so a second Detach does nothing.
    m_pRegistry = nullptr;
}

bool ConCommandBase::IsFlagSet(int flag) const
{
    // True if any one of the bits in the mask is set, not just when all are.
    return (m_nFlags & flag) != 0;
}

void ConCommandBase::AddFlags(int flags)
{
    m_nFlags |= flags;
}

void ConCommandBase::RemoveFlags(int flags)
{
    m_nFlags &= ~flags;
}

int ConCommandBase::GetFlags() const
{
    return m_nFlags;
}

const char* ConCommandBase::GetName() const
{
    return m_strName.c_str();
}

const char* ConCommandBase::GetHelpText() const
{
    return m_strHelp.c_str();
}

bool ConCommandBase::IsRegistered() const
{
    return m_pRegistry != nullptr;
}

void ConCommandBase::OnRegistered(ICvar* registry)
{
    // This link is what IsRegistered, Detach and ConVar_Unregister go by, so a registry has to
    // call this when it accepts an object.
    m_pRegistry = registry;
}

void ConCommandBase::OnUnregistered(ICvar* registry)
{
    // A notice from a registry other than the current one is ignored.
    if (m_pRegistry == registry)
        m_pRegistry = nullptr;
}

void ConVar_Register(ICvar* registry)
{
    if (!registry)
        registry = g_pCVar;
    // The first call that finds a registry wins; later ones do nothing until ConVar_Unregister.
    if (!registry || s_pModuleRegistry)
        return;
    s_pModuleRegistry = registry;
    // Oldest first, so the registry keeps the order of definition.
    std::vector<ConCommandBase*> objects;
    // Copied out first because the links run newest first: objects defined as A, B, C are listed
    // C, B, A and then registered A, B, C. The copy also keeps the walk independent of list
    // changes during registration.
    for (ConCommandBase* c = s_pModuleList; c; c = c->m_pNext)
        objects.push_back(c);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (!(*it)->IsRegistered())
            registry->RegisterConCommand(*it);
}

void ConVar_Unregister()
{
    ICvar* registry = s_pModuleRegistry;
    if (!registry)
        return;
    // Cleared before the calls below, so an object created meanwhile doesn't join the registry
    // being left, and a later ConVar_Register can work again.
    s_pModuleRegistry = nullptr;
    std::vector<ConCommandBase*> objects;
    // Objects attached to another registry are left alone. Matches are gathered first, since
    // unregistering can clear the link tested here.
    for (ConCommandBase* c = s_pModuleList; c; c = c->m_pNext)
        if (c->m_pRegistry == registry)
            objects.push_back(c);
    for (ConCommandBase* c : objects)
        registry->UnregisterConCommand(c);
}

ConCommandBase* ConVar_GetModuleList()
{
    return s_pModuleList;
}

// Objects made after ConVar_Register join the registry at once.
static void RegisterIfLate(ConCommandBase* object)
{
    if (s_pModuleRegistry && !object->IsRegistered())
        s_pModuleRegistry->RegisterConCommand(object);
}

// ---- ConVar ---------------------------------------------------------------

ConVar::ConVar(const char* name, const char* defaultValue, int flags) : ConCommandBase(name, nullptr, flags)
{
    Create(defaultValue, false, 0.0f, false, 0.0f, nullptr);
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpText)
    : ConCommandBase(name, helpText, flags)
{
    Create(defaultValue, false, 0.0f, false, 0.0f, nullptr);
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpText, bool hasMin,
               float minValue, bool hasMax, float maxValue)
    : ConCommandBase(name, helpText, flags)
{
    Create(defaultValue, hasMin, minValue, hasMax, maxValue, nullptr);
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpText,
               FnChangeCallback_t callback)
    : ConCommandBase(name, helpText, flags)
{
    Create(defaultValue, false, 0.0f, false, 0.0f, callback);
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpText, bool hasMin,
               float minValue, bool hasMax, float maxValue, FnChangeCallback_t callback)
    : ConCommandBase(name, helpText, flags)
{
    Create(defaultValue, hasMin, minValue, hasMax, maxValue, callback);
}

ConVar::~ConVar()
{
    Detach();
}

void ConVar::Create(const char* defaultValue, bool hasMin, float minValue, bool hasMax, float maxValue,
                    FnChangeCallback_t callback)
{
    // The default keeps its text even when it lies outside the range. With default "5" and a
    // maximum of 3, GetDefault returns "5" while the value starts as "3.000000".
    m_strDefault = defaultValue ? defaultValue : "";
    m_bHasMin = hasMin;
    m_fMinVal = minValue;
    m_bHasMax = hasMax;
    m_fMaxVal = maxValue;
    if (callback)
        m_Callbacks[m_nCallbacks++] = callback;
    // The starting value is stored directly rather than through ChangeValue, so callbacks don't
    // fire during construction.
    m_strValue = m_strDefault;
    m_fValue = float(atof(m_strValue.c_str()));
    m_nValue = SaturatedInt(m_fValue);
    float clamped = m_fValue;
    if (ClampValue(clamped))
    {
        char text[64];
        snprintf(text, sizeof(text), "%f", clamped);
        m_strValue = text;
        m_fValue = clamped;
        m_nValue = SaturatedInt(clamped);
    }
    // Must stay last: the registry may read the variable as soon as it is registered.
    RegisterIfLate(this);
}

float ConVar::GetFloat() const
{
    return m_fValue;
}

int ConVar::GetInt() const
{
    // Stored apart from the float, which can't hold every int: after SetValue(16777217) the float
    // is 16777216, but this still returns 16777217 if no bound applied.
    return m_nValue;
}

const char* ConVar::GetString() const
{
    // The pointer refers to the stored text, so a later change of value can invalidate it.
    return m_strValue.c_str();
}

const char* ConVar::GetDefault() const
{
    return m_strDefault.c_str();
}

bool ConVar::ClampValue(float& value) const
{
    // Returns true only when the value was moved to a bound, which tells callers that their text
    // no longer matches the number. The minimum is tested first.
    if (m_bHasMin && value < m_fMinVal)
    {
        value = m_fMinVal;
        return true;
    }
    if (m_bHasMax && value > m_fMaxVal)
    {
        value = m_fMaxVal;
        return true;
    }
    return false;
}

void ConVar::ChangeValue(const std::string& text, float floatValue, const int* intValue)
{
    // The old text is copied because callbacks receive a pointer to it after m_strValue has been
    // overwritten.
    std::string oldText = m_strValue;
    float oldFloat = m_fValue;
    m_strValue = text;
    m_fValue = floatValue;
    // A null intValue means the integer is derived from the float; SetValue(int) passes its own to
    // keep it exact.
    m_nValue = intValue ? *intValue : SaturatedInt(floatValue);
    // A change is judged by text, not number: going from "1" to "1.0" notifies, while setting the
    // same text again is silent.
    if (oldText == m_strValue)
        return;
    // Callbacks may change the variable again; iterate over a copy.
    FnChangeCallback_t callbacks[kMaxCallbacks];
    // With the count and the array both copied, a callback installed during the loop waits for the
    // next change, and one removed during it still runs this time.
    int count = m_nCallbacks;
    memcpy(callbacks, m_Callbacks, sizeof(callbacks));
    for (int i = 0; i < count; ++i)
        callbacks[i](this, oldText.c_str(), oldFloat);
    // Global callbacks come after the variable's own. If one of those set the variable again, the
    // nested change has already been reported by now.
    if (ICvar* registry = GetRegistry())
        registry->CallGlobalChangeCallbacks(this, oldText.c_str(), oldFloat);
}

void ConVar::SetValue(const char* value)
{
    // Taking a copy lets a caller pass this variable's own GetString pointer. Text that isn't a
    // number is kept as typed, with the numeric value 0.
    std::string text = value ? value : "";
    float f = float(atof(text.c_str()));
    if (ClampValue(f))
    {
        char buffer[64];
        snprintf(buffer, sizeof(buffer), "%f", f);
        text = buffer;
    }
    ChangeValue(text, f);
}

void ConVar::SetValue(float value)
{
    float f = value;
    ClampValue(f);
    // The largest float prints with 39 digits before the point; with sign, point and six decimals
    // that is 47 characters, so 64 is enough.
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%f", f);
    ChangeValue(buffer, f);
}

void ConVar::SetValue(int value)
{
    float f = float(value);
    // A clamped integer takes the float form, such as "3.000000", while one within range is
    // written plainly, such as "3".
    if (ClampValue(f))
    {
        char buffer[64];
        snprintf(buffer, sizeof(buffer), "%f", f);
        ChangeValue(buffer, f);
        return;
    }
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%d", value);
    ChangeValue(buffer, f, &value);
}

void ConVar::Revert()
{
    // Goes through SetValue, so the current bounds apply and callbacks are told if the text
    // changes.
    SetValue(m_strDefault.c_str());
}

bool ConVar::GetMin(float& minValue) const
{
    // The bound is written even when it is not in force; callers must go by the return value.
    minValue = m_fMinVal;
    return m_bHasMin;
}

bool ConVar::GetMax(float& maxValue) const
{
    maxValue = m_fMaxVal;
    return m_bHasMax;
}

void ConVar::SetMin(bool hasMin, float minValue)
{
    // The current value is not clamped again here; a new bound takes effect at the next SetValue.
    m_bHasMin = hasMin;
    m_fMinVal = minValue;
}

void ConVar::SetMax(bool hasMax, float maxValue)
{
    m_bHasMax = hasMax;
    m_fMaxVal = maxValue;
}

void ConVar::InstallChangeCallback(FnChangeCallback_t callback)
{
    // Null callbacks, and those beyond kMaxCallbacks, are ignored without notice. Duplicates are
    // dropped below, so a callback runs once per change.
    if (!callback || m_nCallbacks >= kMaxCallbacks)
        return;
    for (int i = 0; i < m_nCallbacks; ++i)
        if (m_Callbacks[i] == callback)
            return;
    m_Callbacks[m_nCallbacks++] = callback;
}

void ConVar::RemoveChangeCallback(FnChangeCallback_t callback)
{
    for (int i = 0; i < m_nCallbacks; ++i)
    {
        if (m_Callbacks[i] == callback)
        {
            // Closes the gap so the rest keep their order and stay packed for ChangeValue:
            // removing A from A, B, C leaves B, C and a null slot.
            for (int j = i + 1; j < m_nCallbacks; ++j)
                m_Callbacks[j - 1] = m_Callbacks[j];
            m_Callbacks[--m_nCallbacks] = nullptr;
            return;
        }
    }
}

// ---- ConCommand -----------------------------------------------------------

ConCommand::ConCommand(const char* name, FnCommandCallback_t callback, const char* helpText, int flags,
                       FnCommandCompletionCallback completion)
    : ConCommandBase(name, helpText, flags), m_fnCommand(callback), m_fnCompletion(completion)
{
    // Callback and completion are already set by the initialiser list, so the command can be used
    // as soon as it is registered.
    RegisterIfLate(this);
}

ConCommand::~ConCommand()
{
    Detach();
}

void ConCommand::Dispatch(const CCommand& command)
{
    // A command without a callback is accepted and does nothing.
    if (m_fnCommand)
        m_fnCommand(command);
}

int ConCommand::AutoCompleteSuggest(const char* partial,
                                    char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
    if (!m_fnCompletion)
        return 0;
    // The completion function must itself stay within COMMAND_COMPLETION_MAXITEMS rows; the code
    // below limits the returned count, not what was written.
    int n = m_fnCompletion(partial ? partial : "", commands);
    if (n < 0)
        return 0;
    return n > COMMAND_COMPLETION_MAXITEMS ? COMMAND_COMPLETION_MAXITEMS : n;
}

// ---- ConVarRef ------------------------------------------------------------

ConVarRef::ConVarRef(const char* name, bool ignoreMissing) : m_strName(name ? name : ""), m_bIgnoreMissing(ignoreMissing) {}

// A given pointer counts as resolved, so no lookup by name takes place. A null one stays
// unresolved and is missing without a warning.
ConVarRef::ConVarRef(ConVar* var)
    : m_strName(var ? var->GetName() : ""), m_bIgnoreMissing(true), m_pVar(var), m_bResolved(var != nullptr)
{
}

void ConVarRef::Resolve() const
{
    if (m_bResolved)
        return;
    // A failed lookup is tried again at the next use, so a reference may be created before its
    // variable or before g_pCVar is set. A found pointer is kept and not looked up again, so the
    // variable must outlive its use through this reference.
    m_pVar = g_pCVar ? g_pCVar->FindVar(m_strName.c_str()) : nullptr;
    if (m_pVar)
    {
        m_bResolved = true;
        return;
    }
    if (!m_bIgnoreMissing)
    {
        Warning("ConVarRef %s doesn't point to an existing ConVar\n", m_strName.c_str());
        m_bIgnoreMissing = true;  // warn once per reference
    }
}

bool ConVarRef::IsValid() const
{
    // Resolving here is what lets the accessors below use m_pVar directly after checking IsValid.
    Resolve();
    return m_pVar != nullptr;
}

ConVar* ConVarRef::GetVar() const
{
    Resolve();
    return m_pVar;
}

float ConVarRef::GetFloat() const
{
    // A missing variable reads as zero, and as empty text in the string getters, so callers that
    // must tell the difference need IsValid.
    return IsValid() ? m_pVar->GetFloat() : 0.0f;
}

int ConVarRef::GetInt() const
{
    return IsValid() ? m_pVar->GetInt() : 0;
}

const char* ConVarRef::GetString() const
{
    return IsValid() ? m_pVar->GetString() : "";
}

const char* ConVarRef::GetDefault() const
{
    return IsValid() ? m_pVar->GetDefault() : "";
}

bool ConVarRef::IsFlagSet(int flag) const
{
    return IsValid() && m_pVar->IsFlagSet(flag);
}

void ConVarRef::SetValue(const char* value)
{
    // A write to a missing variable is dropped, not saved for when it appears.
    if (IsValid())
        m_pVar->SetValue(value);
}

void ConVarRef::SetValue(float value)
{
    if (IsValid())
        m_pVar->SetValue(value);
}

void ConVarRef::SetValue(int value)
{
    if (IsValid())
        m_pVar->SetValue(value);
}

// ---- console description ----------------------------------------------------

void ConVar_PrintFlags(const ConCommandBase* object)
{
    if (!object)
        return;
    // Words begin with a space so matches can be printed back to back, in table order: archive and
    // cheat give " archive cheat".
    static const struct
    {
        int flag;
        const char* word;
    } kWords[] = {
        {FCVAR_GAMEDLL, " game"},
        {FCVAR_CLIENTDLL, " client"},
        {FCVAR_ARCHIVE, " archive"},
        {FCVAR_NOTIFY, " notify"},
        {FCVAR_SPONLY, " singleplayer"},
        {FCVAR_NOT_CONNECTED, " notconnected"},
        {FCVAR_CHEAT, " cheat"},
        {FCVAR_REPLICATED, " replicated"},
        {FCVAR_SERVER_CAN_EXECUTE, " server_can_execute"},
        {FCVAR_CLIENTCMD_CAN_EXECUTE, " clientcmd_can_execute"},
        {FCVAR_LUA_CLIENT, " lua_client"},
        {FCVAR_LUA_SERVER, " lua_server"},
    };
    bool any = false;
    for (const auto& entry : kWords)
    {
        if (object->IsFlagSet(entry.flag))
        {
            ConMsg("%s", entry.word);
            any = true;
        }
    }
    // An object with none of these flags prints nothing, not even an empty line.
    if (any)
        ConMsg("\n");
}

void ConVar_PrintDescription(const ConCommandBase* object)
{
    if (!object)
        return;
    if (object->IsCommand())
    {
        ConMsg("\"%s\"\n", object->GetName());
    }
    else
    {
        // The cast relies on anything that isn't a command being a ConVar.
        const ConVar* var = static_cast<const ConVar*>(object);
        ConMsg("\"%s\" = \"%s\" ( def. \"%s\" )", var->GetName(), var->GetString(), var->GetDefault());
        // Shared by both queries, and printed only when the bound is in force. A minimum of 0
        // without a maximum adds " min. 0.000000" to the line.
        float bound = 0.0f;
        if (var->GetMin(bound))
            ConMsg(" min. %f", double(bound));
        if (var->GetMax(bound))
            ConMsg(" max. %f", double(bound));
        ConMsg("\n");
    }
    ConVar_PrintFlags(object);
    const char* help = object->GetHelpText();
    if (help && *help)
        ConMsg(" - %s\n", help);
}
