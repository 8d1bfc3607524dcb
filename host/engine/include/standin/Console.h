// The stand-in engine's console registry ("VEngineCvar007") and command buffer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tier1/icvar.h"

namespace StandIn
{
class ConsoleRegistry final : public ICvar
{
public:
    ConsoleRegistry();
    ~ConsoleRegistry();

    // ---- ICvar ----------------------------------------------------------
    void RegisterConCommand(ConCommandBase* object) override;
    void UnregisterConCommand(ConCommandBase* object) override;
    ConCommandBase* FindCommandBase(const char* name) override;
    ConVar* FindVar(const char* name) override;
    ConCommand* FindCommand(const char* name) override;
    int GetCommandBaseCount() override;
    ConCommandBase* GetCommandBase(int index) override;
    void InstallGlobalChangeCallback(FnChangeCallback_t callback) override;
    void RemoveGlobalChangeCallback(FnChangeCallback_t callback) override;
    void CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue) override;

    // ---- command buffer -------------------------------------------------
    // Queues text; commands are separated by ';' and line breaks outside
    // quotes, and "//" outside quotes ends the line.
    void AddText(const char* text);
    // Runs the commands queued before the call, up to a "wait" command (the
    // rest stays queued for the next call, ahead of text queued meanwhile).
    // Text queued while the commands run waits for the next call. Returns
    // the count run.
    int Execute();
    // Splits text into commands exactly as the buffer does (for tests).
    static std::vector<std::string> SplitCommands(const char* text);
    // Runs one command now: a command is dispatched, "variable value" sets
    // the variable, "variable" prints it, anything else prints
    // "Unknown command \"%s\"\n".
    void ExecuteCommand(const char* command);
    const std::string& PendingText() const { return m_Buffer; }
    // Every command the buffer ran, in order.
    const std::vector<std::string>& ExecutedCommands() const { return m_Executed; }
    void ClearExecuted() { m_Executed.clear(); }

private:
    static std::string Key(const char* name);

    std::vector<ConCommandBase*> m_Order;
    std::map<std::string, ConCommandBase*> m_ByName;
    std::vector<FnChangeCallback_t> m_GlobalCallbacks;
    std::string m_Buffer;
    std::vector<std::string> m_Executed;
};
} // namespace StandIn
