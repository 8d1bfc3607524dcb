// The achievements library through the script API: every function over the
// indices -1, Count, 0, 0.9 and 2^32, in each situation the engine and
// Steam can leave it in (no manager, a null achievement, an empty or null
// API name, no user stats, a null attribute).
#include <functional>
#include <string>
#include <vector>

#include "ScriptLibTest.h"
#include "standin/SteamUtils.h"

namespace
{
// Turns a call's results into text, with their number in front, so "0:" (nothing returned) differs
// from an empty string, "1:\"\"". The inner parentheses cut select down to one value; without them
// it would pass on all the remaining results too.
const char* kResults = R"lua(
function results(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  return select('#', ...) .. ":" .. table.concat(parts, ",")
end
)lua";

class AchievementsTest : public ScriptLibTest
{
protected:
    // The scripted user stats are reached through a static accessor and outlive a single test, so
    // each test starts by resetting them and making them current.
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        Stats().Reset();
        StandIn::Steam::SetSteamUserStats(&Stats());
    }
    void TearDown() override
    {
        // A situation may have set the user stats to null, so the pointer is put back before the
        // base class tears down.
        StandIn::Steam::SetSteamUserStats(&Stats());
        ScriptLibTest::TearDown();
    }

    static StandIn::Steam::ScriptedUserStats& Stats() { return StandIn::Steam::ScriptedSteamUserStats(); }

    // One achievement "ACH_WIN" (goal 10, 3 done, not achieved) with its texts.
    void Normal()
    {
        StandIn::AchievementManager& manager = host->engine.achievementManager;
        manager.list.clear();
        manager.Add("ACH_WIN", 10, 3, false);
        host->engine.client.achievements = &manager;
        Stats().Reset();
        Stats().attributes["ACH_WIN"] = {{"name", "Winner"}, {"desc", "Win a game"}};
        // Texts filed under the empty name are a trap: if an empty API name were passed on to
        // Steam, "nameless" would show up where the tests expect no result.
        Stats().attributes[""] = {{"name", "nameless"}, {"desc", "nameless"}};
        StandIn::Steam::SetSteamUserStats(&Stats());
    }

    std::string Results(const std::string& call) { return host->Eval("results(" + call + ")"); }
};

TEST_F(AchievementsTest, EveryFunctionOverIndicesAndSituations)
{
    Start();
    ASSERT_TRUE(host->RunLua(std::string(kShowHelpers) + kResults));
    StandIn::AchievementManager& manager = host->engine.achievementManager;

    struct Situation
    {
        const char* name;
        // Changes one thing in the state that Normal() has just built. The lambdas that touch the
        // manager hold it by reference, so they act on the engine's own object.
        std::function<void()> make;   // after Normal()
        // Results of Count, then per function over the index 0 (and 0.9):
        // GetName, GetDesc, GetGoal, GetCount, IsAchieved.
        const char* count;
        std::vector<std::string> atZero;
    };
    const std::vector<std::string> none(5, "0:");
    const std::vector<std::string> all = {"1:\"Winner\"", "1:\"Win a game\"", "1:number:10", "1:number:3",
                                          "1:boolean:false"};
    // Goal, count and the achieved flag come from the achievement itself, so they survive when the
    // name or the user stats are missing; only the two texts give no result.
    const std::vector<std::string> noTexts = {"0:", "0:", "1:number:10", "1:number:3", "1:boolean:false"};
    // Count reports the length of the list, so a null achievement still counts as 1 although each
    // function gives nothing for it. Only a missing manager leaves Count itself without a result.
    const Situation situations[] = {
        {"everything there", [] {}, "1:number:1", all},
        {"no achievement manager", [&] { host->engine.client.achievements = nullptr; }, "0:", none},
        {"a null achievement", [&] {
             manager.list.clear();
             manager.AddNull();
         }, "1:number:1", none},
        {"an empty API name", [&] { manager.list[0]->name = ""; }, "1:number:1", noTexts},
        {"a null API name", [&] { manager.list[0]->nameNull = true; }, "1:number:1", noTexts},
        {"no user stats", [] { StandIn::Steam::SetSteamUserStats(nullptr); }, "1:number:1", noTexts},
        {"a null description", [] { Stats().nullKeys["ACH_WIN"] = {"desc"}; }, "1:number:1",
         {"1:\"Winner\"", "0:", "1:number:10", "1:number:3", "1:boolean:false"}},
        {"Steam does not know the achievement", [] { Stats().attributes.erase("ACH_WIN"); }, "1:number:1",
         noTexts},
    };
    const char* const functions[] = {"GetName", "GetDesc", "GetGoal", "GetCount", "IsAchieved"};
    for (const Situation& s : situations)
    {
        SCOPED_TRACE(s.name);
        // Rebuilding first removes what the previous situation changed, so the rows do not depend
        // on their order.
        Normal();
        s.make();
        EXPECT_EQ(Results("achievements.Count()"), s.count);
        for (size_t f = 0; f < 5; ++f)
        {
            SCOPED_TRACE(functions[f]);
            const std::string call = std::string("achievements.") + functions[f];
            EXPECT_EQ(Results(call + "(0)"), s.atZero[f]);
            // The fraction is dropped, so 0.9 addresses the achievement at 0.
            EXPECT_EQ(Results(call + "(0.9)"), s.atZero[f]);
            // Never an achievement: below zero, at the count, or an index
            // that only wrapping to 32 bits would bring back to 0.
            for (const char* index : {"-1", "1", "2^32", "1e10", "-0.5 - 2^32"})
                EXPECT_EQ(Results(call + "(" + index + ")"), "0:") << index;
        }
    }
}

TEST_F(AchievementsTest, IndicesWalkTheListAndTheTextsComeFromTheApiName)
{
    Start();
    ASSERT_TRUE(host->RunLua(std::string(kShowHelpers) + kResults));
    StandIn::AchievementManager& manager = host->engine.achievementManager;
    manager.list.clear();
    manager.Add("ACH_ONE", 1, 1, true);
    manager.Add("ACH_TWO", 100, 42, false);
    Stats().attributes["ACH_ONE"] = {{"name", "First"}, {"desc", "Do it once"}};
    // ACH_TWO gets no description on purpose. Steam's answer is then an empty string, which the
    // script receives as "", unlike the null description that gives no result.
    Stats().attributes["ACH_TWO"] = {{"name", "Second"}};
    // RunChecks loads the helpers again and empties failures, while results stays defined from the
    // earlier RunLua. Inside the argument list each call but the last is adjusted to one value, so
    // a missing text would appear as nil and not shift the columns.
    EXPECT_EQ(RunChecks(R"lua(
      check("count", achievements.Count(), 2)
      local rows = {}
      for i = 0, achievements.Count() - 1 do
        rows[#rows + 1] = results(achievements.GetName(i), achievements.GetDesc(i), achievements.GetGoal(i),
                                  achievements.GetCount(i), achievements.IsAchieved(i))
      end
      check("rows", table.concat(rows, " | "),
            '5:"First","Do it once",number:1,number:1,boolean:true | ' ..
            '5:"Second","",number:100,number:42,boolean:false')
    )lua"),
              "");
    // Clearing the log first leaves just the queries of this one call: a single question to Steam,
    // with the API name taken from index 1.
    ClearLog();
    EXPECT_EQ(Results("achievements.GetDesc(1)"), "1:\"\"");
    EXPECT_EQ(Log("userstats."),
              std::vector<std::string>{"userstats.GetAchievementDisplayAttribute(ACH_TWO,desc)"});
    // An index that is no number is the script's error.
    EXPECT_EQ(host->Eval("pcall(achievements.GetName)"), "false");
    EXPECT_EQ(host->Eval("pcall(achievements.IsAchieved, 'first')"), "false");
}
} // namespace
