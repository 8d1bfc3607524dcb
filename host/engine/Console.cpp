// The console registry and the command buffer of the stand-in engine.
#include "standin/Console.h"

#include <algorithm>
#include <cctype>

#include "standin/Tier0Control.h"
#include "tier0/dbg.h"

namespace StandIn
{
ConsoleRegistry::ConsoleRegistry() = default;

// The registry lets go of its objects in registration order, and each one is told through
// OnUnregistered.
ConsoleRegistry::~ConsoleRegistry()
{
    // Objects that outlive the registry must not call back into it.
    std::vector<ConCommandBase*> objects = m_Order;
    // Both containers are emptied before the first callback. An object that calls
    // UnregisterConCommand from OnUnregistered is then not found and returns early, and the loop
    // walks a copy that no callback can change.
    m_Order.clear();
    m_ByName.clear();
    for (ConCommandBase* object : objects)
        object->OnUnregistered(this);
}

// Names are compared without regard to letter case, so each lookup and each stored key goes
// through here. A null name gives the empty key, which RegisterConCommand refuses, so looking up
// null or "" finds nothing.
std::string ConsoleRegistry::Key(const char* name)
{
    std::string key = name ? name : "";
    for (char& c : key)
        c = char(tolower(static_cast<unsigned char>(c)));
    return key;
}

void ConsoleRegistry::RegisterConCommand(ConCommandBase* object)
{
    if (!object || object->IsRegistered())
        return;
    std::string key = Key(object->GetName());
    // The first object to take a name keeps it. A refused object is not told, so its OnRegistered
    // does not run.
    if (key.empty() || m_ByName.count(key))
    {
        LogCallf("cvar.RegisterConCommand(%s) refused", object->GetName());
        return;
    }
    // Each registered object sits in both containers: m_ByName serves lookups and m_Order serves
    // access by index. Both are filled before OnRegistered, so the object can already be found
    // from inside that call.
    m_ByName[key] = object;
    m_Order.push_back(object);
    object->OnRegistered(this);
    LogCallf("cvar.RegisterConCommand(%s)", object->GetName());
}

void ConsoleRegistry::UnregisterConCommand(ConCommandBase* object)
{
    // Only pointers are compared: the object may be inside its destructor.
    auto it = std::find(m_Order.begin(), m_Order.end(), object);
    if (it == m_Order.end())
        return;
    m_Order.erase(it);
    // The map is searched by value because its key could only be had by asking the object for its
    // name. The loop must stop after the erase, which makes the iterator invalid.
    for (auto entry = m_ByName.begin(); entry != m_ByName.end(); ++entry)
    {
        if (entry->second == object)
        {
            LogCallf("cvar.UnregisterConCommand(%s)", entry->first.c_str());
            m_ByName.erase(entry);
            break;
        }
    }
    object->OnUnregistered(this);
}

ConCommandBase* ConsoleRegistry::FindCommandBase(const char* name)
{
    auto it = m_ByName.find(Key(name));
    return it == m_ByName.end() ? nullptr : it->second;
}

ConVar* ConsoleRegistry::FindVar(const char* name)
{
    // Variables and commands share one set of names, so a name held by a command gives null here.
    // IsCommand decides which downcast is valid.
    ConCommandBase* base = FindCommandBase(name);
    return base && !base->IsCommand() ? static_cast<ConVar*>(base) : nullptr;
}

ConCommand* ConsoleRegistry::FindCommand(const char* name)
{
    ConCommandBase* base = FindCommandBase(name);
    return base && base->IsCommand() ? static_cast<ConCommand*>(base) : nullptr;
}

int ConsoleRegistry::GetCommandBaseCount()
{
    return int(m_Order.size());
}

ConCommandBase* ConsoleRegistry::GetCommandBase(int index)
{
    // Indices follow registration order, and removing an object moves the later ones down by one.
    if (index < 0 || size_t(index) >= m_Order.size())
        return nullptr;
    return m_Order[size_t(index)];
}

void ConsoleRegistry::InstallGlobalChangeCallback(FnChangeCallback_t callback)
{
    // Null and repeated callbacks are ignored, so each callback runs once per change.
    if (callback && std::find(m_GlobalCallbacks.begin(), m_GlobalCallbacks.end(), callback) == m_GlobalCallbacks.end())
        m_GlobalCallbacks.push_back(callback);
}

void ConsoleRegistry::RemoveGlobalChangeCallback(FnChangeCallback_t callback)
{
    m_GlobalCallbacks.erase(std::remove(m_GlobalCallbacks.begin(), m_GlobalCallbacks.end(), callback),
                            m_GlobalCallbacks.end());
}

void ConsoleRegistry::CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue)
{
    LogCallf("cvar.CallGlobalChangeCallbacks(%s,%s,%g)", var ? var->GetName() : "null", oldValue ? oldValue : "",
             double(oldFloatValue));
    // A copy is walked because a callback may install or remove callbacks. One that is removed
    // during the round is still called in that round.
    std::vector<FnChangeCallback_t> callbacks = m_GlobalCallbacks;
    for (FnChangeCallback_t callback : callbacks)
        callback(var, oldValue, oldFloatValue);
}

std::vector<std::string> ConsoleRegistry::SplitCommands(const char* text)
{
    return SplitCommandText(text);
}

void ConsoleRegistry::AddText(const char* text)
{
    if (!text)
        return;
    // The newline keeps separate calls apart: "echo a" followed by "b" must not become "echo ab".
    if (!m_Buffer.empty() && m_Buffer.back() != '\n')
        m_Buffer += '\n';
    m_Buffer += text;
}

int ConsoleRegistry::Execute()
{
    // Only the text queued before this call runs now: commands that queue
    // more commands (a script command queueing itself) run them at the next
    // call, so one call always ends.
    std::vector<std::string> commands = SplitCommands(m_Buffer.c_str());
    // The buffer is cleared before anything runs, so whatever the commands queue is kept for the
    // next call.
    m_Buffer.clear();
    int count = 0;
    for (size_t i = 0; i < commands.size(); ++i)
    {
        CCommand args;
        args.Tokenize(commands[i].c_str());
        // A "wait" is neither counted nor recorded in m_Executed. With the commands a, wait, b,
        // where a queues c, this call runs a and returns 1, and the buffer becomes b, a newline,
        // then c.
        if (args.ArgC() > 0 && Key(args.Arg(0)) == "wait")
        {
            // The rest runs at the next call, ahead of what was queued since.
            std::string rest;
            for (size_t j = i + 1; j < commands.size(); ++j)
                rest += commands[j] + "\n";
            m_Buffer = rest + m_Buffer;
            return count;
        }
        ExecuteCommand(commands[i].c_str());
        ++count;
    }
    return count;
}

void ConsoleRegistry::ExecuteCommand(const char* command)
{
    CCommand args;
    if (!args.Tokenize(command) || args.ArgC() == 0)
        return;
    // Recorded before the name is looked up, so unknown commands are listed as well.
    m_Executed.push_back(args.GetCommandString());
    LogCallf("console.Execute(%s)", args.GetCommandString());
    ConCommandBase* base = FindCommandBase(args.Arg(0));
    if (!base)
    {
        Msg("Unknown command \"%s\"\n", args.Arg(0));
        return;
    }
    if (base->IsCommand())
    {
        static_cast<ConCommand*>(base)->Dispatch(args);
        return;
    }
    ConVar* var = static_cast<ConVar*>(base);
    // A variable's name alone prints its description. With arguments, only the first is used as
    // the value and the rest are ignored.
    if (args.ArgC() == 1)
    {
        ConVar_PrintDescription(var);
        return;
    }
    var->SetValue(args.Arg(1));
}
} // namespace StandIn
