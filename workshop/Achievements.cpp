// The achievements library: the game's achievements by index, with their
// display texts from Steam's user stats. Every miss answers no value.
#include <cstdint>

#include "engine/iachievementmgr.h"
#include "engine/ivengineclient.h"
#include "foyer/Globals.h"
#include "lua/LuaNumber.h"
#include "lua/LuaUser.h"
#include "steam/isteamuserstats.h"

// Answers script queries about the game's achievements by a zero-based index. The functions that
// take an index find the achievement through the engine's manager; goal, count and achieved state
// come from that object, while name and description are looked up in Steam's user stats under the
// achievement's internal name. A missing manager, achievement or text pushes nothing and returns 0
// results.
LUA_LIBRARY(achievements);

namespace
{
IAchievementManager* Manager()
{
    return g_pEngineClient ? g_pEngineClient->GetAchievementManager() : nullptr;
}

// The achievement at the index of argument 1 (truncated, taken as unsigned
// so negative indices miss), or null.
IAchievement* AchievementArg(ILuaRuntime* lua)
{
    // Truncation makes 2.7 into 2, and -1 becomes 4294967295, which the single upper bound test
    // below rejects.
    const uint32_t index = static_cast<uint32_t>(LuaNumberToInt(lua->CheckNumber(1)));
    IAchievementManager* manager = Manager();
    if (!manager)
        return nullptr;
    const int count = manager->GetAchievementCount();
    // A count of 0 or less is ruled out first, because a negative count cast to unsigned would let
    // nearly any index through. With 3 achievements, 0 to 2 pass.
    if (count <= 0 || index >= static_cast<uint32_t>(count))
        return nullptr;
    return manager->GetAchievementByIndex(int(index));
}

// A display attribute of the achievement of argument 1, or no value.
int DisplayAttribute(ILuaRuntime* lua, const char* key)
{
    IAchievement* achievement = AchievementArg(lua);
    if (!achievement)
        return 0;
    const char* name = achievement->GetName();
    if (!name || !*name)
        return 0;
    ISteamUserStats* stats = SteamUserStats();
    if (!stats)
        return 0;
    const char* text = stats->GetAchievementDisplayAttribute(name, key);
    // Only null counts as missing; any other text is pushed as Steam gives it.
    if (!text)
        return 0;
    lua->PushString(text);
    return 1;
}

int AchievementsCount(ILuaRuntime* lua)
{
    IAchievementManager* manager = Manager();
    if (!manager)
        return 0;
    // Zero achievements push 0; no value comes back only when there is no manager.
    lua->PushNumber(manager->GetAchievementCount());
    return 1;
}

int AchievementsGetName(ILuaRuntime* lua)
{
    return DisplayAttribute(lua, "name");
}

int AchievementsGetDesc(ILuaRuntime* lua)
{
    return DisplayAttribute(lua, "desc");
}

int AchievementsGetGoal(ILuaRuntime* lua)
{
    IAchievement* achievement = AchievementArg(lua);
    if (!achievement)
        return 0;
    lua->PushNumber(achievement->GetGoal());
    return 1;
}

int AchievementsGetCount(ILuaRuntime* lua)
{
    IAchievement* achievement = AchievementArg(lua);
    if (!achievement)
        return 0;
    lua->PushNumber(achievement->GetCount());
    return 1;
}

int AchievementsIsAchieved(ILuaRuntime* lua)
{
    IAchievement* achievement = AchievementArg(lua);
    if (!achievement)
        return 0;
    lua->PushBoolean(achievement->IsAchieved());
    return 1;
}
} // namespace

LUA_FUNCTION(achievements, Count, AchievementsCount);
LUA_FUNCTION(achievements, GetName, AchievementsGetName);
LUA_FUNCTION(achievements, GetDesc, AchievementsGetDesc);
LUA_FUNCTION(achievements, GetGoal, AchievementsGetGoal);
LUA_FUNCTION(achievements, GetCount, AchievementsGetCount);
LUA_FUNCTION(achievements, IsAchieved, AchievementsIsAchieved);
