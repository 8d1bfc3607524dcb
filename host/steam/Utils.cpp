// The stand-in Steam utils and user stats.
#include <cinttypes>
#include <cstring>

#include "standin/SteamUtils.h"
#include "standin/Tier0Control.h"

namespace StandIn
{
namespace Steam
{
namespace
{
// Answers the Steam utils and user stats interfaces from values that a test sets on two global
// objects. Callers reach them through SteamUtils() and SteamUserStats(), which return whatever the
// two interface pointers hold; the setters can point these at another object or at null. Queries
// log their call before they look anything up, so failed ones show in the log too.
ScriptedUtils g_Utils;
ScriptedUserStats g_UserStats;
ISteamUtils* g_pUtils = &g_Utils;
ISteamUserStats* g_pUserStats = &g_UserStats;

const char* Show(const char* text)
{
    return text ? text : "null";
}
} // namespace

// ---- utils -------------------------------------------------------------------------

void ScriptedUtils::Reset()
{
    *this = ScriptedUtils();
}

AppId_t ScriptedUtils::GetAppID()
{
    LogCall("utils.GetAppID()");
    return appId;
}

bool ScriptedUtils::IsOverlayEnabled()
{
    LogCall("utils.IsOverlayEnabled()");
    return overlayEnabled;
}

uint32_t ScriptedUtils::GetSecondsSinceAppActive()
{
    LogCall("utils.GetSecondsSinceAppActive()");
    return secondsSinceAppActive;
}

uint32_t ScriptedUtils::GetSecondsSinceComputerActive()
{
    LogCall("utils.GetSecondsSinceComputerActive()");
    return secondsSinceComputerActive;
}

uint32_t ScriptedUtils::GetServerRealTime()
{
    LogCall("utils.GetServerRealTime()");
    return serverRealTime;
}

const char* ScriptedUtils::GetIPCountry()
{
    LogCall("utils.GetIPCountry()");
    // The pointer refers to the ipCountry member itself and may go stale when that string is
    // changed or reset.
    return ipCountryNull ? nullptr : ipCountry.c_str();
}

uint8_t ScriptedUtils::GetBatteryPower()
{
    LogCall("utils.GetBatteryPower()");
    return batteryPower;
}

bool ScriptedUtils::GetImageSize(int image, uint32_t* width, uint32_t* height)
{
    LogCallf("utils.GetImageSize(%d)", image);
    auto it = images.find(image);
    if (it == images.end())
        return false;
    // Either output may be null, and an unknown image leaves both untouched.
    if (width)
        *width = it->second.width;
    if (height)
        *height = it->second.height;
    return true;
}

bool ScriptedUtils::GetImageRGBA(int image, uint8_t* dest, int destBytes)
{
    LogCallf("utils.GetImageRGBA(%d,%d)", image, destBytes);
    auto it = images.find(image);
    if (it == images.end() || !dest || destBytes < 0)
        return false;
    const std::vector<uint8_t>& rgba = it->second.rgba;
    // The whole image or nothing: for 16 stored bytes, a buffer of 15 fails and one of 20 receives
    // 16. The stored vector decides this, not width and height.
    if (size_t(destBytes) < rgba.size())
        return false;
    if (!rgba.empty())
        std::memcpy(dest, rgba.data(), rgba.size());
    return true;
}

// ---- user stats ----------------------------------------------------------------------

void ScriptedUserStats::Reset()
{
    attributes.clear();
    nullKeys.clear();
    icons.clear();
}

const char* ScriptedUserStats::GetAchievementDisplayAttribute(const char* name, const char* key)
{
    LogCallf("userstats.GetAchievementDisplayAttribute(%s,%s)", Show(name), Show(key));
    if (!name || !key)
        return nullptr;
    auto it = attributes.find(name);
    if (it == attributes.end())
        return nullptr;
    // Checked before the value, so a key listed here gives null even when attributes holds a value
    // for it.
    auto nulls = nullKeys.find(name);
    if (nulls != nullKeys.end())
        for (const std::string& k : nulls->second)
            if (k == key)
                return nullptr;
    auto value = it->second.find(key);
    // A known achievement without this key gives an empty string, while an unknown achievement
    // gives null.
    return value == it->second.end() ? "" : value->second.c_str();
}

int ScriptedUserStats::GetAchievementIcon(const char* name)
{
    LogCallf("userstats.GetAchievementIcon(%s)", Show(name));
    if (!name)
        return 0;
    auto it = icons.find(name);
    // An unknown name gives 0, which a caller cannot tell from a stored 0.
    return it == icons.end() ? 0 : it->second;
}

ScriptedUtils& ScriptedSteamUtils()
{
    // Returns the built-in object even after SetSteamUtils has installed another one.
    return g_Utils;
}

ScriptedUserStats& ScriptedSteamUserStats()
{
    return g_UserStats;
}

void SetSteamUtils(ISteamUtils* utils)
{
    // Not owned, so the object must stay alive until it is replaced here or no longer used.
    g_pUtils = utils;
}

void SetSteamUserStats(ISteamUserStats* stats)
{
    g_pUserStats = stats;
}
} // namespace Steam
} // namespace StandIn

ISteamUtils* SteamUtils()
{
    return StandIn::Steam::g_pUtils;
}

ISteamUserStats* SteamUserStats()
{
    return StandIn::Steam::g_pUserStats;
}
