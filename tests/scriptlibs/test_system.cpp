// The system library through the script API: the platform constants, the
// window and Steam pass-throughs at their extremes, and the Steam-backed
// functions while Steam's utils are missing.
#include <functional>
#include <string>
#include <vector>

#include "ScriptLibTest.h"
#include "standin/SteamUtils.h"

namespace
{
// Renders every result of a call as "count:value,value". select('#') also counts nils, so a call
// that returns nothing gives "0:" while one that returns nil gives "1:" and a shown nil. The
// doubled parentheses cut select's tail down to the i-th value.
const char* kResults = R"lua(
function results(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  return select('#', ...) .. ":" .. table.concat(parts, ",")
end
)lua";

// The scripted Steam utils are one object shared by all tests, so each test starts from reset
// values and ends with the pointer installed again.
class SystemTest : public ScriptLibTest
{
protected:
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        StandIn::Steam::ScriptedSteamUtils().Reset();
        StandIn::Steam::SetSteamUtils(&StandIn::Steam::ScriptedSteamUtils());
    }
    void TearDown() override
    {
        // A test may have left the pointer null; it is put back before the base teardown runs.
        StandIn::Steam::SetSteamUtils(&StandIn::Steam::ScriptedSteamUtils());
        ScriptLibTest::TearDown();
    }

    // ASSERT_TRUE leaves only this function, so after a failed load the calling test still goes
    // on.
    void StartSystem()
    {
        Start();
        // One chunk, helpers first, so that results can reach show.
        ASSERT_TRUE(host->RunLua(std::string(kShowHelpers) + kResults));
    }

    // In a list of calls Lua trims each one but the last to a single value, so only the last can
    // show that it returned nothing.
    std::string Results(const std::string& call) { return host->Eval("results(" + call + ")"); }
};

TEST_F(SystemTest, ConstantsAndPassThroughsAnswerWhatTheEngineAndSteamSay)
{
    StartSystem();
    StandIn::Steam::ScriptedUtils& utils = StandIn::Steam::ScriptedSteamUtils();
    StandIn::EngineClient& client = host->engine.client;
    struct Case
    {
        const char* call;
        std::function<void()> set;   // the stand-ins' answer for this case
        const char* result;
    };
    // Cases run in order and their settings stay, so the null country comes after the other
    // countries. 4294967295 and 2147483648 would turn negative if they passed through a signed
    // 32-bit integer.
    const Case cases[] = {
        {"system.IsWindows(), system.IsOSX(), system.IsLinux()", [] {},
         "3:boolean:false,boolean:false,boolean:true"},
        {"system.IsWindows(), system.IsOSX(), system.IsLinux()", [] {},
         "3:boolean:false,boolean:false,boolean:true"},
        {"system.HasFocus()", [&] { client.activeApp = true; }, "1:boolean:true"},
        {"system.HasFocus()", [&] { client.activeApp = false; }, "1:boolean:false"},
        {"system.IsWindowed()", [&] { client.windowed = true; }, "1:boolean:true"},
        {"system.IsWindowed()", [&] { client.windowed = false; }, "1:boolean:false"},
        {"system.BatteryPower()", [&] { utils.batteryPower = 255; }, "1:number:255"},
        {"system.BatteryPower()", [&] { utils.batteryPower = 0; }, "1:number:0"},
        {"system.AppTime()", [&] { utils.secondsSinceAppActive = 4294967295u; }, "1:number:4294967295"},
        {"system.AppTime()", [&] { utils.secondsSinceAppActive = 0; }, "1:number:0"},
        {"system.UpTime()", [&] { utils.secondsSinceComputerActive = 4294967295u; }, "1:number:4294967295"},
        {"system.UpTime()", [&] { utils.secondsSinceComputerActive = 2147483648u; }, "1:number:2147483648"},
        {"system.SteamTime()", [&] { utils.serverRealTime = 4294967295u; }, "1:number:4294967295"},
        {"system.SteamTime()", [&] { utils.serverRealTime = 1; }, "1:number:1"},
        {"system.GetCountry()", [&] { utils.ipCountry = "NZ"; }, "1:\"NZ\""},
        {"system.GetCountry()", [&] { utils.ipCountry = ""; }, "1:\"\""},
        {"system.GetCountry()", [&] { utils.ipCountryNull = true; }, "0:"},
        {"system.FlashWindow()", [] {}, "0:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        c.set();
        EXPECT_EQ(Results(c.call), c.result);
    }
    // The table's single FlashWindow case reached the engine once.
    EXPECT_EQ(client.flashes, 1);
    // No function takes an argument; extra ones change nothing.
    EXPECT_EQ(Results("system.IsLinux('x', 1)"), "1:boolean:true");
}

TEST_F(SystemTest, WithoutSteamUtilsTheSteamFunctionsAnswerNothing)
{
    StartSystem();
    // Cleared after start-up, so the functions have to notice the change at call time.
    StandIn::Steam::SetSteamUtils(nullptr);
    ClearLog();
    for (const char* call : {"system.BatteryPower()", "system.AppTime()", "system.UpTime()", "system.SteamTime()",
                             "system.GetCountry()"})
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(Results(call), "0:");
    }
    EXPECT_TRUE(Log("utils.").empty());
    // The engine's side still answers.
    EXPECT_EQ(Results("system.HasFocus(), system.IsWindowed(), system.IsLinux()"),
              "3:boolean:true,boolean:true,boolean:true");

    // Steam comes back: the same state answers again.
    StandIn::Steam::SetSteamUtils(&StandIn::Steam::ScriptedSteamUtils());
    // This test sets neither value; both are what Reset left in SetUp.
    EXPECT_EQ(Results("system.BatteryPower(), system.GetCountry()"), "2:number:255,\"DE\"");
}
} // namespace
