// A menu state driven directly: the host's Lua runtime with the module's menu
// callback, g_pMenuLua pointing at it and every registry published, as
// StartLua would leave it, but without the rest of the module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luahost/LuaScriptFiles.h"
#include "luahost/StandInLuaRuntime.h"
#include "luahost/StandInLuaStateService.h"
#include "services/IProblemReporter.h"
#include "services/ISharedServices.h"
#include "standin/Tier0Control.h"

// Records what reaches the problem reporter.
class RecordingProblemReporter : public IProblemReporter
{
public:
    void ReportLuaError(const LuaErrorReport* report, int unused) override;
    void ReportProblem(const char* id, int severity, const char* text) override;

    std::vector<LuaErrorReport> luaErrors;
    std::vector<std::string> problems;
};

// Host services with only a problem reporter (which tests may take away).
class ReporterOnlyServices : public ISharedServices
{
public:
    ILuaStateService* GetLuaStateService() override { return nullptr; }
    IProblemReporter* GetProblemReporter() override { return reporter; }
    IFileSystem* GetFileSystem() override { return nullptr; }
    IHtmlSystem* GetHtmlSystem() override { return nullptr; }
    IMediaServices* GetMaterialServices() override { return nullptr; }
    IMotionSensor* GetMotionSensor() override { return nullptr; }
    ISteamHTTP* GetSteamHTTP() override { return nullptr; }
    ISteamRemoteStorage* GetSteamRemoteStorage() override { return nullptr; }
    ISteamUtils* GetSteamUtils() override { return nullptr; }
    ISteamUser* GetSteamUser() override { return nullptr; }
    ISteamFriends* GetSteamFriends() override { return nullptr; }
    ISteamUGC* GetSteamUGC() override { return nullptr; }
    const char* GetBaseDirectory() override { return ""; }
    int GetVersion() override { return 0; }
    const char* GetVersionString() override { return ""; }
    const char* GetBranch() override { return ""; }

    IProblemReporter* reporter = nullptr;
};

// Thrown by the fatal-error hook, so fatal texts can be tested in-process.
struct FatalError
{
    std::string text;
};

class BareMenuState : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a fresh menu state the way StartLua does (closing any previous one).
    void StartMenuState();
    // Closes the menu state the way CloseMenuLua does.
    void CloseMenuState();

    // Runs code in the menu state; false when it failed (reported as usual).
    bool Exec(const std::string& code);
    // Runs code and gives tostring of its first result ("<error>" on failure).
    std::string Eval(const std::string& code);
    // Pops the value on top into the global of that name.
    void SetGlobalFromTop(const char* name);
    // Console text of the given kind since the last ClearConsole.
    std::string Console(StandIn::SpewKind kind) const;
    std::vector<StandIn::SpewLine> ConsoleOf(StandIn::SpewKind kind) const;

    StandInLuaRuntime* lua = nullptr;
    FolderScriptFiles files;
    std::unique_ptr<StandInLuaStateService> service;
    RecordingProblemReporter reporter;
    ReporterOnlyServices services;
};

// Runs a statement and expects the fatal-error hook to fire with that text.
#define EXPECT_FATAL(statement, expectedText)                          \
    do                                                                 \
    {                                                                  \
        std::string fatalText_ = "<no fatal error>";                   \
        try                                                            \
        {                                                              \
            statement;                                                 \
        }                                                              \
        catch (const FatalError& error)                                \
        {                                                              \
            fatalText_ = error.text;                                   \
        }                                                              \
        EXPECT_EQ(fatalText_, expectedText) << #statement;             \
    } while (0)
