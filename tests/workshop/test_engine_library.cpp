// The engine library through the script API, against scripted addon,
// user content, game, gamemode and demo state.
#include "WorkshopTest.h"

namespace
{
// dump(v): a table's keys in order with their values, nested tables too.
const char* kDump = R"lua(
function dump(v)
  if type(v) ~= "table" then
    if type(v) == "string" then return string.format("%q", v) end
    if type(v) == "number" then return string.format("%.17g", v) end
    return tostring(v)
  end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) == "number"
  end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. dump(v[k]) end
  return "{" .. table.concat(parts, " ") .. "}"
end
)lua";

class EngineLibraryTest : public WorkshopTest
{
protected:
    // Returns void because ASSERT_TRUE leaves the function with a plain return. The log is emptied
    // at the end so that calls made while starting don't mix with those a test provokes.
    void StartEngine()
    {
        StartWorkshop();
        ASSERT_TRUE(host->RunLua(kDump, "dump"));
        ClearLog();
    }

    static AddonRecord Addon(const char* title, uint64_t wsid, const char* file, bool downloaded, bool failed,
                             const char* failure)
    {
        AddonRecord a;
        a.title = title;
        a.workshopId = wsid;
        a.file = file;
        a.tags = "tool";
        // Larger than 32 bits can hold: cut to 32 bits this would read 705032704, and the size in
        // the expected rows would not match.
        a.size = 5000000000ull;
        // The two times differ by 2 so that a mix-up of updated and timeadded shows in the dump.
        a.updated = 1700000001;
        a.timeAdded = 1700000003;
        a.models = 4;
        a.downloaded = downloaded;
        a.downloadFailed = failed;
        a.failure = failure;
        return a;
    }
};

TEST_F(EngineLibraryTest, EveryFunctionAnswersFromTheEngineAndItsManagers)
{
    StartEngine();
    const std::string app = std::to_string(kApp);
    StandIn::FileSystem& fs = host->engine.fileSystem;
    // select('#', ...) counts return values, so a function that returns nothing gives 0 while one
    // that returns nil would give 1. Four empty tables and two such counts make "{}{}{}{}00".
    EXPECT_EQ(host->Eval("dump(engine.GetAddons()) .. dump(engine.GetUserContent()) .. dump(engine.GetGames()) .. "
                         "dump(engine.GetGamemodes()) .. "
                         "select('#', engine.ActiveGamemode()) .. select('#', engine.CurrentServerAddress())"),
              "{}{}{}{}00");

    // The four records walk through the reasons an addon can carry: not downloaded yet, download
    // failed, a failure text of its own, and none. The first id is 2^64 - 59, far beyond the 2^53
    // up to which a Lua number is exact, so ids have to reach the script as strings. Paths vary
    // too: the first is absolute with backslashes and comes back as content/<app>/77/a.gma, while
    // the third, under another app's folder, comes back unchanged.
    fs.Addons().addons = {
        Addon("Pending", 18446744073709551557ull, ("C:\\Steam\\steamapps\\workshop\\content\\" + app + "\\77\\a.gma").c_str(),
              false, false, ""),
        Addon("Failed", 2, "addons/b.gma", false, true, ""),
        Addon("Broken", 3, "steamapps/workshop/content/999/3/c.gma", true, true, "Bad archive"),
        Addon("Fine", 4, "addons\\d.gma", true, false, ""),
    };
    // Addon 2 alone is switched off; the other ids get no entry here and are expected to read as
    // mounted.
    fs.Addons().mount[2] = false;
    // The last number is the kind: 2, 3 and 4 come out as dupe, save and demo, and 7 stands for a
    // value without a name, which becomes "unknown". The first id is 2^63 + 1 and would turn
    // negative if it were printed as signed.
    fs.Addons().userContent = {{"Dupe", "build", 9223372036854775809ull, 1700000005, 2},
                               {"Save", "", 6, 7, 3},
                               {"Demo", "", 8, 9, 4},
                               {"Other", "", 10, 11, 7}};
    // The first row has all three flags set; each later row clears a different one. Only the first
    // may report mounted=true: 240 is not installed and 300 is not owned, so both read as
    // unmounted although their first flag is set.
    fs.Depots().depots = {{220, true, true, true, "hl2", "Half-Life 2"},
                          {240, true, true, false, "cstrike", "Counter-Strike"},
                          {300, true, false, true, "dod", "Day of Defeat"},
                          {400, false, true, true, "ep2", "Episode Two"}};
    // The second workshop id is 2^64 - 2, which again survives only as a string of unsigned
    // digits.
    fs.Gamemodes().gamemodes = {{"Sandbox", "sandbox", "^gm_", true, 0},
                                {"Murder", "murder", "^mu_|^ttt_", false, 18446744073709551614ull}};
    auto& client = host->engine.client;
    // Playing and recording get opposite values so that swapped getters can't pass.
    client.playingDemo = true;
    client.recordingDemo = false;
    client.demoTick = 120;
    client.demoStartTick = 20;
    client.demoTimeScale = 0.5f;
    client.demoTotalTicks = 900;
    // 0.03125 is 1/32 and, like 0.25 and 0.5, exact in binary, so dump's 17 digits print it
    // without a rounding tail.
    host->globals.interval_per_tick = 0.03125f;
    host->globals.absoluteframetime = 0.25f;
    host->globals.tickcount = 4242;

    // These three keys are neighbours in dump's sorted order, after "mounted" and before "title",
    // so one string serves all four addon rows.
    const std::string common = "size=5000000000 tags=\"tool\" timeadded=1700000003";
    struct Row
    {
        const char* expression;
        std::string value;
    };
    // Expected tables list their keys alphabetically, as dump() sorts them. A field that is nil
    // leaves no key at all, which is why the fourth addon has no invalid_reason.
    const Row rows[] = {
        {"dump(engine.GetAddons()[1])",
         "{downloaded=false file=\"content/" + app + "/77/a.gma\" invalid_reason=\"Download pending\" models=4 mounted=true " +
             common + " title=\"Pending\" updated=1700000001 wsid=\"18446744073709551557\"}"},
        {"dump(engine.GetAddons()[2])", "{downloaded=false file=\"addons/b.gma\" invalid_reason=\"Failed to download\" "
                                        "models=4 mounted=false " + common + " title=\"Failed\" updated=1700000001 wsid=\"2\"}"},
        {"dump(engine.GetAddons()[3])", "{downloaded=true file=\"steamapps/workshop/content/999/3/c.gma\" "
                                        "invalid_reason=\"Bad archive\" models=4 mounted=true " + common +
                                            " title=\"Broken\" updated=1700000001 wsid=\"3\"}"},
        {"dump(engine.GetAddons()[4])",
         "{downloaded=true file=\"addons/d.gma\" models=4 mounted=true " + common + " title=\"Fine\" updated=1700000001 wsid=\"4\"}"},
        {"#engine.GetAddons()", "4"},
        {"dump(engine.GetUserContent())",
         "{1={tags=\"build\" timeadded=1700000005 title=\"Dupe\" type=\"dupe\" wsid=\"9223372036854775809\"} "
         "2={tags=\"\" timeadded=7 title=\"Save\" type=\"save\" wsid=\"6\"} "
         "3={tags=\"\" timeadded=9 title=\"Demo\" type=\"demo\" wsid=\"8\"} "
         "4={tags=\"\" timeadded=11 title=\"Other\" type=\"unknown\" wsid=\"10\"}}"},
        {"dump(engine.GetGames())",
         "{1={depot=220 folder=\"hl2\" installed=true mounted=true owned=true title=\"Half-Life 2\"} "
         "2={depot=240 folder=\"cstrike\" installed=false mounted=false owned=true title=\"Counter-Strike\"} "
         "3={depot=300 folder=\"dod\" installed=true mounted=false owned=false title=\"Day of Defeat\"} "
         "4={depot=400 folder=\"ep2\" installed=true mounted=false owned=true title=\"Episode Two\"}}"},
        {"dump(engine.GetGamemodes())",
         "{1={foyer=true maps=\"^gm_\" name=\"sandbox\" title=\"Sandbox\" workshopid=\"0\"} "
         "2={foyer=false maps=\"^mu_|^ttt_\" name=\"murder\" title=\"Murder\" workshopid=\"18446744073709551614\"}}"},
        {"dump({engine.IsPlayingDemo(), engine.IsRecordingDemo(), engine.GetDemoPlaybackTick(), "
         "engine.GetDemoPlaybackStartTick(), engine.GetDemoPlaybackTimeScale(), engine.GetDemoPlaybackTotalTicks()})",
         "{1=true 2=false 3=120 4=20 5=0.5 6=900}"},
        {"dump({engine.TickInterval(), engine.AbsoluteFrameTime(), engine.TickCount()})", "{1=0.03125 2=0.25 3=4242}"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(host->Eval(row.expression), row.value) << row.expression;

    // The active gamemode is the record the manager names; none gives no value.
    EXPECT_EQ(host->Eval("select('#', engine.ActiveGamemode())"), "0");
    // Two gamemodes were already registered when the count above was 0, so it is this call, not
    // the list, that gives the function something to return.
    fs.Gamemodes().SetActive("murder");
    EXPECT_EQ(host->Eval("engine.ActiveGamemode()"), "murder");

    // The mount switch: truncated depot, then save, apply and remount.
    ClearLog();
    // 240.9 loses its fraction and becomes 240; -1 wraps to 4294967295, the largest unsigned
    // 32-bit value. Each call runs the whole sequence by itself, so two calls save and remount
    // twice.
    ASSERT_TRUE(host->RunLua("engine.SetMounted(240.9, false) engine.SetMounted(-1, true)"));
    std::vector<std::string> calls;
    for (const std::string& entry : Log())
        if (entry.rfind("depots.", 0) == 0 || entry == "filesystem.RefreshMounts()")
            calls.push_back(entry);
    EXPECT_EQ(calls, (std::vector<std::string>{"depots.SetMounted(240,0)", "depots.Save()", "depots.Apply()",
                                               "filesystem.RefreshMounts()", "depots.SetMounted(4294967295,1)",
                                               "depots.Save()", "depots.Apply()", "filesystem.RefreshMounts()"}));

    // Connected: the server's address.
    client.connected = true;
    client.channel.address = "10.0.0.5:27016";
    EXPECT_EQ(host->Eval("engine.CurrentServerAddress()"), "10.0.0.5:27016");

    // Without the managers the lists are empty and nothing else happens.
    fs.SetAddonManager(nullptr);
    fs.SetGamemodeManager(nullptr);
    fs.SetGameDepotManager(nullptr);
    // SetMounted is called here without a depot manager; it must return nothing and raise no
    // error, or Eval would not give the final 0.
    EXPECT_EQ(host->Eval("dump(engine.GetAddons()) .. dump(engine.GetUserContent()) .. dump(engine.GetGames()) .. "
                         "dump(engine.GetGamemodes()) .. select('#', engine.ActiveGamemode()) .. "
                         "select('#', engine.SetMounted(1, true))"),
              "{}{}{}{}00");
    // The argument is checked even while the depot manager is gone. pcall returns false and then
    // the message, and select(2, ...) keeps the message; the function is called by pcall directly,
    // so Lua has no name for it and prints '?'.
    EXPECT_EQ(host->Eval("select(2, pcall(engine.SetMounted, 'x'))"),
              "bad argument #1 to '?' (number expected, got string)");
    fs.SetAddonManager(&fs.Addons());
    fs.SetGamemodeManager(&fs.Gamemodes());
    fs.SetGameDepotManager(&fs.Depots());
}
} // namespace
