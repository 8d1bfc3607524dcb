#include "MenuFixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "standin/Tier0Control.h"

namespace fs = std::filesystem;

void MenuTest::SetUp()
{
    const std::string modulePath = Harness::ExecutableDir() + "/foyer.so";
    if (void* loaded = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose(loaded);
        FAIL() << "foyer.so of an earlier test is still loaded: run each test in a process of its own "
                  "(ctest does, or use --gtest_filter)";
    }

    char folder[] = "/tmp/foyer-module-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_GameDir = folder;
    fs::copy(FOYER_MODULE_TEST_CONTENT, m_GameDir, fs::copy_options::recursive);

    StandIn::SetConsoleRecording(true);
    StandIn::ClearConsole();
    StandIn::ClearCallLog();
}

void MenuTest::TearDown()
{
    if (HasFailure())
    {
        std::string log;
        for (const std::string& entry : StandIn::CallLog())
            log += "  " + entry + "\n";
        ADD_FAILURE() << "call log:\n" << log;
    }
    host.reset();
    if (!m_GameDir.empty())
    {
        std::error_code ignored;
        fs::remove_all(m_GameDir, ignored);
    }
}

void MenuTest::WriteGameFile(const std::string& relativePath, const std::string& contents)
{
    const fs::path path = fs::path(m_GameDir) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

void MenuTest::RemoveGameFile(const std::string& relativePath)
{
    fs::remove(fs::path(m_GameDir) / relativePath);
}

Harness::Host& MenuTest::MakeHost(const std::vector<std::string>& switches)
{
    Harness::Host::SetCommandLine(switches);
    host = std::make_unique<Harness::Host>(m_GameDir);
    host->EnableScriptCallLog();
    std::string error;
    EXPECT_TRUE(host->LoadModule(&error)) << error;
    return *host;
}

Harness::Host& MenuTest::Start(const std::vector<std::string>& switches)
{
    MakeHost(switches);
    EXPECT_TRUE(host->Init());
    host->StartLua();
    return *host;
}

std::vector<std::string> MenuTest::Log(const std::string& prefix)
{
    return prefix.empty() ? StandIn::CallLog() : StandIn::CallLogWithPrefix(prefix);
}

std::vector<std::string> MenuTest::ScriptLog()
{
    std::vector<std::string> entries;
    for (const std::string& entry : StandIn::CallLogWithPrefix("lua."))
        entries.push_back(entry.substr(4));
    return entries;
}

void MenuTest::ClearLog()
{
    StandIn::ClearCallLog();
}

std::string MenuTest::ConsoleText()
{
    return StandIn::ConsoleText();
}

std::vector<std::string> MenuTest::ConsoleLines()
{
    std::vector<std::string> lines;
    for (const StandIn::SpewLine& line : StandIn::ConsoleLines())
        lines.push_back(line.text);
    return lines;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_Name(name)
{
    const char* old = getenv(name);
    m_bHad = old != nullptr;
    if (old)
        m_Old = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_bHad)
        setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}
