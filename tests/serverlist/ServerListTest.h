// Shared pieces of the server browser scenarios: the menu started with a
// recorder of script callbacks, the scripted matchmaking interfaces, and the
// checks that the module never used a released request or a finished query
// and left no request open.
#pragma once

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "luahost/StandInLuaRuntime.h"
#include "standin/SteamMatchmaking.h"
#include "standin/SteamUtils.h"
#include "standin/Tier0Control.h"

// rec(name): a function that appends "name(args)" to events (strings quoted,
// tables shown with sorted keys); take() returns the events, one per line,
// and starts a new list.
inline const char* kServerRecorder = R"lua(
events = {}
function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) == "number" then return string.format("%.17g", v) end
  if type(v) == "table" then
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. show(v[k]) end
    return "{" .. table.concat(parts, ",") .. "}"
  end
  return tostring(v)
end
function record(name, ...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  events[#events + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
end
function rec(name) return function(...) record(name, ...) end end
function take() local t = table.concat(events, "\n") events = {} return t end
)lua";

// gtest builds a new fixture for each test, but the scripted interfaces are reached by reference
// and can carry state over. The matchmaking state is therefore reset both before and after a test.
class ServerListTest : public MenuTest
{
protected:
    StandIn::Steam::ScriptedMatchMakingServers& servers = StandIn::Steam::ScriptedSteamMatchMakingServers();
    StandIn::Steam::ScriptedMatchMaking& favorites = StandIn::Steam::ScriptedSteamMatchMaking();
    StandIn::Steam::ScriptedUtils& utils = StandIn::Steam::ScriptedSteamUtils();

    void SetUp() override
    {
        MenuTest::SetUp();
        StandIn::Steam::ResetMatchmaking();
        utils.Reset();
        // Installed anew each time, since a test may have put null in its place.
        StandIn::Steam::SetSteamUtils(&utils);
        StandIn::SetHostNameTable({{"play.example.org", 0x0A000001}});
        StandIn::ClearClockOverride();
    }

    void TearDown() override
    {
        if (host)
        {
            std::string violations;
            for (const std::string& v : servers.violations)
                violations += "  " + v + "\n";
            EXPECT_TRUE(servers.violations.empty()) << "matchmaking misuse:\n" << violations;
            // The counts are taken before the base class tears the menu down, so a test has to end
            // its own queries, usually with RefreshComplete.
            if (checkOpenAtTeardown)
            {
                EXPECT_EQ(servers.OpenRequestCount(), 0) << "list requests never released";
                EXPECT_EQ(servers.OpenServerQueryCount(), 0) << "server queries never finished";
            }
        }
        MenuTest::TearDown();
        StandIn::Steam::ResetMatchmaking();
        StandIn::ClearClockOverride();
    }

    // The recorder's globals belong to the Lua state they were run in, so rec and take have to be
    // loaded again after a restart. A failed ASSERT here leaves only this helper; the test itself
    // goes on.
    void StartBrowser()
    {
        Start();
        ASSERT_TRUE(host->RunLua(kServerRecorder, "recorder"));
    }

    // Taking also empties the list, so each call returns just what happened since the last one, or
    // "" if nothing did.
    std::string Take() { return host->Eval("take()"); }

    size_t LiveReferences()
    {
        return static_cast<StandInLuaRuntime*>(host->MenuState())->LiveReferenceCount();
    }

    // Clears the reports it returns, so a second call sees only new errors.
    std::vector<std::string> TakeReports()
    {
        std::vector<std::string> texts;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
            texts.push_back(report.message);
        host->services.reporter.luaErrors.clear();
        return texts;
    }

    // Nothing is opened; only the client fields are set. It sets connected to true each time, so a
    // test of a disconnected client has to overwrite that afterwards.
    void Connect(const std::string& address, bool loopback = false)
    {
        host->engine.client.connected = true;
        host->engine.client.channel.address = address;
        host->engine.client.channel.loopback = loopback;
    }

    // Set it to false in a test that means to end with a query still open.
    bool checkOpenAtTeardown = true;
};

// The instance is fixed at 1: SteamId(1, 4, 7) gives 0x0140000100000007.
inline constexpr uint64_t SteamId(unsigned universe, unsigned type, uint32_t account)
{
    return (uint64_t(universe) << 56) | (uint64_t(type) << 52) | (uint64_t(1) << 32) | account;
}
