// Scenario fixture: a fresh game folder from a template, the module loaded as
// the engine loads it, and the stand-ins' records. Each test needs a process
// of its own (the module's statics live for the process); ctest runs every
// test that way.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "harness/Host.h"

class MenuTest : public ::testing::Test
{
public:
    // A module-wide variable (or function) of the loaded foyer.so, found by name in the
    // module's own symbol table (it is not exported); fails the test when the
    // module or the name is not there.
    static const void* ModuleVariable(const char* name);
    static uint32_t LuaGeneration() { return ReadModuleVariable<uint32_t>("g_LuaGeneration"); }
    static const void* MenuLuaPointer() { return ReadModuleVariable<const void*>("g_pMenuLua"); }

    template <class T>
    static T ReadModuleVariable(const char* name)
    {
        const void* address = ModuleVariable(name);
        return address ? *static_cast<const T*>(address) : T();
    }

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the game folder (folders are made), replacing the
    // template's copy.
    void WriteGameFile(const std::string& relativePath, const std::string& contents);
    void RemoveGameFile(const std::string& relativePath);
    const std::string& GameDir() const { return m_pGameDir->Path(); }

    // The engine over the game folder, with these engine switches, and the
    // module loaded; not yet initialised.
    Harness::Host& MakeHost(const std::vector<std::string>& switches = {});
    // MakeHost, Init and StartLua.
    Harness::Host& Start(const std::vector<std::string>& switches = {});

    // Call log entries (all, or those starting with the prefix).
    static std::vector<std::string> Log(const std::string& prefix = std::string());
    // Call log entries from the script's calllog, without their "lua." prefix.
    static std::vector<std::string> ScriptLog();
    static void ClearLog();
    // Recorded console text of every kind since the last clear.
    static std::string ConsoleText();
    static std::vector<std::string> ConsoleLines();

    std::unique_ptr<Harness::Host> host;

private:
    std::unique_ptr<TempDir> m_pGameDir;
};

// Sets and restores an environment variable.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

private:
    std::string m_Name;
    bool m_bHad;
    std::string m_Old;
};
