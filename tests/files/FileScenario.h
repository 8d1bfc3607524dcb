// A started menu over a fresh game folder, for the file library and the File
// class: what reached the file system, and what scripts were told.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "standin/Tier0Control.h"

class FileScenario : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Start();
        ASSERT_NE(host->MenuState(), nullptr);
        ClearLog();
        Reports().clear();
    }

    StandIn::FileSystem& Fs() { return host->engine.fileSystem; }
    std::vector<LuaErrorReport>& Reports() { return host->services.reporter.luaErrors; }

    // The messages reported to the calling script, in order, without the
    // script location in front.
    std::vector<std::string> ReportedMessages()
    {
        static const std::regex location(R"(^\[string "[^"]*"\]:[0-9]+: )");
        std::vector<std::string> messages;
        for (const LuaErrorReport& report : Reports())
            messages.push_back(std::regex_replace(report.message, location, ""));
        return messages;
    }

    // Calls that reached the file system or the Lua service's script cache.
    static std::vector<std::string> FileCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& entry : StandIn::CallLog())
            if (entry.rfind("filesystem.", 0) == 0 || entry.rfind("luaservice.", 0) == 0)
                calls.push_back(entry);
        return calls;
    }

    // Runs the chunk, which must not raise.
    void Run(const std::string& code) { ASSERT_TRUE(host->RunLua(code)) << code; }
    std::string Eval(const std::string& expression) { return host->Eval(expression); }
};
